// The second process: moves the terminal's output to the IDE's stream and the
// IDE's input to the terminal, watches the IDE, the first process and the
// target, and reports how the target ended.

#include "wedge/pty/io.h"
#include "wedge/pty/relay_pass.h"
#include "wedge/pty/target_status.h"
#include "wedge/unix/wedge_run.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ptywedge {

namespace {

using namespace pellam::wedge::pty;

constexpr int kIdleWaitMs = 10;
constexpr int kStopPolls = 50;
const std::string kComponent = "Pellam wedge";

class Relay {
public:
    explicit Relay(WedgeRun& run) : run_(run), pass_(run.pty.master, STDIN_FILENO, STDERR_FILENO) {}

    [[noreturn]] void Run();

private:
    bool WatchedProcessGone() const;
    [[noreturn]] void End(const TargetPoll& poll);
    [[noreturn]] void StopTarget();

    WedgeRun& run_;
    RelayPass pass_;
};

bool ProcessGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The IDE ends the first process to stop the run. The probe alone would
// miss a first process that its parent has not reaped yet (a zombie still
// takes signals), but this process is handed to a new parent the moment
// the first one exits.
bool Relay::WatchedProcessGone() const {
    return ::getppid() != run_.firstPid || ProcessGone(run_.idePid) || ProcessGone(run_.firstPid);
}

void Relay::End(const TargetPoll& poll) {
    pass_.DrainOutput();
    Print(ExitLine(kComponent, run_.verbose, poll).c_str());
    pass_.RestoreInput();
    CloseRetrying(run_.pty.master);
    CloseRetrying(run_.pty.slave);
    CloseRetrying(STDERR_FILENO);
    ::_exit(0);
}

// The IDE or the first process is gone: hang up on the target, give it five
// seconds, then kill it. Nothing is printed, nobody is left to read it.
void Relay::StopTarget() {
    pass_.RestoreInput();
    HangUpThenKill(run_.targetPid, kStopPolls);
    ::_exit(0);
}

void Relay::Run() {
    for (;;) {
        size_t moved = pass_.MoveOutput();
        if (pass_.outputLost()) StopTarget();
        moved += pass_.MoveInput();

        if (WatchedProcessGone()) StopTarget();

        TargetPoll poll = PollTarget(run_.targetPid);
        if (poll.state == TargetPoll::State::Ended) End(poll);
        if (poll.state == TargetPoll::State::Failed) {
            Print(WaitFailureText(kComponent, poll.error).c_str());
            ::kill(run_.targetPid, SIGKILL);
            End(poll);
        }

        if (moved == 0)
            pass_.WaitWhileIdle(kIdleWaitMs);
        else
            pass_.NoteBusy();
    }
}

}  // namespace

void RunRelay(WedgeRun& run) {
    run.relayPid = ::getpid();
    pid_t target = ::fork();
    if (target == 0) {
        run.targetPid = ::getpid();
        RunTarget(run);
    }
    if (target < 0) {
        // No target: nothing to wait for and nothing to signal.
        int error = errno;
        PrintFormatted("\n ----Pellam wedge: could not start process.\n ----   error no %d \"%s\".\n", error,
                       std::strerror(error));
        ::_exit(0);
    }
    run.targetPid = target;
    // A closed IDE stream must reach the relay as a failed write (it then
    // stops the target), not kill it and leave the target unwatched. Set
    // after the fork: the target keeps the disposition it inherited.
    ::signal(SIGPIPE, SIG_IGN);
    Relay relay(run);
    relay.Run();
}

}  // namespace ptywedge
