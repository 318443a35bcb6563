// A test program that ends the ways a Windows test program can end badly,
// chosen by PELLAM_PROBE: "exit" (ExitProcess inside a test), "crash" (an
// access violation inside a test), "hold" (a thread that keeps the process
// from exiting after its tests), "window" (a window kept busy for up to 20 s,
// while the test takes the display away). harness_test.sh runs it through
// wine-run.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/win32/message_loop.h"

namespace {

bool Probe(const char* what) {
    const char* chosen = std::getenv("PELLAM_PROBE");
    return chosen && std::strcmp(chosen, what) == 0;
}

DWORD WINAPI Forever(void*) {
    for (;;) Sleep(1000);
}

// Exit waits for this object's destructor, which waits for ever.
struct ExitHolder {
    ~ExitHolder() {
        if (!Probe("hold")) return;
        HANDLE thread = CreateThread(nullptr, 0, Forever, nullptr, 0, nullptr);
        if (thread) WaitForSingleObject(thread, INFINITE);
    }
} holder;

TEST(Probe, Passes) { SUCCEED(); }

TEST(Probe, EndsBadly) {
    if (Probe("exit")) ExitProcess(7);
    if (Probe("crash")) *static_cast<volatile int*>(nullptr) = 1;
    if (Probe("window")) {
        HWND window = CreateWindowExA(0, "STATIC", "probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                      nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 20000) {
            SetWindowTextA(window, "probe");
            pellam::win32::DispatchWaitingMessages(pellam::win32::KeyTranslation::Off);
            Sleep(20);
        }
        DestroyWindow(window);
    }
}

}  // namespace
