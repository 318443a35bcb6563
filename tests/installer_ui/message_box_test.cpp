// The installer's message boxes as a user meets them: a host process shows a
// box, and the test finds it, reads its controls and answers it with a
// button, Enter, Escape or the close box.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "tests/installer_ui/ui_host_driver.h"
#include "tests/settings/dialog_driver.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace pellam::test {
namespace {

using namespace std::chrono_literals;

// Tests the message boxes across a process boundary: each test starts a host with a command line,
// finds the box by its caption, reads its child controls by number and answers it with window
// messages. The rows of one table drive a single parameterized test, while layout, icon, language,
// error box and missing template have tests of their own. Order matters throughout: the host
// prints a result only once the box has been answered, so controls are read first, the answer
// follows, and the result is asked for last.
enum class Answer { Button, Enter, Escape, CloseBox };

// The name does triple duty as test name, box caption and failure text, so it must be unique and
// made of characters that GoogleTest accepts in a test name. The rows are filled by position, so
// reordering fields changes what each row means.
struct BoxCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* templateName;
    std::vector<std::string> labels;  // controls 103, 104, ... in order
    Answer answer;
    int button;          // the control index pressed for Answer::Button
    int expectedResult;  // -1: the box must stay open
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

// This function hides the enumeration of the same name in plain use, but Answer::Button still
// works because a name before :: ignores functions. Messages are posted, not sent: a posted key
// passes through the host's message loop, where dialog keys can be handled, while a sent one would
// go straight to the window procedure.
void Answer(HWND box, const BoxCase& c) {
    switch (c.answer) {
        // Index 0 is control 103, so button 1 presses 104.
        case Answer::Button: PressButton(box, 103 + c.button); break;
        case Answer::Enter: PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0); break;
        case Answer::Escape: PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0); break;
        case Answer::CloseBox: PostMessageA(box, WM_CLOSE, 0, 0); break;
    }
}

class MessageBoxRun : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxRun, ShowsItsTemplateAndAnswers) {
    const BoxCase& c = GetParam();
    std::vector<std::string> arguments = {"box"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // The caption goes last and is the row's own name, which is how the lookup below tells this
    // box from others.
    arguments.insert(arguments.end(), {"--caption", c.name});
    UiHost host(arguments);
    ASSERT_TRUE(host.started());
    HWND box = host.dialog(c.name);
    ASSERT_NE(box, nullptr) << "no box titled " << c.name;
    // The host prints the template line before it runs the box, so it is already written when the
    // box can be found.
    EXPECT_NE(host.output().find(std::string("template=") + c.templateName), std::string::npos) << host.output();
    EXPECT_EQ(ControlText(box, 102), "Message text");
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
        EXPECT_EQ(ControlText(box, 103 + static_cast<int>(i)), c.labels[i]) << "control " << 103 + i;
    }
    // The number after the last label must be free: with one label 104 must not exist, and with no
    // labels not even 103.
    EXPECT_EQ(GetDlgItem(box, 103 + static_cast<int>(c.labels.size())), nullptr) << "one control too many";

    Answer(box, c);
    // An open box yields no result line, so these rows give the posted message time to be handled
    // and then check the window itself instead of asking for a result.
    if (c.expectedResult < 0) {
        SleepMilliseconds(300);
        EXPECT_TRUE(IsWindow(box) && IsWindowVisible(box)) << "the box should still be open";
        return;
    }
    const auto result = host.result();
    ASSERT_TRUE(result.has_value()) << host.output();
    EXPECT_EQ(*result, c.expectedResult);
}

// The results count buttons from 0, so Escape on Yes and No gives 1, the second button. Help takes
// the number after the other labels: with One and Two it is control 105, index 2. The button
// column matters only for Answer::Button and is 0 elsewhere.
const BoxCase kBoxCases[] = {
    {"OkPressed", {"--set", "0"}, "DLGMSGBOX1", {"&OK"}, Answer::Button, 0, 0},
    {"OkByEscape", {"--set", "0"}, "DLGMSGBOX1", {"&OK"}, Answer::Escape, 0, 0},
    {"OkCancelSecond", {"--set", "1"}, "DLGMSGBOX2", {"&OK", "&Cancel"}, Answer::Button, 1, 1},
    {"YesNoByEscape", {"--set", "4"}, "DLGMSGBOX2", {"&Yes", "&No"}, Answer::Escape, 0, 1},
    {"YesNoByEnter", {"--set", "4"}, "DLGMSGBOX2", {"&Yes", "&No"}, Answer::Enter, 0, 0},
    {"RetryCancelByCloseBox", {"--set", "5"}, "DLGMSGBOX2", {"&Retry", "&Cancel"}, Answer::CloseBox, 0, 1},
    {"ThreeLabelsAndHelp", {"--labels", "One,Two,Three", "--help"}, "DLGMSGBOX4",
     {"One", "Two", "Three", "&Help"}, Answer::Button, 1, 1},
    {"HelpLeavesTheBoxOpen", {"--labels", "One,Two", "--help"}, "DLGMSGBOX3", {"One", "Two", "&Help"},
     Answer::Button, 2, -1},
    {"CustomLabelsWithoutEscape", {"--labels", "One,Two"}, "DLGMSGBOX2", {"One", "Two"}, Answer::Escape, 0, -1},
    {"NoButtonsIgnoresEnter", {}, "DLGMSGBOX0", {}, Answer::Enter, 0, -1},
    {"NoButtonsIgnoresEscape", {"--escape", "0"}, "DLGMSGBOX0", {}, Answer::Escape, 0, -1},
    {"ModelessYes", {"--set", "4", "--modeless"}, "DLGMSGBOX2", {"&Yes", "&No"}, Answer::Button, 0, 0},
    {"ModelessEscapeThroughThePump", {"--set", "4", "--modeless"}, "DLGMSGBOX2", {"&Yes", "&No"},
     Answer::Escape, 0, 1},
};

// Turns each row's name into the last part of its test name, such as
// Boxes/MessageBoxRun.ShowsItsTemplateAndAnswers/OkPressed.
INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxRun, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxLayout, TemplatesHaveTheirSizesAndButtonPlaces) {
    // Two buttons: the box 280 x 87 dialog units, 103 at (70,65) and 104 at
    // (163,65), each 46 x 14.
    UiHost host({"box", "--set", "1", "--caption", "Layout"});
    ASSERT_TRUE(host.started());
    HWND box = host.dialog("Layout");
    ASSERT_NE(box, nullptr);
    // Dialog units from the box's own scale: its client area is 280 x 87 units.
    RECT client;
    GetClientRect(box, &client);
    // The scale is measured, not assumed, so the test does not depend on the font. A client area
    // 420 pixels wide gives 1.5 pixels per unit and puts control 103 at 105.
    const double perUnitX = client.right / 280.0, perUnitY = client.bottom / 87.0;
    // Accepts ratios from about 0.68 to 1.18, enough to catch a client area of the wrong shape
    // before the positions are compared.
    EXPECT_NEAR(perUnitX / perUnitY, 1.0 / 1.08, 0.25) << "a plausible dialog font";
    for (const auto& [id, left] : {std::pair{103, 70}, std::pair{104, 163}}) {
        RECT got;
        GetWindowRect(GetDlgItem(box, id), &got);
        // GetWindowRect answers in screen coordinates. The rectangle is passed as two points to
        // make both corners relative to the box's client area.
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&got), 2);
        EXPECT_NEAR(got.left, left * perUnitX, 1.5) << "control " << id;
        EXPECT_NEAR(got.top, 65 * perUnitY, 1.5) << "control " << id;
        EXPECT_NEAR(got.right - got.left, 46 * perUnitX, 1.5) << "control " << id;
        EXPECT_NEAR(got.bottom - got.top, 14 * perUnitY, 1.5) << "control " << id;
    }
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, 101))) << "no icon was set";
    PressButton(box, 103);
    EXPECT_EQ(host.result(), 0);
}

TEST(MessageBoxIcon, ShownOnlyWhenSet) {
    UiHost host({"box", "--set", "0", "--icon", "32", "--caption", "Question"});
    ASSERT_TRUE(host.started());
    HWND box = host.dialog("Question");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, 101)));
    EXPECT_NE(SendDlgItemMessageA(box, 101, STM_GETICON, 0, 0), 0);
    PressButton(box, 103);
    EXPECT_EQ(host.result(), 0);
}

TEST(MessageBoxLanguage, ButtonsAndCaptionComeFromTheLanguageModule) {
    // The caption is the language module's text 81 when the caller gives none.
    UiHost host({"--language", BuildDirectory() + "\\langmodules", "box", "--set", "4"});
    ASSERT_TRUE(host.started());
    HWND box = host.dialog("Fehler");
    ASSERT_NE(box, nullptr) << host.output();
    EXPECT_EQ(ControlText(box, 103), "&Ja");
    EXPECT_EQ(ControlText(box, 104), "&Nein");
    PressButton(box, 104);
    EXPECT_EQ(host.result(), 1);
}

// The box templates are the program's own, in English; the frame around the
// text is labelled in the language of the module that is loaded.
TEST(MessageBoxLanguage, TheFrameIsLabelledInTheModulesLanguage) {
    struct Case {
        const char* name;
        std::vector<std::string> language;
        const char* label;
    };
    // --english has to follow the directory directly, because the host looks for it only there.
    // The last case passes no --language, so no module is loaded at all.
    const Case cases[] = {
        {"German", {"--language", LanguagesDirectory()}, "Meldung"},
        {"English", {"--language", LanguagesDirectory(), "--english"}, "Message"},
        {"NoModuleYet", {}, "Message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.language;
        arguments.insert(arguments.end(), {"box", "--set", "0", "--caption", c.name});
        UiHost host(arguments);
        ASSERT_TRUE(host.started());
        HWND box = host.dialog(c.name);
        ASSERT_NE(box, nullptr) << host.output();
        EXPECT_EQ(ControlText(box, 110), c.label);
        PressButton(box, 103);
        EXPECT_EQ(host.result(), 0);
    }
}

TEST(ErrorBox, ExclamationOkCentredWithTheBuiltInCaption) {
    UiHost host({"box", "--error", "C:\\missing.inf"});
    ASSERT_TRUE(host.started());
    HWND box = host.dialog("Error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ControlText(box, 102), "Unable to open C:\\missing.inf");
    EXPECT_EQ(ControlText(box, 103), "&OK");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, 101)));
    RECT r;
    GetWindowRect(box, &r);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    // Compares midpoints: a box from 700 to 1220 on a screen 1920 wide has its middle at 960. Two
    // pixels are allowed for rounding.
    EXPECT_LE(std::abs((r.left + r.right) / 2 - screenWidth / 2), 2) << "centred on the screen";
    PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(host.result(), 0);
}

// No window is looked up here, since the run ends without one. The diagnostic is matched around
// its line number, so edits to the dialog code do not disturb the test.
TEST(MessageBoxTemplate, MissingTemplateGivesMinusOneAndTheCheckDiagnostic) {
    UiHost host({"box", "--missing-template"});
    ASSERT_TRUE(host.started());
    EXPECT_EQ(host.result(), -1);
    EXPECT_NE(host.output().find("check=Check failed at line "), std::string::npos) << host.output();
    EXPECT_NE(host.output().find(" in file dialog_base"), std::string::npos) << host.output();
}

}  // namespace
}  // namespace pellam::test
