// Under Windows a failed check shows a message box with the stop icon and
// the check's text; a configured diagnostics file takes precedence.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>

#include "core/installer/check/check.h"
#include "installer/check/check_message_box.h"
#include "platform/win32/owned_handle.h"
#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

struct Found {
    HWND box = nullptr;
    std::string text;
    HICON icon = nullptr;
};

BOOL CALLBACK FindStatic(HWND child, LPARAM param) {
    auto* found = reinterpret_cast<Found*>(param);
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    char text[256] = {};
    GetWindowTextA(child, text, sizeof text);
    if (std::string(cls) != "Static") return TRUE;
    if (std::string(text).find("Check failed") == 0) found->text = text;
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        found->icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    }
    return TRUE;
}

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
    auto* found = reinterpret_cast<Found*>(param);
    char cls[32] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (std::string(cls) == "#32770") {
        found->box = window;
        EnumChildWindows(window, FindStatic, param);
        return FALSE;
    }
    return TRUE;
}

std::atomic<DWORD> threadId{0};
std::atomic<bool> returned{false};

// A Win32 thread: the win32 thread model has no std::thread.
DWORD WINAPI ReportFromThread(LPVOID) {
    threadId = GetCurrentThreadId();
    ReportCheckFailure(42, "C:\\src\\uctrller.cpp");
    returned = true;
    return 0;
}

TEST(CheckMessageBox, FailedCheckShowsTheTextInAMessageBox) {
    SetCheckDiagnosticsFile("");
    InstallCheckMessageBox();
    threadId = 0;
    returned = false;
    win32::OwnedHandle reporter(CreateThread(nullptr, 0, ReportFromThread, nullptr, 0, nullptr));
    ASSERT_TRUE(reporter.valid());
    Found found;
    // The box may be found before its text is set: look until both are there.
    for (int i = 0; i < 500 && found.text.empty(); ++i) {
        found = Found();
        if (threadId) EnumThreadWindows(threadId, FindBox, reinterpret_cast<LPARAM>(&found));
        if (found.text.empty()) Sleep(10);
    }
    ASSERT_NE(found.box, nullptr);
    EXPECT_EQ(found.text, "Check failed at line 42 in file uctrller");
    EXPECT_EQ(found.icon, LoadIconA(nullptr, IDI_HAND));  // the stop icon
    EXPECT_FALSE(returned.load());  // the report waits for the user
    PostMessageA(found.box, WM_COMMAND, IDOK, 0);
    WaitForSingleObject(reporter.get(), INFINITE);
    EXPECT_TRUE(returned.load());
    SetCheckReporter(nullptr);
}

TEST(CheckMessageBox, DiagnosticsFileTakesPrecedence) {
    pellam::test::ScratchDirectory dir;
    InstallCheckMessageBox();
    SetCheckDiagnosticsFile(dir.file("diag.txt"));
    ReportCheckFailure(7, "fpath.cpp");
    ReportCheckFailure(8, "fpath.cpp");
    SetCheckDiagnosticsFile("");
    SetCheckReporter(nullptr);
    EXPECT_EQ(pellam::test::ReadWholeFile(dir.file("diag.txt")),
              "Check failed at line 7 in file fpath\r\nCheck failed at line 8 in file fpath\r\n");
}

}  // namespace
}  // namespace pellam::installer
