#pragma once
// "cvmain.ini", the control file through which the bootstrap hands the
// installation to cvmain and gets its result back: section "x", keys "p"
// (where the bootstrap was started from), "sz" (the size of the
// bootstrap's program file, never 0), "cmdl" (the bootstrap's arguments)
// and, written by cvmain when it ends, "r" (the result code). For an
// unattended installation also "unattended" = 1, "answers" (when given) and
// "log", cvmain's own keys.

#include <cstdint>
#include <optional>
#include <string>

namespace pellam::bootstrap {

constexpr const char* kControlFileName = "cvmain.ini";
// What cvmain's buffers hold.
constexpr std::size_t kSourcePathMaxLength = 259;
constexpr std::size_t kArgumentsMaxLength = 511;
// The answers file's and the log's paths (cvmain's path buffers).
constexpr std::size_t kUnattendedPathMaxLength = 259;

struct ControlRequest {
    std::string sourcePath;
    std::uint32_t size = 0;
    std::string arguments;
    bool unattended = false;
    std::string answersPath;  // full paths; the answers are optional
    std::string logPath;
};

// False (and the reason) when a value would not reach cvmain whole or the
// file cannot be written.
bool WriteControlFile(const std::string& path, const ControlRequest& request, std::string& problem);

// The result code cvmain wrote; nothing when there is none or it is not a
// number (the text that was there goes to `written`).
std::optional<int> ReadResult(const std::string& path, std::string& written);

}  // namespace pellam::bootstrap
