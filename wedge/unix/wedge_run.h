#pragma once
// What the three ptywedge processes share: the process ids they watch, the
// pseudo terminal and the command to run.

#include "wedge/unix/pty_open.h"

#include <sys/types.h>

namespace ptywedge {

struct WedgeRun {
    pid_t idePid = -1;
    pid_t firstPid = -1;
    pid_t relayPid = -1;
    pid_t targetPid = -1;
    PseudoTerminal pty;
    bool verbose = false;
    const char* workingDirectory = "";
    char** command = nullptr;  // argv[4] onward, null-terminated
};

// The second process: starts the target, relays until it ends or a watched
// process vanishes. Never returns.
[[noreturn]] void RunRelay(WedgeRun& run);

// The third process: redirects to the slave and becomes the command. Never
// returns.
[[noreturn]] void RunTarget(const WedgeRun& run);

}  // namespace ptywedge
