// The installer's language modules: every template the installer opens,
// with the controls it looks for, every text it reads, and the German
// module changing what the user reads without changing what the texts are
// filled in with.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "installer/resources/template_ids.h"
#include "platform/win32/owned_handle.h"
#include "tests/support/test_files.h"

namespace pellam::test {
namespace {

std::string LanguagesDirectory() { return BuildDirectory() + "\\languages"; }

// "enu" gives languages\cvenu.dll. The result is empty when loading fails, and a null module makes
// the resource calls search the test program instead, so check it first. The caller must keep it
// for as long as it uses anything loaded from the library.
win32::OwnedModule LoadModule(const std::string& code) {
    const std::string path = LanguagesDirectory() + "\\cv" + code + ".dll";
    return win32::OwnedModule(LoadLibraryA(path.c_str()));
}

// An empty control list asks only that the dialog can be created.
struct TemplateCase {
    const char* name;
    std::vector<int> controls;
};

void PrintTo(const TemplateCase& c, std::ostream* out) { *out << c.name; }

// The template names also serve as test names, so they must stay unique and free of anything but
// letters and digits.
const TemplateCase kTemplates[] = {
    {"DLGPROMPTSTR", {IDC_PROMPT_TEXT, IDC_PROMPT_ENTRY, IDC_PROMPT_BROWSE, IDOK, IDCANCEL}},
    {"DLGPROG", {IDC_PROGRESS_ACTION, IDC_PROGRESS_SOURCE, IDC_PROGRESS_DESTINATION, IDC_PROGRESS_GAUGE}},
    {"DLGMSGDLG", {IDC_NOTE_FIRST, IDC_NOTE_SECOND}},
    {"DLGUSRDLG", {}},
    {"DLGUSRDLGNOTITLE", {}},
    {"DLGAOW", {IDC_AOW_NEW_NAME, IDC_AOW_DEST_NAME, IDC_AOW_HELP, IDOK, IDCANCEL}},
    {"DLGGAUGE", {IDC_GAUGE_FIRST, IDC_GAUGE_SECOND}},
    {"DLGUNDOMAINSIM", {IDC_UNDO_START, IDC_UNDO_QUIT, IDC_UNDO_RECORD_TEXT, IDC_UNDO_GAUGE, IDC_UNDO_SWITCH}},
    {"DLGUNDOMAINADV",
     {IDC_UNDO_START, IDC_UNDO_QUIT, IDC_UNDO_RECORD_LIST, IDC_UNDO_STATE_PENDING, IDC_UNDO_STATE_KEPT,
      IDC_UNDO_STATE_NOT_UNDOABLE, IDC_UNDO_STATE_UNDONE, IDC_UNDO_STATE_UNDO_FAILED, IDC_UNDO_DETAIL,
      IDC_UNDO_SWITCH}},
    {"DLGUNDOMAINSLT", {IDC_UNDO_RECORD_TEXT, IDC_UNDO_GAUGE}},
    {"DLGUNDOASKQUIT", {IDC_ASKQUIT_INCOMPLETE, IDC_ASKQUIT_STAY, IDC_ASKQUIT_COMPLETE}},
};

// Handles no message, so a dialog shows just what its template describes.
INT_PTR CALLBACK Silent(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class LanguageTemplates : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(LanguageTemplates, EveryModuleHasTheTemplateWithItsControls) {
    for (const char* code : {"enu", "deu"}) {
        auto module = LoadModule(code);
        ASSERT_TRUE(module) << "cv" << code << ".dll";
        // Creation fails when the template is missing, and normally also when a control's window
        // class is not registered in this process. That ends the test, whereas missing controls
        // are reported one by one with their module.
        HWND dialog = CreateDialogParamA(module.get(), GetParam().name, nullptr, Silent, 0);
        ASSERT_NE(dialog, nullptr) << GetParam().name << " in cv" << code << ".dll";
        for (int id : GetParam().controls) {
            EXPECT_NE(GetDlgItem(dialog, id), nullptr) << GetParam().name << " control " << id << ", cv" << code;
        }
        // Destroyed before the end of the pass, where `module` unloads the library the dialog came
        // from.
        DestroyWindow(dialog);
    }
}

INSTANTIATE_TEST_SUITE_P(Templates, LanguageTemplates, ::testing::ValuesIn(kTemplates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageTemplates, TheAdvancedListIsOwnerDrawnAndTheStatesAreRadioButtons) {
    auto module = LoadModule("enu");
    HWND dialog = CreateDialogParamA(module.get(), "DLGUNDOMAINADV", nullptr, Silent, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, IDC_UNDO_RECORD_LIST), GWL_STYLE) & LBS_OWNERDRAWFIXED);
    // Walks the ids from the first state to the last, so these must stay consecutive and in this
    // order in template_ids.h.
    for (int id = IDC_UNDO_STATE_PENDING; id <= IDC_UNDO_STATE_UNDO_FAILED; ++id) {
        // Button types are numbers in the low bits, not separate flags, so the style is masked and
        // then compared. BS_RADIOBUTTON, unlike the automatic kind, does not move its mark when
        // clicked; the program has to set it.
        EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK, BS_RADIOBUTTON) << id;
    }
    DestroyWindow(dialog);
}

TEST(LanguageBitmaps, TheSixGadgetBitmapsLoad) {
    for (const char* code : {"enu", "deu"}) {
        auto module = LoadModule(code);
        for (const char* name : {"BMEXITUP", "BMEXITDN", "BMHELPUP", "BMHELPDN", "BMMINZUP", "BMMINZDN"}) {
            // Declared inside the loop, so each bitmap is freed before the next is loaded and
            // before the module goes.
            win32::OwnedGdiObject bitmap(LoadBitmapA(module.get(), name));
            ASSERT_TRUE(bitmap) << name << " in cv" << code;
            BITMAP info{};
            GetObjectA(bitmap.get(), sizeof info, &info);
            // Both languages and both button states share one size, so swapping the up picture for
            // the down one does not change the area covered.
            EXPECT_EQ(info.bmWidth, 63) << name;
            EXPECT_EQ(info.bmHeight, 39) << name;
        }
    }
}

// Every numbered text the installer and the uninstaller read.
std::vector<int> InstallerTextNumbers() {
    // The ranges include both ends. A number missing here goes unchecked in both modules, so a
    // text newly read by the installer has to be added.
    std::vector<int> numbers = {4, 5, 6};
    for (int n = 19; n <= 35; ++n) numbers.push_back(n);
    for (int n : {43, 44, 46, 47, 48, 49, 57, 58, 59, 60}) numbers.push_back(n);
    for (int n = 61; n <= 82; ++n) numbers.push_back(n);
    for (int n : {85, 86, 91, 127, 131, 132, 133, 134, 135, 138, 139, 141, 142}) numbers.push_back(n);
    for (int n = 143; n <= 180; ++n) numbers.push_back(n);
    for (int n = 182; n <= 189; ++n) numbers.push_back(n);
    for (int n : {191, 193, 194, 195, 196, 197, 198, 199, 200, 201}) numbers.push_back(n);
    for (int n = 220; n <= 227; ++n) numbers.push_back(n);
    return numbers;
}

// An absent text and an empty one both come back as an empty string. The buffer takes 255
// characters and the closing zero, so a longer text is cut and only its beginning is compared.
std::string Text(HMODULE module, int number) {
    char text[256] = {};
    const int length = LoadStringA(module, static_cast<UINT>(number), text, sizeof text);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

// The conversions a text is filled in with ("%s", "%ld", ...), in order.
std::string Conversions(const std::string& text) {
    // "%s: %ld of 5" gives "%s %ld ": from each percent sign the scan passes flags, width,
    // precision and the letter l, and the next character ends the conversion.
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        std::size_t end = i + 1;
        while (end < text.size() && std::strchr("-+ #0123456789.l", text[end]) != nullptr) ++end;
        // A percent sign with no conversion letter before the end of the text adds nothing.
        if (end < text.size()) result += text.substr(i, end - i + 1) + " ";
        // Continues behind the conversion letter, so the second sign of "%%" is not taken for the
        // start of another conversion.
        i = end;
    }
    return result;
}

TEST(LanguageTexts, BothModulesHoldEveryTextWithTheSameArguments) {
    auto english = LoadModule("enu");
    auto german = LoadModule("deu");
    ASSERT_TRUE(english);
    ASSERT_TRUE(german);
    // Texts that read the same in both languages.
    const std::set<int> same = {6, 76};
    for (int number : InstallerTextNumbers()) {
        const std::string en = Text(english.get(), number), de = Text(german.get(), number);
        ASSERT_FALSE(en.empty()) << "cvenu.dll lacks text " << number;
        ASSERT_FALSE(de.empty()) << "cvdeu.dll lacks text " << number;
        // Arguments are passed by position, so a translation that swaps %s and %ld would have a
        // number read as a pointer. The order counts, not just the set.
        EXPECT_EQ(Conversions(de), Conversions(en)) << "text " << number << ": " << de;
        // The set excuses its members from differing only; they must still exist and match in
        // their conversions.
        if (same.count(number) == 0) {
            EXPECT_NE(de, en) << "text " << number << " is not translated";
        }
    }
    // Umlauts arrive in the ANSI code page.
    EXPECT_EQ(Text(german.get(), 72), "Abbruch best\xe4tigen");
}

TEST(LanguageTexts, DetailTextsAreLinesOfLabelColonValue) {
    // The uninstaller's detail pane splits every line at its first colon.
    auto english = LoadModule("enu");
    auto german = LoadModule("deu");
    for (int number : {6, 162, 165, 167, 170, 173, 176, 179, 180, 185, 187, 189, 194, 199}) {
        for (HMODULE module : {english.get(), german.get()}) {
            // A missing text comes back empty, and its one empty line has no colon, so it fails
            // here as well.
            const std::string text = Text(module, number);
            std::size_t start = 0;
            for (;;) {
                const std::size_t end = text.find("\r\n", start);
                // On the last line `end` is npos, and substr cuts the oversized count down to the
                // rest of the text. A text that ends in a line break leaves an empty last line,
                // which fails.
                const std::string line = text.substr(start, end - start);
                EXPECT_NE(line.find(':'), std::string::npos) << "text " << number << " line \"" << line << '"';
                if (end == std::string::npos) break;
                // Steps over both characters of the break: in "A: 1\r\nB: 2" it is found at 4 and
                // the next line starts at 6.
                start = end + 2;
            }
        }
    }
}

}  // namespace
}  // namespace pellam::test
