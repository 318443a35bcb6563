#pragma once
// How a pty wedge learns and tells how its target ended, and how it stops a
// target whose IDE has gone away.

#include <sys/types.h>

#include <string>

namespace pellam::wedge::pty {

struct TargetPoll {
    enum class State { Running, Ended, Failed };
    State state = State::Running;
    int status = 0;  // Ended: the wait status
    int error = 0;   // Failed: errno
};

// The target's state without blocking.
TargetPoll PollTarget(pid_t target);

// The one line after the target's output; `component` names the wedge
// ("Pellam wedge"). `status` is a wait status; without one (waiting
// failed) the could-not-get-exit-status warning.
std::string ExitLine(const std::string& component, bool verbose, const TargetPoll& poll);

// "\n ----<component>: error waiting for target. Target will be killed.\n"
// with the error's number and text.
std::string WaitFailureText(const std::string& component, int error);

// The hang-up signal, then a poll every 100 ms, at most `polls` times, until
// the target has ended; a target still running then is killed.
void HangUpThenKill(pid_t target, int polls);

}  // namespace pellam::wedge::pty
