#pragma once
// What identifies a placed log: its size and its CRC-32 (zlib's). The
// installation keeps it in the product's Uninstall key, which only an
// administrator can write, under the log's file name; the uninstaller acts
// only on a log whose identity is the one kept there, so that a log someone
// else put into the installation directory is refused.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellam::installer {

struct FileIdentity {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;

    // "<size> <crc32 in 8 hex digits>", the form the Uninstall key keeps.
    std::string text() const;
    static std::optional<FileIdentity> Parse(std::string_view text);
    bool operator==(const FileIdentity& other) const { return size == other.size && crc32 == other.crc32; }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of the file's bytes; nothing when it cannot be read.
std::optional<FileIdentity> FileIdentityOf(const std::string& path);

// What the uninstaller says of a log whose identity is not the one its
// installation kept (or that none was kept for).
extern const char kOpLogNotTheInstallations[];

}  // namespace pellam::installer
