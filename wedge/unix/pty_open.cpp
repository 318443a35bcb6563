#include "wedge/unix/pty_open.h"

#include "wedge/pty/io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#if defined(__linux__) || defined(__CYGWIN__)
#include <pty.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
#include <libutil.h>
#else  // NetBSD, OpenBSD, macOS
#include <util.h>
#endif

namespace ptywedge {

namespace {

using pellam::wedge::pty::CloseRetrying;

int OpenRetrying(const char* path) {
    int fd;
    do {
        // O_NOCTTY keeps the opened terminal from becoming this process's controlling terminal.
        fd = ::open(path, O_RDWR | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool OpenOldDevicePair(PseudoTerminal& pty) {
    static const char kFirst[] = "pqrstuvwxyz";
    static const char kSecond[] = "0123456789abcdef";
    char master[] = "/dev/ptyXY";
    char slave[] = "/dev/ttyXY";
    for (const char* a = kFirst; *a; ++a) {
        for (const char* b = kSecond; *b; ++b) {
            // Positions 8 and 9 are the X and Y, so the search runs from /dev/ptyp0 to /dev/ptyzf,
            // 176 pairs.
            master[8] = slave[8] = *a;
            master[9] = slave[9] = *b;
            int m = OpenRetrying(master);
            if (m < 0) continue;
            int s = OpenRetrying(slave);
            if (s >= 0) {
                pty.master = m;
                pty.slave = s;
                return true;
            }
            CloseRetrying(m);
        }
    }
    return false;
}

}  // namespace

bool OpenPseudoTerminal(PseudoTerminal& pty) {
    int m = -1, s = -1;
    int r;
    do {
        r = ::openpty(&m, &s, nullptr, nullptr, nullptr);
    } while (r != 0 && errno == EINTR);
    if (r == 0) {
        pty.master = m;
        pty.slave = s;
        return true;
    }
    return OpenOldDevicePair(pty);
}

}  // namespace ptywedge
