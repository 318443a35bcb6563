#include "wedge/cygwin/relay.h"

#include "wedge/cygwin/error_stream.h"
#include "wedge/cygwin/run_state.h"
#include "wedge/pty/io.h"
#include "wedge/pty/relay_pass.h"
#include "wedge/pty/target_status.h"

#include <signal.h>
#include <time.h>

namespace pellam::wedgec {

namespace {

using namespace pellam::wedge::pty;

constexpr int kIdleWaitMs = 10;
// How often a busy relay asks about wedge; an idle one asks every pass.
constexpr long long kParentCheckNs = 10 * 1000000LL;
constexpr int kStopPolls = 50;
constexpr int kNewlineStopPolls = 10;
const std::string kComponent = "Pellam cygwin wedge2";

long long MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// False once wedge has ended or cannot be asked.
bool ParentRuns(WedgecRun& run) {
    DWORD code = 0;
    if (!GetExitCodeProcess(run.parentProcess.get(), &code)) {
        ReportWin32(" warning: could not get exit code of parent. Terminating operation.", GetLastError());
        return false;
    }
    return code == STILL_ACTIVE;
}

void CloseTerminal(WedgecRun& run) {
    CloseRetrying(run.master);
    CloseRetrying(run.slave);
    run.master = run.slave = -1;
}

}  // namespace

void RelayUntilTheEnd(WedgecRun& run) {
    if (run.verbose) Print(" ----Pellam cygwin wedge2: pid for process is " + std::to_string(run.targetPid) + ".\n\n");
    // A closed IDE stream must show as a failed write, not end this process.
    ::signal(SIGPIPE, SIG_IGN);
    RelayPass pass(run.master, run.inputDuplicate, run.errorDuplicate);
    TargetPoll poll;
    long long lastParentCheck = 0;
    for (bool first = true;; first = false) {
        size_t moved = pass.MoveOutput();
        // The IDE's stream is gone: the IDE is, too.
        if (pass.outputLost()) {
            run.parentGone = true;
            break;
        }
        moved += pass.MoveInput();

        long long now = MonotonicNs();
        if (first || moved == 0 || now - lastParentCheck >= kParentCheckNs) {
            lastParentCheck = now;
            if (!ParentRuns(run)) {
                run.parentGone = true;
                break;
            }
        }

        poll = PollTarget(run.targetPid);
        if (poll.state == TargetPoll::State::Ended) break;
        if (poll.state == TargetPoll::State::Failed) {
            Print(WaitFailureText(kComponent, poll.error));
            ::kill(run.targetPid, SIGKILL);
            break;
        }

        if (moved == 0)
            pass.WaitWhileIdle(kIdleWaitMs);
        else
            pass.NoteBusy();
    }
    CloseReported(run.parentProcess, "parent handle (4)");
    pass.RestoreInput();

    if (run.parentGone) {
        // Nobody is left to read anything: nothing is printed.
        CloseTerminal(run);
        HangUpThenKill(run.targetPid, kStopPolls + (run.newlineOnStop ? kNewlineStopPolls : 0));
        return;
    }
    pass.DrainOutput();
    CloseTerminal(run);
    Print(ExitLine(kComponent, run.verbose, poll));
}

}  // namespace pellam::wedgec
