// The entry point of every Windows test program. Under Wine a test program
// can end without a word (a crash with the debugger's report switched off)
// or, its tests done, stay held at exit by a thread or window Wine is still
// winding down; ctest then shows a program that stopped after "[ RUN ]" or
// one that timed out after "[  PASSED  ]". This main names the test that
// crashed, and ends a program held at exit after a bounded wait, saying so.
// (A process ended from outside, or by ExitProcess, is named by wine-run.)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Written by the main thread only; read by the handlers below, which may run
// on any thread at a point where nothing may be allocated.
char g_running[512] = "";
volatile LONG g_exitCode = 0;

// How long a program may take to exit once its tests are done;
// PELLAM_TEST_EXIT_GRACE_MS shortens it for the harness's own test.
DWORD ExitGraceMillis() {
    char text[16] = "";
    const DWORD length = GetEnvironmentVariableA("PELLAM_TEST_EXIT_GRACE_MS", text, sizeof text);
    const unsigned long millis = length > 0 && length < sizeof text ? std::strtoul(text, nullptr, 10) : 0;
    return millis > 0 ? static_cast<DWORD>(millis) : 30000;
}

void Say(const char* text) {
    // The standard error handle, not the C runtime's buffers: those may be
    // what is held, or already gone.
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == INVALID_HANDLE_VALUE || err == nullptr) return;
    DWORD written = 0;
    WriteFile(err, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

class RunningTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override {
        std::snprintf(g_running, sizeof g_running, "%s.%s", info.test_suite_name(), info.name());
    }
    void OnTestEnd(const testing::TestInfo&) override { g_running[0] = '\0'; }
};

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
    char text[768];
    std::snprintf(text, sizeof text, "[  DIED    ] %s: unhandled exception 0x%08lx at %p\n",
                  g_running[0] ? g_running : "outside any test",
                  static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                  info->ExceptionRecord->ExceptionAddress);
    Say(text);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

DWORD WINAPI EndHeldExit(void* grace) {
    const DWORD millis = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(grace));
    Sleep(millis);
    char text[160];
    std::snprintf(text, sizeof text,
                  "[  HELD    ] the tests are done, but the program did not exit within %lu ms; ended with status %ld\n",
                  static_cast<unsigned long>(millis), static_cast<long>(g_exitCode));
    Say(text);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(g_exitCode));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    SetUnhandledExceptionFilter(ReportCrash);
    testing::UnitTest::GetInstance()->listeners().Append(new RunningTest);
    const int result = RUN_ALL_TESTS();
    g_exitCode = result;
    std::fflush(nullptr);
    void* grace = reinterpret_cast<void*>(static_cast<UINT_PTR>(ExitGraceMillis()));
    if (HANDLE watchdog = CreateThread(nullptr, 0, EndHeldExit, grace, 0, nullptr)) CloseHandle(watchdog);
    return result;
}
