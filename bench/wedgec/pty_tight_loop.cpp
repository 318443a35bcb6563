// The benchmark's peer, a native program: the target on a pseudo terminal
// set up as the wedges set theirs up, and nothing but blocking 100-byte
// reads from the master, each written to standard output.
//
//   pty_tight_loop TARGET [ARGUMENTS...]

#include "wedge/pty/terminal_settings.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 3;
    pellam::wedge::pty::ApplyWedgeTerminalSettings(master);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(master);
        for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
        ::close(slave);
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    ::close(slave);  // the master reports the end once the target is gone
    char buffer[100];
    for (;;) {
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(STDOUT_FILENO, buffer + done, static_cast<size_t>(n - done));
            if (w <= 0) return 1;
            done += w;
        }
    }
    ::waitpid(child, nullptr, 0);
    return 0;
}
