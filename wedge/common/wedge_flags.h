#pragma once
// The flags word every wedge program reads, and the connection modes.

#include <cstdint>

namespace pellam::wedge {

// Bits of the flags word.
constexpr std::uint32_t NEWLINE_ON_STOP = 0x001;  // offer a newline / Enter before harder stops
constexpr std::uint32_t CONNECT_MODE = 0x01C;     // mask of the connection mode
constexpr std::uint32_t KEEP_ON_TOP = 0x020;      // keep the target's windows topmost
constexpr std::uint32_t HIDE_CONSOLE = 0x040;     // second stage's console created hidden
constexpr std::uint32_t VERBOSE = 0x080;          // diagnostic lines
constexpr std::uint32_t SHOW_CLASSPATH = 0x100;   // with VERBOSE: print CLASSPATH

// Connection modes: the flags word masked with CONNECT_MODE.
constexpr std::uint32_t MODE_PIPE = 0;
constexpr std::uint32_t MODE_MSDOS_WINDOW = 4;
constexpr std::uint32_t MODE_CONSOLE = 8;
constexpr std::uint32_t MODE_DEBUG = 12;
constexpr std::uint32_t MODE_CYGWIN = 16;

constexpr std::uint32_t ConnectMode(std::int32_t flags) { return static_cast<std::uint32_t>(flags) & CONNECT_MODE; }
constexpr bool HasFlag(std::int32_t flags, std::uint32_t bit) { return (static_cast<std::uint32_t>(flags) & bit) != 0; }

// Modes whose target sees the second stage's console.
constexpr bool IsConsoleMode(std::uint32_t mode) {
    return mode == MODE_MSDOS_WINDOW || mode == MODE_CONSOLE || mode == MODE_DEBUG;
}

// When cygwin1.dll cannot be found the run falls back to an MSDOS window.
// The mask keeps the historical width: it clears bits 16 to 31 as well.
constexpr std::int32_t CygwinFallbackFlags(std::int32_t flags) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(flags) & 0xFFEFu) | MODE_MSDOS_WINDOW);
}

}  // namespace pellam::wedge
