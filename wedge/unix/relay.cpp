// The second process: moves the terminal's output to the IDE's stream and the
// IDE's input to the terminal, watches the IDE, the first process and the
// target, and reports how the target ended.

#include "io.h"
#include "wedge_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ptywedge {

namespace {

constexpr size_t kReadSize = 100;
// A pass stops reading output once it has moved more than this, so input is
// served at least every ~1000 bytes of output.
constexpr size_t kPassLimit = 999;
constexpr int kIdleWaitMs = 10;
constexpr unsigned kStopPollMs = 100;
constexpr int kStopPolls = 50;

class Relay {
public:
    explicit Relay(WedgeRun& run) : run_(run) {}

    [[noreturn]] void Run();

private:
    size_t MoveOutput();
    size_t MoveInput();
    bool WatchedProcessGone() const;
    void WaitWhileIdle();
    [[noreturn]] void End(bool haveStatus, int status);
    [[noreturn]] void StopTarget();
    void RestoreInput();

    WedgeRun& run_;
    int inputFlags_ = -1;
    bool inputUsable_ = true;   // false after a read error: not read again
    bool inputAtEnd_ = false;   // the IDE closed its end: not waited for
    bool ideStreamLost_ = false;
    bool lastWaitWokeEarly_ = false;
    char pending_[kReadSize];   // input read but not yet taken by the terminal
    size_t pendingOffset_ = 0;
    size_t pendingSize_ = 0;
};

// Output first: up to ~1000 bytes per pass, in 100-byte reads.
size_t Relay::MoveOutput() {
    char buffer[kReadSize];
    size_t moved = 0;
    while (moved <= kPassLimit) {
        ssize_t n = ReadRetrying(run_.pty.master, buffer, sizeof buffer);
        if (n <= 0) break;
        if (!WriteAll(STDERR_FILENO, buffer, static_cast<size_t>(n)) && errno == EPIPE) {
            ideStreamLost_ = true;
            break;
        }
        moved += static_cast<size_t>(n);
    }
    return moved;
}

// Then input, until standard input has nothing more. What the terminal does
// not take now (its input queue is full while the target does not read) is
// kept and offered again in the next pass, so nothing typed is lost and the
// relay never blocks on the terminal.
size_t Relay::MoveInput() {
    size_t moved = 0;
    for (;;) {
        if (pendingOffset_ < pendingSize_) {
            ssize_t n = ::write(run_.pty.master, pending_ + pendingOffset_, pendingSize_ - pendingOffset_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) {
                pendingOffset_ = pendingSize_ = 0;  // the terminal refuses input for good
                break;
            }
            pendingOffset_ += static_cast<size_t>(n);
            moved += static_cast<size_t>(n);
            if (pendingOffset_ < pendingSize_) break;
        }
        pendingOffset_ = pendingSize_ = 0;
        if (!inputUsable_) break;
        ssize_t n = ReadRetrying(STDIN_FILENO, pending_, sizeof pending_);
        if (n > 0) {
            pendingSize_ = static_cast<size_t>(n);
            inputAtEnd_ = false;
            continue;
        }
        if (n == 0) {
            inputAtEnd_ = true;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            inputUsable_ = false;
        }
        break;
    }
    return moved;
}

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

// Called only after a pass that moved nothing: wait up to 10 ms for output
// or input. A busy relay never gets here, so it does not sleep between
// passes. If the last wait ended early and still nothing could be moved
// (a descriptor that reports an end or an error for ever), sleep instead,
// so an idle relay wakes at most about every 10 ms.
void Relay::WaitWhileIdle() {
    if (lastWaitWokeEarly_) {
        lastWaitWokeEarly_ = false;
        SleepMilliseconds(kIdleWaitMs);
        return;
    }
    pollfd fds[2];
    nfds_t count = 0;
    bool inputWaiting = pendingOffset_ < pendingSize_;
    fds[count++] = pollfd{run_.pty.master, static_cast<short>(POLLIN | (inputWaiting ? POLLOUT : 0)), 0};
    if (inputUsable_ && !inputAtEnd_ && !inputWaiting) fds[count++] = pollfd{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(fds, count, kIdleWaitMs);
    lastWaitWokeEarly_ = ready > 0;
}

void Relay::RestoreInput() {
    if (inputFlags_ >= 0 && !(inputFlags_ & O_NONBLOCK)) ::fcntl(STDIN_FILENO, F_SETFL, inputFlags_);
}

void Relay::End(bool haveStatus, int status) {
    char buffer[kReadSize];
    for (;;) {
        ssize_t n = ReadRetrying(run_.pty.master, buffer, sizeof buffer);
        if (n <= 0 || !WriteAll(STDERR_FILENO, buffer, static_cast<size_t>(n))) break;
    }
    if (!haveStatus) {
        Print("\n ----Pellam wedge warning: could not get exit status for process.\n");
    } else if (WIFEXITED(status)) {
        int code = WEXITSTATUS(status);
        if (run_.verbose || code != 0)
            PrintFormatted("\n ----Pellam wedge: exit code for process is %d.\n", code);
        else
            Print("\n");
    } else if (WIFSIGNALED(status) && WTERMSIG(status) >= 1 && WTERMSIG(status) <= 126) {
        PrintFormatted("\n ----Pellam wedge: process died on signal %d.\n", WTERMSIG(status));
    } else {
        Print("\n ----Pellam wedge warning: could not get exit code for process.\n");
    }
    RestoreInput();
    CloseRetrying(run_.pty.master);
    CloseRetrying(run_.pty.slave);
    CloseRetrying(STDERR_FILENO);
    ::_exit(0);
}

// The IDE or the first process is gone: hang up on the target, give it five
// seconds, then kill it. Nothing is printed, nobody is left to read it.
void Relay::StopTarget() {
    RestoreInput();
    ::kill(run_.targetPid, SIGHUP);
    for (int poll = 0; poll < kStopPolls; ++poll) {
        SleepMilliseconds(kStopPollMs);
        int status;
        pid_t r;
        do {
            r = ::waitpid(run_.targetPid, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == run_.targetPid || (r < 0 && errno == ECHILD)) ::_exit(0);
        if (r < 0) break;
    }
    ::kill(run_.targetPid, SIGKILL);
    ::_exit(0);
}

void Relay::Run() {
    inputFlags_ = ::fcntl(STDIN_FILENO, F_GETFL);
    if (inputFlags_ < 0 || ::fcntl(STDIN_FILENO, F_SETFL, inputFlags_ | O_NONBLOCK) != 0) inputUsable_ = false;

    for (;;) {
        size_t moved = MoveOutput();
        if (ideStreamLost_) StopTarget();
        moved += MoveInput();

        if (WatchedProcessGone()) StopTarget();

        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(run_.targetPid, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == run_.targetPid) End(true, status);
        if (r < 0) {
            int error = errno;
            PrintFormatted("\n ----Pellam wedge: error waiting for target. Target will be killed.\n"
                           " ----   error no %d \"%s\".\n",
                           error, std::strerror(error));
            ::kill(run_.targetPid, SIGKILL);
            End(false, 0);
        }

        if (moved == 0)
            WaitWhileIdle();
        else
            lastWaitWokeEarly_ = false;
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
