// shim_probe: a Winelib program that shows what the Winelib shim gives the
// POSIX side. Each argument is a step, done in order, all through the Unix
// descriptors and the C library:
//   env:NAME     writes "NAME=<value>" or "NAME unset" and a line feed to fd 1
//   cwd-is:PATH  writes "cwd is PATH" or "cwd is not PATH" to fd 1 (the same
//                directory, however the two are spelt)
//   chdir:DIR    changes the working directory through the shim (Windows
//                path); writes "chdir failed" when it cannot
//   err:TEXT     writes TEXT and a line feed to fd 2
//   line         reads one line from fd 0, writes "line=<text>" to fd 1
//   bytes:N      writes N bytes ('a' to 'z' over and over) to fd 1
//   exit:N       ends through the shim with exit code N
// Without an exit step it ends through the shim with 0. The steps are checked
// before the first runs: an unknown one, or a number that is not a whole
// number in its range, is named on fd 2 and ends it with 99, having done
// nothing else.

#include "wedge/cygwin/winelib_shim.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

void Write(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

std::string ReadLine() {
    std::string line;
    char c;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// A number as the steps take it: decimal digits only, within 0 to `high`.
bool IsWholeNumber(const std::string& text, unsigned long long high) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10) return false;
    return std::strtoull(text.c_str(), nullptr, 10) <= high;
}

constexpr unsigned long long kMostBytes = 1ull << 30;  // kept in memory at once
constexpr unsigned long long kMostExitCode = 4294967295ull;

// The problem with one step, or nothing.
std::string StepProblem(const std::string& step) {
    const std::string value = step.substr(step.find(':') + 1);
    for (const char* prefix : {"env:", "cwd-is:", "chdir:", "err:"}) {
        if (step.rfind(prefix, 0) == 0) return std::string();
    }
    if (step == "line") return std::string();
    if (step.rfind("bytes:", 0) == 0) {
        if (IsWholeNumber(value, kMostBytes)) return std::string();
        return "step " + step + ": give bytes:0.." + std::to_string(kMostBytes) + ", a whole number";
    }
    if (step.rfind("exit:", 0) == 0) {
        if (IsWholeNumber(value, kMostExitCode)) return std::string();
        return "step " + step + ": give exit:0.." + std::to_string(kMostExitCode) + ", a whole number";
    }
    return "unknown step " + step;
}

}  // namespace

int main(int argc, char** argv) {
    pellam::wedgec::StartWinelibShim();
    for (int i = 1; i < argc; ++i) {
        const std::string problem = StepProblem(argv[i]);
        if (problem.empty()) continue;
        Write(STDERR_FILENO, "shim_probe: " + problem + "\n");
        pellam::wedgec::ExitThroughWin32(99);
    }
    for (int i = 1; i < argc; ++i) {
        std::string step = argv[i];
        std::string value = step.substr(step.find(':') + 1);
        if (step.rfind("env:", 0) == 0) {
            const char* v = std::getenv(value.c_str());
            Write(STDOUT_FILENO, value + (v ? "=" + std::string(v) : std::string(" unset")) + "\n");
        } else if (step.rfind("cwd-is:", 0) == 0) {
            struct stat here {}, there {};
            bool same = ::stat(".", &here) == 0 && ::stat(value.c_str(), &there) == 0 && here.st_dev == there.st_dev &&
                        here.st_ino == there.st_ino;
            Write(STDOUT_FILENO, std::string("cwd is ") + (same ? "" : "not ") + value + "\n");
        } else if (step.rfind("chdir:", 0) == 0) {
            if (!pellam::wedgec::ChangeWorkingDirectory(value)) Write(STDOUT_FILENO, "chdir failed\n");
        } else if (step.rfind("err:", 0) == 0) {
            Write(STDERR_FILENO, value + "\n");
        } else if (step == "line") {
            Write(STDOUT_FILENO, "line=" + ReadLine() + "\n");
        } else if (step.rfind("bytes:", 0) == 0) {
            std::string bytes(static_cast<size_t>(std::strtoull(value.c_str(), nullptr, 10)), ' ');
            for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>('a' + k % 26);
            Write(STDOUT_FILENO, bytes);
        } else if (step.rfind("exit:", 0) == 0) {
            pellam::wedgec::ExitThroughWin32(static_cast<unsigned>(std::strtoull(value.c_str(), nullptr, 10)));
        }
    }
    pellam::wedgec::ExitThroughWin32(0);
}
