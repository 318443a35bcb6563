#pragma once
// GoogleTest's injection point for the Windows tree. The deliverables and the
// test programs share the win32 thread model of mingw-w64, which has no
// std::mutex or std::condition_variable; GoogleTest uses its own Win32 mutex
// and thread-local storage there, and only its Notification is built on the
// standard ones. This one waits on a Win32 event instead.

namespace testing {
namespace internal {

class Notification {
public:
    Notification();
    ~Notification();
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify();
    void WaitForNotification();

private:
    void* event_;  // a manual-reset event; windows.h stays out of every test
};

}  // namespace internal
}  // namespace testing

#define GTEST_HAS_NOTIFICATION_ 1
