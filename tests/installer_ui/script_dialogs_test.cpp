// The dialogs of script events as a user meets them: each runs in ui_host,
// and the test finds it, reads it and answers it.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "installer/gauge/gauge.h"
#include "installer/resources/template_ids.h"
#include "tests/installer_ui/ui_host_driver.h"
#include "tests/settings/dialog_driver.h"
#include "tests/support/test_files.h"

namespace pellam::test {
namespace {

using namespace std::chrono_literals;

// The script's dialogs come from the language module, which the installer
// has always loaded by the time they run.
std::vector<std::string> English(std::vector<std::string> arguments) {
    // The options must stand first, as the host accepts --language only as its first argument and
    // --english only right after the directory. So "ask", "Install the examples?" becomes
    // --language, the directory, --english, ask and the question.
    arguments.insert(arguments.begin(), {"--language", LanguagesDirectory(), "--english"});
    return arguments;
}

// The host prints the answer as a word, so 104, the second button, must come back as "no".
TEST(AskYesNo, SecondButtonAnswersNo) {
    UiHost host(English({"ask", "Install the examples?"}));
    HWND box = host.dialog("Question");
    ASSERT_NE(box, nullptr) << host.output();
    EXPECT_EQ(ControlText(box, 102), "Install the examples?");
    EXPECT_EQ(ControlText(box, 103), "&Yes");
    EXPECT_EQ(ControlText(box, 104), "&No");
    EXPECT_EQ(ControlText(box, 105), "&Abort");
    PressButton(box, 104);
    EXPECT_EQ(host.value("result"), "no");
}

// Goes through the abort query twice, once declined and once confirmed, to show that declining
// leads back to the question and does not count as an answer to it.
TEST(AskYesNo, ThirdButtonAsksWhetherToAbortAndAsksAgainWhenNot) {
    UiHost host(English({"ask", "Install the examples?"}));
    HWND box = host.dialog("Question");
    ASSERT_NE(box, nullptr);
    PressButton(box, 105);
    HWND query = host.dialog("Query Abort");
    ASSERT_NE(query, nullptr) << "the abort query";
    EXPECT_EQ(ControlText(query, 102), "Installation is incomplete\nAre you sure you want to abort the installation?");
    PressButton(query, 104);  // No: the question comes back
    // Waits until the query has closed, so that the search for the question starts after the No
    // has been handled.
    ASSERT_TRUE(WindowGone(query, 5s));
    HWND again = host.dialog("Question");
    ASSERT_NE(again, nullptr) << "asked again";
    // Uses the handle just found and not the first one, so the test holds whether the question is
    // a new window or the old one.
    PressButton(again, 105);
    query = host.dialog("Query Abort");
    ASSERT_NE(query, nullptr);
    PressButton(query, 103);  // Yes: the event fails
    // The host prints "aborted" for an answer that is neither Yes nor No.
    EXPECT_EQ(host.value("result"), "aborted");
}

// The word "three" makes the host ask for the page with a third button. That button does not end
// the page at once: a second box has to be confirmed before the result 1 appears.
TEST(MessagePage, ThirdButtonConfirmedGivesOne) {
    UiHost host(English({"page", "Welcome to Pellam.", "three"}));
    HWND page = host.dialog("Welcome");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ControlText(page, 103), "&Continue");
    EXPECT_EQ(ControlText(page, 104), "E&xit");
    EXPECT_EQ(ControlText(page, 105), "&Read me");
    PressButton(page, 105);
    HWND confirm = host.dialog("Pellam");
    ASSERT_NE(confirm, nullptr) << "captioned with the product name";
    PressButton(confirm, 103);
    EXPECT_EQ(host.result(), 1);
}

// Without the word "three" control 105 must be missing. The second button ends the page directly,
// with no confirming box in between.
TEST(MessagePage, SecondButtonGivesTwo) {
    UiHost host(English({"page", "Welcome to Pellam."}));
    HWND page = host.dialog("Welcome");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetDlgItem(page, 105), nullptr) << "two buttons";
    PressButton(page, 104);
    EXPECT_EQ(host.result(), 2);
}

TEST(StringPrompt, DirectoryWithATrailingBackslashIsTakenWithoutAQuestion) {
    ScratchDirectory scratch;
    // The trailing backslash is the point of the case: the directory exists and is absolute, and
    // the typed form must neither raise a question nor be trimmed.
    const std::string typed = scratch.path() + "\\";
    UiHost host(English({"prompt", "1", typed}));
    HWND prompt = host.dialog("Destination");
    ASSERT_NE(prompt, nullptr) << host.output();
    EXPECT_EQ(ControlText(prompt, IDC_PROMPT_TEXT), "Where should Pellam be installed?");
    EXPECT_EQ(ControlText(prompt, IDC_PROMPT_ENTRY), typed);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(prompt, IDC_PROMPT_BROWSE))) << "the browse button of a directory prompt";
    PressButton(prompt, IDOK);
    // The host puts brackets around an entered text, so a lost or added character at either end
    // shows, and an empty entry, "[]", differs from "none".
    EXPECT_EQ(host.value("result"), "[" + typed + "]");
}

TEST(StringPrompt, ARelativeDirectoryIsConfirmedAndNoKeepsTheDialog) {
    UiHost host(English({"prompt", "1", "pellam"}));
    HWND prompt = host.dialog("Destination");
    ASSERT_NE(prompt, nullptr);
    PressButton(prompt, IDOK);
    HWND question = host.dialog("Confirm Directory");
    ASSERT_NE(question, nullptr) << "the full path differs from what was typed";
    // The full path depends on the directory the host runs in, so only its end is compared,
    // together with the typed text that follows it.
    EXPECT_NE(ControlText(question, 102).find("\\pellam\nis what you typed as\npellam\n"), std::string::npos)
        << ControlText(question, 102);
    PressButton(question, 104);  // No
    ASSERT_TRUE(WindowGone(question, 5s));
    // The first handle is still used here: the prompt must have stayed open under the question,
    // not been closed and shown again.
    EXPECT_TRUE(IsWindowVisible(prompt)) << "back in the prompt";
    // An absolute path equals its own full path, so this second OK must go through without another
    // question.
    SetControlText(prompt, IDC_PROMPT_ENTRY, "C:\\Pellam");
    PressButton(prompt, IDOK);
    EXPECT_EQ(host.value("result"), "[C:\\Pellam]");
}

TEST(StringPrompt, TooLittleSpaceShowsTheMessageAndKeepsTheDialog) {
    // 2^31 units of 10 KB: no drive here has 20 TB free.
    UiHost host(English({"prompt", "1", "C:\\Pellam", "--space", "2147483647"}));
    HWND prompt = host.dialog("Destination");
    ASSERT_NE(prompt, nullptr);
    PressButton(prompt, IDOK);
    HWND message = host.dialog("Error");
    ASSERT_NE(message, nullptr) << "the free-space message";
    // In KB, saturated where ten times the units would not fit.
    EXPECT_NE(ControlText(message, 102).find("There is not enough space on the destination drive.\n"
                                             "2147483647 KB are needed, "),
              std::string::npos)
        << ControlText(message, 102);
    PressButton(message, 103);
    ASSERT_TRUE(WindowGone(message, 5s));
    EXPECT_TRUE(IsWindowVisible(prompt));
    // The prompt's run has not returned, so the host cannot have printed an answer yet.
    EXPECT_EQ(host.output().find("result="), std::string::npos);
}

// An installation into a drive's root could never be uninstalled: the
// dialog says so and stays, and nothing is created.
TEST(StringPrompt, ADriveRootIsRefusedAndKeepsTheDialog) {
    // Both --space and --create are given, so the refusal must hold even when the free-space check
    // and the creation are asked for, and although the amount needed is tiny.
    UiHost host(English({"prompt", "1", "C:\\", "--space", "1", "--create"}));
    HWND prompt = host.dialog("Destination");
    ASSERT_NE(prompt, nullptr);
    PressButton(prompt, IDOK);
    HWND message = host.dialog("Error");
    ASSERT_NE(message, nullptr) << "the refusal";
    EXPECT_EQ(ControlText(message, 102), "C:\\ is the root of a drive. An installation there could never be "
                                         "uninstalled: choose a directory on the drive.");
    PressButton(message, 103);
    ASSERT_TRUE(WindowGone(message, 5s));
    EXPECT_TRUE(IsWindowVisible(prompt)) << "back in the prompt";
    ScratchDirectory scratch;
    // The parent exists and only the last part is new, so a single directory has to be created.
    const std::string wanted = scratch.path() + "\\new";
    SetControlText(prompt, IDC_PROMPT_ENTRY, wanted);
    PressButton(prompt, IDOK);
    EXPECT_EQ(host.value("result"), "[" + wanted + "]");
    EXPECT_EQ(host.value("created"), wanted) << "only the directory chosen afterwards was created";
}

TEST(StringPrompt, CreatesTheDirectoryWhenAsked) {
    ScratchDirectory scratch;
    const std::string wanted = scratch.path() + "\\new";
    UiHost host(English({"prompt", "1", wanted, "--space", "1", "--create"}));
    HWND prompt = host.dialog("Destination");
    ASSERT_NE(prompt, nullptr);
    PressButton(prompt, IDOK);
    EXPECT_EQ(host.value("result"), "[" + wanted + "]");
    EXPECT_EQ(host.value("created"), wanted);
    // The host prints its created line before it tries to create anything, so that line shows only
    // the request. This looks at the disk for the outcome.
    EXPECT_NE(GetFileAttributesA(wanted.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(StringPrompt, ProgramGroupIsChosenFromTheExistingOnes) {
    // Type 2 asks for a program group, and the initial "Pellam" is deliberately not one of the
    // names the host offers.
    UiHost host(English({"prompt", "2", "Pellam"}));
    HWND prompt = host.dialog("Destination");
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(prompt, IDC_PROMPT_ENTRY))) << "the entry gives way to the combo box";
    // The list is not alphabetical, so a sorting combo box would put Games second and fail here.
    // The comma inside one name also shows that the names are not split at commas.
    EXPECT_EQ(ComboItems(prompt, IDC_PROMPT_GROUPS),
              (std::vector<std::string>{"Accessories", "Pellam, the IDE", "Games"}))
        << "in the order the connection lists them";
    // Positions count from 0, so this picks "Pellam, the IDE", which must replace the initial
    // "Pellam" in the answer.
    SelectComboItem(prompt, IDC_PROMPT_GROUPS, 1);
    PressButton(prompt, IDOK);
    EXPECT_EQ(host.value("result"), "[Pellam, the IDE]");
}

// Cancelling asks first: No brings the prompt back with its text, and only Yes ends it without an
// answer.
TEST(StringPrompt, CancelConfirmedFailsTheEvent) {
    UiHost host(English({"prompt", "0", "text"}));
    HWND prompt = host.dialog("Destination");
    ASSERT_NE(prompt, nullptr);
    PressButton(prompt, IDCANCEL);
    HWND query = host.dialog("Query Abort");
    ASSERT_NE(query, nullptr);
    PressButton(query, 104);  // No: the prompt comes back with what was typed
    HWND again = host.dialog("Destination");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ControlText(again, IDC_PROMPT_ENTRY), "text");
    PressButton(again, IDCANCEL);
    query = host.dialog("Query Abort");
    ASSERT_NE(query, nullptr);
    PressButton(query, 103);
    // Printed without brackets when the prompt returns nothing, so it cannot be confused with a
    // user who typed the word none.
    EXPECT_EQ(host.value("result"), "none");
}

TEST(StringPrompt, TheGermanModuleChangesWhatTheUserReads) {
    // Leaves out --english, so the host loads the German texts. The title "Destination" stays
    // English because the host sets it itself and does not take it from the module.
    UiHost host({"--language", LanguagesDirectory(), "prompt", "1", "pellam"});
    HWND prompt = host.dialog("Destination");
    ASSERT_NE(prompt, nullptr) << host.output();
    EXPECT_EQ(ControlText(prompt, IDCANCEL), "&Abbrechen");
    EXPECT_EQ(ControlText(prompt, IDC_PROMPT_BROWSE), "&Durchsuchen...");
    PressButton(prompt, IDOK);
    // The escape is a-umlaut in the Windows Western code page. It ends before the t, which is not
    // a hexadecimal digit.
    HWND question = host.dialog("Verzeichnis best\xe4tigen");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(ControlText(question, 103), "&Ja");
    PressButton(question, 103);
    // Yes accepts the full path in place of the typed text: if the host ran in C:\\work, the
    // answer would be [C:\\work\\pellam]. The closing bracket in the pattern makes sure that
    // nothing follows the name.
    EXPECT_NE(host.value("result")->find("\\pellam]"), std::string::npos);
}

TEST(Notes, ShowTwoLines) {
    UiHost host(English({"note", "Please wait while the files are copied", "second line"}));
    // The host prints this line only after the note has been shown, so the search that follows
    // does not race with its creation.
    ASSERT_TRUE(host.waitFor("shown=note"));
    // Looks for the note by its first line, as the host gives it no caption.
    HWND note = host.dialogWithText("Please wait while the files are copied");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(ControlText(note, IDC_NOTE_SECOND), "second line");
    // Centred on the middle of the screen.
    RECT r;
    GetWindowRect(note, &r);
    EXPECT_LE(std::abs((r.left + r.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2), 2);
}

TEST(ProgressWindow, TheGaugeCountsAgainstTheTotal) {
    UiHost host(English({"progress", "200", "50"}));
    ASSERT_TRUE(host.waitFor("shown=progress"));
    HWND progress = host.dialog("Pellam");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(ControlText(progress, IDC_PROGRESS_ACTION), "Copying:");
    EXPECT_EQ(ControlText(progress, IDC_PROGRESS_DESTINATION), "C:\\Pellam\\lib\\pellam.jar");
    // 50 of 200 is 25 percent. The message carries no pointers, so it can be sent to a window of
    // another process as it is.
    EXPECT_EQ(SendDlgItemMessageA(progress, IDC_PROGRESS_GAUGE, installer::Gauge::kGetValueMessage, 0, 0), 25);
}

}  // namespace
}  // namespace pellam::test

namespace pellam::test {
namespace {

// User dialog controls are numbered from 1000 in the order of the host's list: 1 is the directory
// edit, 3 the combo box, 4 the text view, 5 Install and 6 the back button. Inserting a control
// there shifts the indexes used below.
HWND UserDialogControl(HWND dialog, int index) { return GetDlgItem(dialog, 1000 + index); }

TEST(UserDialog, EditsAndSelectionsAreWrittenBackToTheirVariables) {
    UiHost host(English({"userdialog"}));
    // The host's title is "${group} options", so finding this caption already proves that
    // variables are expanded in titles.
    HWND dialog = host.dialog("Pellam options");
    ASSERT_NE(dialog, nullptr) << host.output();
    EXPECT_EQ(WindowText(UserDialogControl(dialog, 0)), "Install Pellam into:");
    EXPECT_EQ(WindowText(UserDialogControl(dialog, 1)), "C:\\Pellam");
    EXPECT_EQ(WindowText(UserDialogControl(dialog, 6)), "&Back to Pellam");
    EXPECT_TRUE(GetWindowLongA(UserDialogControl(dialog, 4), GWL_STYLE) & ES_READONLY);
    SetWindowTextA(UserDialogControl(dialog, 1), "D:\\Tools\\Pellam");
    // Selects the third entry, Minimal. CB_SETCURSEL sends the dialog no selection notice, so the
    // 2 expected below must come from the dialog reading the combo box itself.
    SendMessageA(UserDialogControl(dialog, 3), CB_SETCURSEL, 2, 0);
    // Posted so that the test does not wait inside the click while the host closes the dialog.
    PostMessageA(UserDialogControl(dialog, 5), BM_CLICK, 0, 0);
    EXPECT_EQ(host.value("progdir"), "D:\\Tools\\Pellam");
    EXPECT_EQ(host.value("setup"), "2");
    EXPECT_EQ(host.value("result"), "1") << "the button's value";
}

// The host ties the combo box to a variable that does not exist. The run must report this in an
// error box and fail, and the host waits in that box until it is answered.
TEST(UserDialog, AMissingVariableFailsWithTheDialogsName) {
    UiHost host(English({"userdialog", "missing"}));
    HWND box = host.dialog("Error");
    ASSERT_NE(box, nullptr) << host.output();
    EXPECT_EQ(ControlText(box, 102), "Error evaluting user dialog Options");
    PressButton(box, 103);
    EXPECT_EQ(host.value("result"), "failed");
    // The host prints this variable after a failed run too, which makes it possible to see that
    // the starting value is unchanged.
    EXPECT_EQ(host.value("progdir"), "C:\\Pellam") << "nothing written back";
}

}  // namespace
}  // namespace pellam::test
