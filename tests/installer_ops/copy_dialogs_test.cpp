// What a user sees of the copy engine under Wine, with the English language
// module loaded: the version conflict in "DLGAOW", answered from a second
// thread as a user would, and the progress window a packaged copy fills in.

#include "installer/operations/copy_engine.h"

#include "core/installer/langset/language_table.h"
#include "installer/langset/language_module.h"
#include "installer/resources/template_ids.h"
#include "installer/scriptdialogs/progress_window.h"
#include "tests/installer_ops/operations_fixture.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>

namespace pellam::installer {
namespace {

using namespace test;
using Lines = std::vector<std::string>;

// The text of a dialog's control, cut to 511 characters by the buffer. A control that is not there
// gives an empty string.
std::string Text(HWND window, int id) {
    char text[512] = {};
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

// Waits for the conflict dialog, keeps what it shows, names another
// destination when asked to and presses a button.
struct ConflictUser {
    // The button pressed at the end; an empty newDestination leaves the destination field as the
    // dialog filled it.
    int button = IDOK;
    std::string newDestination;
    std::map<int, std::string> shown;
    bool found = false;

    // Needs a thread of its own, because the thread showing the dialog is held until a button is
    // pressed. 500 tries 20 ms apart make about 10 seconds, less than the 15 that Choose waits for
    // this thread.
    static DWORD WINAPI Run(void* self) {
        auto& user = *static_cast<ConflictUser*>(self);
        for (int i = 0; i < 500 && !user.found; ++i) {
            // Found by its English title, so the fixture must have loaded the English language
            // module.
            HWND dialog = FindWindowA(nullptr, "Version Conflict");
            // Shown once its fields are filled in.
            if (dialog && IsWindowVisible(dialog) && !Text(dialog, IDC_AOW_NEW_NAME).empty()) {
                user.found = true;
                // Relies on the identifiers of both files' fields lying in one unbroken range. The
                // fields are read before the destination is edited, so `shown` keeps the name the
                // dialog came up with.
                for (int id = IDC_AOW_NEW_NAME; id <= IDC_AOW_DEST_VERSION; ++id) user.shown[id] = Text(dialog, id);
                if (!user.newDestination.empty())
                    SendDlgItemMessageA(dialog, IDC_AOW_DEST_NAME, WM_SETTEXT, 0,
                                        reinterpret_cast<LPARAM>(user.newDestination.c_str()));
                // The new name was sent, so it is in the field before this click is handled. The
                // click is posted, so this thread does not wait while the dialog closes.
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(user.button, BN_CLICKED), 0);
                break;
            }
            Sleep(20);
        }
        return 0;
    }
};

class CopyDialogs : public testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here keeps the test body from running, so no test waits for a dialog
        // without its language module.
        ASSERT_TRUE(module.loadFrom(pellam::test::BuildDirectory() + "\\languages", SystemLanguageIndex("enu")));
    }
    // Starts the user first, then shows the dialog on the calling thread. Waiting for the user's
    // thread before returning makes `shown` and `found` complete, and keeps the thread from
    // outliving `user`, which is on the test's stack.
    int Choose(ConflictUser& user, const VersionConflict& conflict, std::string& destination) {
        HANDLE thread = CreateThread(nullptr, 0, &ConflictUser::Run, &user, 0, nullptr);
        const int answer = DialogCopyQuestions().chooseVersion(conflict, destination);
        WaitForSingleObject(thread, 15000);
        CloseHandle(thread);
        return answer;
    }

    LanguageModule module;
    pellam::test::ScratchDirectory dir;
};

// Asks the system for the expected name, since its wording depends on the language of Windows.
std::string LanguageName(WORD language) {
    char name[128] = {};
    VerLanguageNameA(language, name, sizeof name);
    return name;
}

TEST_F(CopyDialogs, TheConflictShowsBothFilesAndOkTakesTheEditedDestination) {
    VersionConflict conflict;
    conflict.newFile = "C:\\media\\tool.dll";
    conflict.destination = "C:\\app\\tool.dll";
    // Each version half packs two 16-bit numbers: 0x00020001 and 0x00030004 are shown as 2.1.3.4.
    // The code page 1252 is 0x4E4, and the dialog shows it in hexadecimal as "4e4".
    conflict.newFacts = {0x00020001, 0x00030004, 2, 0, 4, 0x407, 1252};
    conflict.destinationFacts = {0x00010000, 0, 3, 4, 4, 0x409, 0x4E4};
    ConflictUser user;
    user.newDestination = "C:\\app\\other.dll";
    std::string destination = conflict.destination;
    EXPECT_EQ(Choose(user, conflict, destination), kAnswerHigher);
    ASSERT_TRUE(user.found);
    EXPECT_EQ(destination, "C:\\app\\other.dll");
    EXPECT_EQ(user.shown[IDC_AOW_NEW_NAME], "C:\\media\\tool.dll");
    EXPECT_EQ(user.shown[IDC_AOW_NEW_LANGUAGE], LanguageName(0x407));
    EXPECT_EQ(user.shown[IDC_AOW_NEW_CODEPAGE], "4e4");
    EXPECT_EQ(user.shown[IDC_AOW_NEW_TYPE], "Dynamic link library");
    EXPECT_EQ(user.shown[IDC_AOW_NEW_VERSION], "2.1.3.4");
    EXPECT_EQ(user.shown[IDC_AOW_DEST_NAME], "C:\\app\\tool.dll");
    EXPECT_EQ(user.shown[IDC_AOW_DEST_TYPE], "Device driver Display driver");
    EXPECT_EQ(user.shown[IDC_AOW_DEST_VERSION], "1.0.0.0");
}

TEST_F(CopyDialogs, CancelKeepsTheDestination) {
    VersionConflict conflict;
    // The name must not be empty: the waiting user takes the dialog as filled in only once this
    // field holds text.
    conflict.newFile = "a";
    conflict.destination = "b";
    ConflictUser user;
    user.button = IDCANCEL;
    std::string destination = "b";
    EXPECT_EQ(Choose(user, conflict, destination), kAnswerLower);
    EXPECT_TRUE(user.found);
    EXPECT_EQ(destination, "b");
}

TEST_F(CopyDialogs, APackagedCopyFillsTheProgressWindowAndHearsTheCancel) {
    ProgressWindow window;
    ASSERT_TRUE(window.show(DialogContext{}, nullptr, 10, 10, 200));
    QuietOperations quiet;
    // The window is shown with a total of 200, and this file has 100 KB, so the copy ends with 100
    // done and at 50 percent.
    WriteFile(dir.file("src"), std::string(100 * 1024, 'p'));
    PlainFileSource source(dir.file("src"));
    ComparisonRule rule(0, 2);
    CreateWriter writer;
    int cancelRequested = 0;
    ProgressNotifier notifier(window, cancelRequested, true, "Installing the tools");
    NoPostStep none;
    CopyJob job(source, rule, writer, notifier, none);
    job.destPath = dir.file("dest");
    EXPECT_TRUE(RunCopyReported(quiet.operations, job));
    // The caption comes with the notifier's settings: the source copied here is a plain file.
    EXPECT_EQ(Text(window.window(), IDC_PROGRESS_ACTION), "Decompressing:");
    EXPECT_EQ(Text(window.window(), IDC_PROGRESS_SOURCE), "From: " + dir.file("src"));
    EXPECT_EQ(Text(window.window(), IDC_PROGRESS_DESTINATION), "To: " + dir.file("dest"));
    EXPECT_EQ(Text(window.window(), IDC_PROGRESS_STATUS), "Installing the tools");
    EXPECT_EQ(window.done(), 100u);
    EXPECT_EQ(window.percent(), 50);

    // The notifier was given this variable before the first copy, so setting it now is enough to
    // make the second run of the same job stop.
    cancelRequested = 1;
    job.destPath = dir.file("cancelled");
    EXPECT_FALSE(RunCopyReported(quiet.operations, job));
    EXPECT_EQ(job.result, CopyJob::kCancelled);
    EXPECT_FALSE(PathExists(dir.file("cancelled")));
    // The cancelled file has its record although it is gone, because the record is written ahead
    // of the bytes. Neither destination existed before, so there are no temporary or backup
    // records.
    EXPECT_EQ(quiet.log.take(), (Lines{"FileCreated " + dir.file("dest"), "FileCreated " + dir.file("cancelled")}));
    window.hide();
}

}  // namespace
}  // namespace pellam::installer
