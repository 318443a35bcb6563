#pragma once
// Requests between X11 launchers: the text a launcher hands over, and what the
// running launcher makes of the bytes it receives.

#include <cstddef>
#include <string>

#include "core/launch/xlauncher_options.h"

namespace pellam::launch {

// The request that brings the running IDE to the front.
inline constexpr char kRaiseRequest[] = "raise:\n";

// The first read of a request takes at most this many bytes (400 longs);
// a longer request is read on in one more step, up to kMaxRequestBytes.
inline constexpr std::size_t kRequestFirstReadBytes = 1600;
// A request (with its NUL) larger than this is not forwarded: no file name a
// launcher can be given comes near it, and the JVM must not be flooded.
inline constexpr std::size_t kMaxRequestBytes = 256 * 1024;

// The open request line for options.fileName: a name beginning with "/" is
// used as it is, any other is put behind workingDirectory and a "/". Nothing
// is canonicalised ("./" and ".." stay).
std::string ComposeXOpenRequest(const XLauncherOptions& options, const std::string& workingDirectory);

// What the running launcher writes to its JVM for the bytes of a received
// request: everything before the terminating NUL. A text without a NUL loses
// its last byte, as the sender always adds one.
std::string RequestTextToForward(const unsigned char* data, std::size_t length);

}  // namespace pellam::launch
