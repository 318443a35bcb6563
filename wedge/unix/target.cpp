// The third process: the user's program on the slave side of the terminal.

#include "wedge/pty/io.h"
#include "wedge/unix/wedge_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace ptywedge {

using namespace pellam::wedge::pty;

void RunTarget(const WedgeRun& run) {
    if (run.verbose) {
        // Still on the IDE's stream: the terminal is not attached yet.
        PrintFormatted(" ----Pellam wedge: pid for process is %d  pids for wedge are %d and %d.\n",
                       static_cast<int>(run.targetPid), static_cast<int>(run.firstPid),
                       static_cast<int>(run.relayPid));
        PrintFormatted(" ----Pellam wedge: working directory is %s\n\n", run.workingDirectory);
    }

    // The master belongs to the relay alone; a target holding it could read
    // its own output before the relay sees it.
    CloseRetrying(run.pty.master);

    int slave = run.pty.slave;
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    ::dup2(slave, STDIN_FILENO);
    if (slave > STDERR_FILENO) CloseRetrying(slave);

    if (!::isatty(STDOUT_FILENO)) {
        Print(" ----Pellam wedge: warning: using a non-pty to collect output.\n"
              "                   Output may not flow smoothly.\n"
              "                   Some output may be lost if process does not flush buffers.\n\n");
    }

    const char* command = run.command[0];
    do {
        ::execvp(command, run.command);
    } while (errno == EINTR);

    PrintFormatted(" ----Pellam wedge: could not execute  %s\n", command);
    PrintFormatted("                   (%s must be available on your system to use this function).\n", command);
    std::fflush(stderr);
    std::fflush(stdout);
    ::_exit(0);
}

}  // namespace ptywedge
