/*
 * Waits for text from a child by polling, every 5 milliseconds, what has been collected from one
 * of its streams; both public waits share the same loop.
 */
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace pellam::test {

namespace {
bool WaitFor(ChildProcess& child, bool errors, const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The whole collected text is searched each time, so text that came earlier or in pieces
        // is found.
        std::string seen = errors ? child.errors() : child.output();
        if (seen.find(text) != std::string::npos) return true;
        // Checked after the search, so even a zero timeout looks once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        SleepMilliseconds(5);
    }
}
}  // namespace

bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    return WaitFor(*this, false, text, timeout);
}
bool ChildProcess::waitForErrors(const std::string& text, std::chrono::milliseconds timeout) {
    return WaitFor(*this, true, text, timeout);
}

}  // namespace pellam::test
