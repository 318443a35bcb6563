#pragma once
// The one place for the system headers the launcher needs and for the calls
// whose availability differs between the Unix systems it is built on (Linux,
// NetBSD): only POSIX calls are used, and nothing from a pty library is needed.
// Everything else includes this header.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/descriptor_io.h"

namespace pellam::xlauncher {

// A pipe whose two ends are not inherited across exec (pipe2 is not on every
// system this builds on, so the flag is set afterwards).
inline bool MakePipe(int fds[2]) {
    if (::pipe(fds) != 0) return false;
    for (int i = 0; i < 2; ++i) ::fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    return true;
}

inline void SetCloseOnExec(int fd) { ::fcntl(fd, F_SETFD, FD_CLOEXEC); }

// Writes everything, going on after interruptions and short writes.
using posix::WriteAll;
inline void WriteAll(int fd, const std::string& text) { WriteAll(fd, text.data(), text.size()); }

inline bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The working directory, however long; nothing when it cannot be had.
inline bool CurrentDirectory(std::string& out) {
    std::string buffer(1024, '\0');
    for (;;) {
        if (::getcwd(&buffer[0], buffer.size()) != nullptr) {
            out.assign(buffer.c_str());
            return true;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20)) return false;
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace pellam::xlauncher
