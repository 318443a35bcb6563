#include "wedge/cygwin/pseudo_terminal.h"

#include "wedge/cygwin/error_stream.h"
#include "wedge/cygwin/run_state.h"
#include "wedge/pty/io.h"
#include "wedge/pty/terminal_settings.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

namespace pellam::wedgec {

using pellam::wedge::pty::CloseRetrying;

bool OpenPseudoTerminal(WedgecRun& run) {
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return false;
    const char* slaveName = nullptr;
    // Stays -1 when granting, unlocking or naming fails, so the one check below covers those and a
    // failed open.
    int slave = -1;
    if (::grantpt(master) == 0 && ::unlockpt(master) == 0 && (slaveName = ::ptsname(master)) != nullptr) {
        do {
            slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
        } while (slave < 0 && errno == EINTR);
    }
    if (slave < 0) {
        Print("\n ----Pellam cygwin wedge2 error: failed to open pty slave.\n");
        CloseRetrying(master);
        return false;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    pellam::wedge::pty::MakeNonBlocking(master);
    pellam::wedge::pty::ApplyWedgeTerminalSettings(master);
    run.master = master;
    run.slave = slave;
    return true;
}

}  // namespace pellam::wedgec
