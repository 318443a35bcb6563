#include "wedge/pty/target_status.h"

#include "wedge/pty/io.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

namespace pellam::wedge::pty {

TargetPoll PollTarget(pid_t target) {
    TargetPoll poll;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(target, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    // A return of 0 means the target still runs and leaves the default state, Running.
    if (r == target) {
        poll.state = TargetPoll::State::Ended;
        poll.status = status;
    } else if (r < 0) {
        poll.state = TargetPoll::State::Failed;
        poll.error = errno;
    }
    return poll;
}

std::string ExitLine(const std::string& component, bool verbose, const TargetPoll& poll) {
    if (poll.state != TargetPoll::State::Ended)
        return "\n ----" + component + " warning: could not get exit status for process.\n";
    int status = poll.status;
    if (WIFEXITED(status)) {
        int code = WEXITSTATUS(status);
        // Exit code 0 without verbose gives just a line break; code 3 is named either way.
        if (verbose || code != 0)
            return "\n ----" + component + ": exit code for process is " + std::to_string(code) + ".\n";
        return "\n";
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) >= 1 && WTERMSIG(status) <= 126)
        return "\n ----" + component + ": process died on signal " + std::to_string(WTERMSIG(status)) + ".\n";
    return "\n ----" + component + " warning: could not get exit code for process.\n";
}

std::string WaitFailureText(const std::string& component, int error) {
    return "\n ----" + component + ": error waiting for target. Target will be killed.\n ----   error no " +
           std::to_string(error) + " \"" + std::strerror(error) + "\".\n";
}

void HangUpThenKill(pid_t target, int polls) {
    ::kill(target, SIGHUP);
    for (int poll = 0; poll < polls; ++poll) {
        SleepMilliseconds(100);
        TargetPoll now = PollTarget(target);
        // The target is reaped by now and its number may be reused, so returning here keeps
        // SIGKILL from hitting another process. With 50 polls the wait is about five seconds.
        if (now.state == TargetPoll::State::Ended) return;
        // Nothing left to wait for: someone else has reaped it.
        if (now.state == TargetPoll::State::Failed) {
            if (now.error == ECHILD) return;
            break;
        }
    }
    ::kill(target, SIGKILL);
}

}  // namespace pellam::wedge::pty
