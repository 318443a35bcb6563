#include "wedge/pty/relay_pass.h"

#include "wedge/pty/io.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace pellam::wedge::pty {

RelayPass::RelayPass(int master, int input, int output) : master_(master), input_(input), output_(output) {
    inputFlags_ = ::fcntl(input_, F_GETFL);
    if (inputFlags_ < 0 || ::fcntl(input_, F_SETFL, inputFlags_ | O_NONBLOCK) != 0) inputUsable_ = false;
}

size_t RelayPass::MoveOutput() {
    char buffer[kReadSize];
    size_t moved = 0;
    while (moved <= kPassLimit) {
        ssize_t n = ReadRetrying(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        if (!WriteAll(output_, buffer, static_cast<size_t>(n)) && errno == EPIPE) {
            outputLost_ = true;
            break;
        }
        moved += static_cast<size_t>(n);
    }
    return moved;
}

// What the terminal does not take now (its input queue is full while the
// target does not read) is kept and offered again in the next pass, so
// nothing typed is lost and the relay never blocks on the terminal.
size_t RelayPass::MoveInput() {
    size_t moved = 0;
    for (;;) {
        if (pendingOffset_ < pendingSize_) {
            ssize_t n = ::write(master_, pending_ + pendingOffset_, pendingSize_ - pendingOffset_);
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
        ssize_t n = ReadRetrying(input_, pending_, sizeof pending_);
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

// If the last wait ended early and still nothing could be moved (a
// descriptor that reports an end or an error for ever), sleep instead, so an
// idle relay wakes at most about once per timeout.
void RelayPass::WaitWhileIdle(int timeoutMs) {
    if (lastWaitWokeEarly_) {
        lastWaitWokeEarly_ = false;
        SleepMilliseconds(static_cast<unsigned>(timeoutMs));
        return;
    }
    pollfd fds[2];
    nfds_t count = 0;
    bool inputWaiting = pendingOffset_ < pendingSize_;
    fds[count++] = pollfd{master_, static_cast<short>(POLLIN | (inputWaiting ? POLLOUT : 0)), 0};
    if (inputUsable_ && !inputAtEnd_ && !inputWaiting) fds[count++] = pollfd{input_, POLLIN, 0};
    int ready = ::poll(fds, count, timeoutMs);
    lastWaitWokeEarly_ = ready > 0;
}

void RelayPass::DrainOutput() {
    char buffer[kReadSize];
    for (;;) {
        ssize_t n = ReadRetrying(master_, buffer, sizeof buffer);
        if (n <= 0 || !WriteAll(output_, buffer, static_cast<size_t>(n))) break;
    }
}

void RelayPass::RestoreInput() {
    if (inputFlags_ >= 0 && !(inputFlags_ & O_NONBLOCK)) ::fcntl(input_, F_SETFL, inputFlags_);
}

}  // namespace pellam::wedge::pty
