#pragma once
// One pass of a pseudo-terminal relay, as both pty wedges run it: first the
// terminal's output to the IDE's stream in 100-byte reads, at most about
// 1000 bytes a pass; then the IDE's input to the terminal until none is
// left. A pass that moved nothing waits for the next byte (up to the
// caller's timer), so a busy target streams at full speed and an idle relay
// costs nothing.

#include <cstddef>

namespace pellam::wedge::pty {

class RelayPass {
public:
    static constexpr size_t kReadSize = 100;
    // A pass stops reading output once it has moved more than this, so input
    // is served at least every ~1000 bytes of output.
    static constexpr size_t kPassLimit = 999;

    // `master` must be non-blocking. `input` is made non-blocking here and
    // put back as it was by RestoreInput().
    RelayPass(int master, int input, int output);
    RelayPass(const RelayPass&) = delete;
    RelayPass& operator=(const RelayPass&) = delete;

    // Bytes moved. After a failed write to the IDE's stream, outputLost().
    size_t MoveOutput();
    size_t MoveInput();
    bool outputLost() const { return outputLost_; }

    // After a pass that moved nothing: waits until the terminal or the input
    // has something, or `timeoutMs` has passed.
    void WaitWhileIdle(int timeoutMs);
    // After a pass that moved something.
    void NoteBusy() { lastWaitWokeEarly_ = false; }

    // What the terminal still holds, to the IDE's stream, until it is empty.
    void DrainOutput();

    void RestoreInput();

private:
    int master_;
    int input_;
    int output_;
    int inputFlags_ = -1;
    bool inputUsable_ = true;   // false after a read error: not read again
    bool inputAtEnd_ = false;   // the IDE closed its end: not waited for
    bool outputLost_ = false;
    bool lastWaitWokeEarly_ = false;
    char pending_[kReadSize];   // input read but not yet taken by the terminal
    size_t pendingOffset_ = 0;
    size_t pendingSize_ = 0;
};

}  // namespace pellam::wedge::pty
