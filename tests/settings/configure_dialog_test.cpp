// configure under Wine, driven from this process: registry fixtures written
// here, the dialog read and operated through window messages.

#include "tests/settings/dialog_driver.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace pellam::test {
namespace {

using namespace std::chrono_literals;

// These ids must agree with the dialog template. The resource test below checks the same numbers,
// so a renumbered control fails there as well as in the tests that address it by constant.
constexpr int kOpenConsole = 1000, kDirectDraw = 1001, kIncrementalGc = 1002, kMemory = 1003, kFontCheck = 1004,
              kJava = 1006, kBrowse = 3;

// Parent keys for addJava. The list test shows the label each leads to: kJdk gives "Sun J2SDK",
// kJre "Sun JRE" and kIbmJre "IBM JRE".
const char kJdk[] = "Software\\JavaSoft\\Java Development Kit";
const char kJre[] = "Software\\JavaSoft\\Java Runtime Environment";
const char kIbmSdk[] = "Software\\IBM\\Java Development Kit";
const char kIbmJre[] = "Software\\IBM\\Java Runtime Environment";

// A fake Java installation: <root>\bin\java.exe.
std::string MakeJavaHome(const ScratchDirectory& dir, const std::string& name) {
    // CreateDirectoryA makes one level at a time, so the home must exist before its bin. For the
    // same reason a nested name such as "j2sdk1.4.2\\jre" works only after "j2sdk1.4.2" has been
    // made.
    std::string home = dir.file(name);
    CreateDirectoryA(home.c_str(), nullptr);
    CreateDirectoryA((home + "\\bin").c_str(), nullptr);
    // Two bytes will do, because the tests depend on the file being there and not on running it.
    WriteWholeFile(home + "\\bin\\java.exe", "MZ");
    return home;
}

// Presses OK on the message box that must come next and gives its text.
std::string AcknowledgeMessage(ConfigureRun& run) {
    HWND box = run.messageBox();
    // A missing box gives a text instead of stopping the test, so the caller's comparison fails
    // with a readable value.
    if (!box) return "(no message box)";
    std::string text = MessageBoxText(box);
    PressButton(box, IDOK);
    // Waiting for the box to vanish keeps a later messageBox() or button press from meeting the
    // one just answered.
    EXPECT_TRUE(WindowGone(box, 5s));
    return text;
}

// ----------------------------------------------------------- the resource

std::wstring ReadResourceString(const WORD*& p) {
    // Reads one variable-length field of a dialog template and leaves p on the word after it. The
    // field is either 0xFFFF and an ordinal, given back as text such as "#128", or characters up
    // to a zero word.
    std::wstring s;
    if (*p == 0xFFFF) {
        s = L"#" + std::to_wstring(p[1]);
        p += 2;
        return s;
    }
    while (*p) s.push_back(static_cast<wchar_t>(*p++));
    // Steps over the terminator. An absent menu or class is a lone zero word, so it comes back as
    // an empty string and still moves p by one.
    ++p;
    return s;
}

// Walks the template in memory order. Each read moves p, so the checks can't be reordered or
// dropped without losing the place of everything after them.
TEST(ConfigureResource, DialogTemplateHasEveryControlOfTheTable) {
    // Loading as a data file maps the executable for its resources without running any of its
    // code.
    HMODULE module = LoadLibraryExA(ConfigureExecutable().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module);
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    ASSERT_TRUE(info);
    const auto* base = static_cast<const BYTE*>(LockResource(LoadResource(module, info)));
    ASSERT_TRUE(base);
    const auto* tmpl = reinterpret_cast<const DLGTEMPLATE*>(base);
    EXPECT_EQ(tmpl->style, 0x80C800C0u);
    EXPECT_EQ(tmpl->x, 0);
    EXPECT_EQ(tmpl->y, 0);
    EXPECT_EQ(tmpl->cx, 236);
    EXPECT_EQ(tmpl->cy, 175);
    // Fatal on purpose: the loop below takes one item per table row, and with fewer than 13 items
    // it would read past the end of the template.
    ASSERT_EQ(tmpl->cdit, 13);
    const WORD* p = reinterpret_cast<const WORD*>(tmpl + 1);
    EXPECT_EQ(ReadResourceString(p), L"");  // menu
    EXPECT_EQ(ReadResourceString(p), L"");  // class
    EXPECT_EQ(ReadResourceString(p), L"Pellam JVM Settings");
    // A template that names its font stores the point size and then the face name after the title.
    EXPECT_EQ(*p++, 8);
    EXPECT_EQ(ReadResourceString(p), L"MS Sans Serif");

    enum Kind { DefPush, Push, Check, Static, Edit, Combo, Group };
    // One row per item, in template order, with positions in dialog units. Rows with 0xFFFF are
    // the labels and the group frame, which have no id of their own. The template's id is an
    // unsigned word, so -1 here would not compare equal.
    struct Control {
        int id;
        Kind kind;
        const wchar_t* text;
        short x, y, cx, cy;
    } table[] = {
        {1, DefPush, L"OK", 10, 155, 50, 15},
        {2, Push, L"Cancel", 175, 155, 50, 15},
        {1000, Check, L"Open a console", 10, 30, 215, 10},
        {1001, Check, L"Disable DirectDraw (fixes graphics problems on some systems)", 10, 45, 215, 10},
        {1002, Check, L"Use incremental garbage collection", 10, 60, 215, 10},
        {0xFFFF, Static, L"Maximum memory use in megabytes (64 minimum).\nLeave blank for default.", 10, 95, 160, 20},
        {1003, Edit, L"", 170, 99, 55, 12},
        {1004, Check, L"Skip font check (needed if your system takes a long time to load fonts)", 10, 75, 220, 10},
        {0xFFFF, Static,
         L"If you are running Pellam, you must shut down and restart for these changes to take effect.", 10, 5, 220,
         20},
        {0xFFFF, Static, L"Java executable (for running Pellam):", 10, 120, 145, 10},
        {1006, Combo, L"", 10, 130, 160, 100},
        {3, Push, L"Browse", 175, 125, 50, 15},
        {0xFFFF, Group, L"", 5, 115, 225, 30},
    };
    for (const Control& c : table) {
        // Each item header starts on a four-byte boundary, while the strings before it can end on
        // a two-byte one. An address ending in 6 becomes 9 and is masked down to 8; one ending in
        // 8 stays.
        p = reinterpret_cast<const WORD*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t(3));
        const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(item->id, c.id);
        EXPECT_EQ(item->x, c.x);
        EXPECT_EQ(item->y, c.y);
        EXPECT_EQ(item->cx, c.cx);
        EXPECT_EQ(item->cy, c.cy);
        const DWORD style = item->style;
        EXPECT_TRUE(style & WS_CHILD);
        EXPECT_TRUE(style & WS_VISIBLE);
        p = reinterpret_cast<const WORD*>(item + 1);
        std::wstring cls = ReadResourceString(p);
        std::wstring text = ReadResourceString(p);
        // One word for the byte count plus the counted bytes rounded up to whole words: a count of
        // 0 moves p by 1, a count of 3 by 3.
        p += 1 + (*p + 1) / 2;  // creation data
        EXPECT_EQ(text, c.text);
        // The predefined window classes appear as ordinals. Push buttons, check boxes and the
        // group frame share the button class #128, so the low four style bits must tell them
        // apart.
        switch (c.kind) {
        case DefPush: EXPECT_EQ(cls, L"#128"); EXPECT_EQ(style & 0xF, DWORD(BS_DEFPUSHBUTTON)); break;
        case Push: EXPECT_EQ(cls, L"#128"); EXPECT_EQ(style & 0xF, DWORD(BS_PUSHBUTTON)); break;
        case Check: EXPECT_EQ(cls, L"#128"); EXPECT_EQ(style & 0xF, DWORD(BS_AUTOCHECKBOX)); break;
        case Group: EXPECT_EQ(cls, L"#128"); EXPECT_EQ(style & 0xF, DWORD(BS_GROUPBOX)); break;
        case Static: EXPECT_EQ(cls, L"#130"); EXPECT_EQ(style & 0x1F, DWORD(SS_LEFT)); break;
        case Edit:
            EXPECT_EQ(cls, L"#129");
            EXPECT_TRUE(style & WS_BORDER);
            EXPECT_TRUE(style & ES_AUTOHSCROLL);
            break;
        case Combo:
            EXPECT_EQ(cls, L"#133");
            EXPECT_EQ(style & 3, DWORD(CBS_DROPDOWN));
            EXPECT_TRUE(style & CBS_AUTOHSCROLL);
            EXPECT_TRUE(style & WS_VSCROLL);
            // A sorting combo box would reorder the Java entries, and the list test relies on
            // their order and on "[Default]" at index 0.
            EXPECT_FALSE(style & CBS_SORT);
            break;
        }
    }
    FreeLibrary(module);
}

// ------------------------------------------------------- stored settings

TEST(ConfigureDialog, StoredArgumentsShowAndOkWritesThemBackUnchanged) {
    RegistryFixture registry;
    // Every stored option has a space in front, the first one included. The final comparison is
    // exact, so losing that space fails the test.
    registry.setUserValue("Arguments", " -J-Xmx256m /c /nofontcheck");
    ConfigureRun run;
    HWND dialog = run.dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(ControlText(dialog, kMemory), "256");
    EXPECT_TRUE(IsChecked(dialog, kOpenConsole));
    EXPECT_TRUE(IsChecked(dialog, kFontCheck));
    EXPECT_FALSE(IsChecked(dialog, kDirectDraw));
    EXPECT_FALSE(IsChecked(dialog, kIncrementalGc));
    EXPECT_EQ(ControlText(dialog, kJava), "[Default]");
    PressButton(dialog, IDOK);
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_EQ(registry.userValue("Arguments"), " -J-Xmx256m /c /nofontcheck");
    // The fixture stored no Java value, yet OK writes one: both values are saved, whether or not
    // the user touched them.
    EXPECT_EQ(registry.userValue("Java"), "[Default]");
}

TEST(ConfigureDialog, EveryChoiceLandsInItsItemInTheFixedOrder) {
    RegistryFixture registry;
    // Out of order on purpose, with a tab, a double space and an option the dialog has no control
    // for.
    registry.setUserValue("Arguments", " -J-Xincgc -J-Xmx512m\t/c  -J-Dsun.java2d.noddraw -Xfoo");
    ConfigureRun run;
    HWND dialog = run.dialog();
    ASSERT_TRUE(dialog);
    // The tab keeps "-J-Xmx512m\t/c" one piece: its number counts, /c does not.
    EXPECT_EQ(ControlText(dialog, kMemory), "512");
    EXPECT_FALSE(IsChecked(dialog, kOpenConsole));
    EXPECT_TRUE(IsChecked(dialog, kDirectDraw));
    EXPECT_TRUE(IsChecked(dialog, kIncrementalGc));
    SetChecked(dialog, kOpenConsole, true);
    SetChecked(dialog, kFontCheck, true);
    PressButton(dialog, IDOK);
    EXPECT_EQ(run.waitForExit(), 0);
    // The value is rebuilt from the controls, not edited in place: memory, DirectDraw, console,
    // incremental collection, font check. The stray spacing and -Xfoo are therefore gone, and /c
    // is there because its box was ticked above.
    EXPECT_EQ(registry.userValue("Arguments"),
              " -J-Xmx512m -J-Dsun.java2d.noddraw /c -J-Xincgc /nofontcheck");
}

TEST(ConfigureDialog, WithoutAStoredKeyShowsDefaultsAndCreatesTheKeyOnOk) {
    RegistryFixture registry;
    ConfigureRun run;
    HWND dialog = run.dialog();
    ASSERT_TRUE(dialog);
    for (int id : {kOpenConsole, kDirectDraw, kIncrementalGc, kFontCheck}) EXPECT_FALSE(IsChecked(dialog, id)) << id;
    EXPECT_EQ(ControlText(dialog, kMemory), "");
    EXPECT_EQ(ComboItems(dialog, kJava), std::vector<std::string>{"[Default]"});
    EXPECT_EQ(ComboSelection(dialog, kJava), 0);
    PressButton(dialog, IDOK);
    EXPECT_EQ(run.waitForExit(), 0);
    // With nothing chosen an empty value is still written. That differs from a value that is
    // absent, which other tests check with EXPECT_FALSE.
    EXPECT_EQ(registry.userValue("Arguments"), "");
    EXPECT_EQ(registry.userValue("Java"), "[Default]");
}

TEST(ConfigureDialog, MemoryFieldRules) {
    // "0128" is read as decimal and written back as 128, without its zero. 64 and 63 sit on either
    // side of the minimum, and an empty field leaves the option out. Rejected rows need no stored
    // text, as that branch doesn't look at it.
    struct Case {
        const char* text;
        const char* message;  // null: accepted
        const char* stored;
    } cases[] = {
        {"0128", nullptr, " -J-Xmx128m"},
        {"", nullptr, ""},
        {"64", nullptr, " -J-Xmx64m"},
        {"abc", "Maximum memory use is not a number.", nullptr},
        {"63", "Maximum memory use is too small (64 is the minimum).", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new fixture and a new process for each case, so a value written by one row can't
        // satisfy the next.
        RegistryFixture registry;
        ConfigureRun run;
        HWND dialog = run.dialog();
        ASSERT_TRUE(dialog);
        SetControlText(dialog, kMemory, c.text);
        PressButton(dialog, IDOK);
        if (c.message) {
            EXPECT_EQ(AcknowledgeMessage(run), c.message);
            // The dialog stays and nothing was written.
            EXPECT_TRUE(IsWindowVisible(dialog));
            EXPECT_FALSE(registry.userValue("Arguments"));
            // Fixing the field lets OK through.
            SetControlText(dialog, kMemory, "100");
            // The same process takes the second OK, which shows that a rejected value leaves the
            // dialog usable.
            PressButton(dialog, IDOK);
            EXPECT_EQ(run.waitForExit(), 0);
            EXPECT_EQ(registry.userValue("Arguments"), " -J-Xmx100m");
        } else {
            EXPECT_EQ(run.waitForExit(), 0);
            EXPECT_EQ(registry.userValue("Arguments"), c.stored);
        }
    }
}

TEST(ConfigureDialog, CancelAndCloseWriteNothing) {
    struct Case {
        const char* how;
    } cases[] = {{"cancel"}, {"close"}, {"escape"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        RegistryFixture registry;
        registry.setUserValue("Arguments", " /c");
        // With this argument a successful OK would raise the restart notice. These runs must end
        // with no message box to answer.
        ConfigureRun run({"-from_pellam"});
        HWND dialog = run.dialog();
        ASSERT_TRUE(dialog);
        // Real changes are made first; otherwise a dialog that saved on Cancel could write back
        // the same " /c" and go unnoticed.
        SetChecked(dialog, kIncrementalGc, true);
        SetControlText(dialog, kMemory, "300");
        // Made a std::string so that == compares the text and not pointers to literals.
        std::string how = c.how;
        if (how == "cancel") PressButton(dialog, IDCANCEL);
        else if (how == "close") PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        else PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(run.waitForExit(), 0);
        EXPECT_EQ(registry.userValue("Arguments"), " /c");
        EXPECT_FALSE(registry.userValue("Java"));
    }
}

TEST(ConfigureDialog, RestartNoticeOnlyWhenStartedByTheIde) {
    // The argument must match exactly, case included, after one '-' or '/', and it may follow
    // other arguments. A bare word, a double dash or a trailing character does not count.
    struct Case {
        std::vector<std::string> arguments;
        bool notice;
    } cases[] = {
        {{"-from_pellam"}, true},
        {{"/from_pellam"}, true},
        {{"x.java", "-l", "/from_pellam"}, true},
        {{}, false},
        {{"from_pellam"}, false},
        {{"-From_pellam"}, false},
        {{"--from_pellam"}, false},
        {{"-from_pellam2"}, false},
    };
    for (const Case& c : cases) {
        // The last argument names the case, because the three-argument row has its flag at the
        // end.
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.back());
        RegistryFixture registry;
        ConfigureRun run(c.arguments);
        HWND dialog = run.dialog();
        ASSERT_TRUE(dialog);
        PressButton(dialog, IDOK);
        if (c.notice) {
            EXPECT_EQ(AcknowledgeMessage(run), "You must restart Pellam for changes to take effect.");
            // Written before the notice shows.
        } else {
            // Absence can only be shown by waiting, so each case without a notice spends up to 300
            // ms here.
            EXPECT_FALSE(run.messageBox(300ms));
        }
        EXPECT_EQ(run.waitForExit(), 0);
        EXPECT_EQ(registry.userValue("Java"), "[Default]");
    }
}

TEST(ConfigureDialog, AKeyThatCannotBeCreatedWritesNothingAndSaysNothing) {
    RegistryFixture registry;
    // A volatile parent refuses a non-volatile child key.
    HKEY parent = nullptr;
    // If the key already existed, this call would open it and ignore the volatile option, so the
    // key must be absent at this point for the refusal to happen.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VANTOR", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &parent, nullptr),
              ERROR_SUCCESS);
    // Closing the handle doesn't remove a volatile key; it stays until its hive is unloaded, so it
    // is still there when the dialog tries to create the child.
    RegCloseKey(parent);
    ConfigureRun run({"-from_pellam"});
    HWND dialog = run.dialog();
    ASSERT_TRUE(dialog);
    SetChecked(dialog, kOpenConsole, true);
    PressButton(dialog, IDOK);
    // Only the restart notice: no registry failure message.
    EXPECT_EQ(AcknowledgeMessage(run), "You must restart Pellam for changes to take effect.");
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_FALSE(registry.userValue("Arguments"));
}

// ------------------------------------------------------------ Java list

TEST(ConfigureDialog, JavaListFromTheFourVendorKeys) {
    RegistryFixture registry;
    ScratchDirectory dir;
    std::string jdk = MakeJavaHome(dir, "j2sdk1.4.2");
    std::string jre = MakeJavaHome(dir, "j2sdk1.4.2\\jre");
    std::string old118 = MakeJavaHome(dir, "jdk1.1.8");
    std::string old122 = MakeJavaHome(dir, "jdk1.2.2");
    std::string ibm = MakeJavaHome(dir, "ibm13");
    std::string sun15 = MakeJavaHome(dir, "jdk1.5.0");
    registry.addJava(kJdk, "1.4", jdk);
    registry.addJava(kJdk, "1.4.2", jdk);  // the same java.exe: one entry, the longer label
    // This one and the two 1.2.2 entries have a java.exe but are missing from the expected list:
    // they are left out for their version. The lowest version listed is 1.3.
    registry.addJava(kJdk, "1.1.8", old118);
    registry.addJava(kJdk, "1.2.2", old122);
    registry.addJava(kJdk, "1.5.0", sun15);
    registry.addJava(kJdk, "1.3", dir.file("missing"));  // no java.exe there
    registry.addJava(kJdk, "1.6", "");                   // no JavaHome
    registry.addJava(kJre, "1.4.2", jre);                 // beside the JDK: a second entry
    registry.addJava(kIbmJre, "1.3", ibm);
    registry.addJava(kIbmSdk, "1.2.2", old122);

    ConfigureRun run;
    HWND dialog = run.dialog();
    ASSERT_TRUE(dialog);
    // Ten registrations come down to four entries after "[Default]": two share one file, three are
    // too old, one has no file and one no home. Entries are grouped by vendor key, and "IBM
    // JRE1.3" has no space before the version.
    const std::vector<std::string> expected = {
        "[Default]",
        "Sun J2SDK 1.4.2 (" + jdk + "\\bin\\java.exe)",
        "Sun J2SDK 1.5.0 (" + sun15 + "\\bin\\java.exe)",
        "Sun JRE 1.4.2 (" + jre + "\\bin\\java.exe)",
        "IBM JRE1.3 (" + ibm + "\\bin\\java.exe)",
    };
    EXPECT_EQ(ComboItems(dialog, kJava), expected);
    EXPECT_EQ(ComboSelection(dialog, kJava), 0);
    EXPECT_EQ(ControlText(dialog, kJava), "[Default]");

    // Index 3 counts "[Default]" as 0, so it is the Sun JRE, the same position as in expected.
    SelectComboItem(dialog, kJava, 3);
    PressButton(dialog, IDOK);
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_EQ(registry.userValue("Java"), expected[3]);
}

TEST(ConfigureDialog, StoredJavaShowsOnlyWhenItsPathExists) {
    // Declared outside the loop because the paths in the table must stay valid through every case.
    ScratchDirectory dir;
    std::string java = MakeJavaHome(dir, "picked") + "\\bin\\java.exe";
    // The label before the parenthesis is free text, but a value starting with '[' falls back to
    // "[Default]" even though its file exists.
    struct Case {
        std::string stored;
        std::string shown;
    } cases[] = {
        {"NAME_ME (" + java + ")", "NAME_ME (" + java + ")"},
        {"my own words (" + java + ")", "my own words (" + java + ")"},
        {"NAME_ME (" + dir.file("gone\\java.exe") + ")", "[Default]"},
        {"[Default]", "[Default]"},
        {"[x] (" + java + ")", "[Default]"},  // the launcher would not use it either
        {"no path at all", "[Default]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        RegistryFixture registry;
        registry.setUserValue("Java", c.stored);
        ConfigureRun run;
        HWND dialog = run.dialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(ControlText(dialog, kJava), c.shown);
        PressButton(dialog, IDOK);
        EXPECT_EQ(run.waitForExit(), 0);
        // OK saves what is shown, so a stored value whose file has gone is replaced by "[Default]"
        // and not kept.
        EXPECT_EQ(registry.userValue("Java"), c.shown);
    }
}

TEST(ConfigureDialog, TypedJavaTextIsStoredUnchanged) {
    // Typed text isn't checked for a path or an existing file, unlike a stored value on opening.
    // Empty text is saved as empty and not turned into "[Default]".
    for (const std::string typed : {"whatever I like", "Sun JRE 9 (C:\\nowhere\\java.exe)", ""}) {
        RegistryFixture registry;
        ConfigureRun run;
        HWND dialog = run.dialog();
        ASSERT_TRUE(dialog);
        SetControlText(dialog, kJava, typed);
        PressButton(dialog, IDOK);
        EXPECT_EQ(run.waitForExit(), 0);
        EXPECT_EQ(registry.userValue("Java"), typed);
    }
}

// ---------------------------------------------------------------- Browse

// Picks `path` in the file-open dialog that Browse opens.
void PickInFileDialog(ConfigureRun& run, HWND dialog, const std::string& path) {
    // PressButton has to return while the picker is still open, since the next steps operate that
    // picker from here.
    PressButton(dialog, kBrowse);
    HWND picker = WaitForDialog(run.pid(), "Select Java Executable", 10s);
    // A fatal assertion leaves only this helper, which must return void for it. The calling test
    // carries on and will probably report further failures.
    ASSERT_TRUE(picker);
    // The file types offered (the "Files of type" combo box).
    EXPECT_EQ(ComboItems(picker, 0x470), (std::vector<std::string>{"Executable Files (*.exe)", "All Files (*.*)"}));
    // The file name field: a combo box with an edit field in the explorer
    // style, a plain edit field in the older one.
    HWND name = GetDlgItem(picker, 0x47C);
    if (!name) name = GetDlgItem(picker, 0x480);
    ASSERT_TRUE(name);
    // The text field belongs to another process. The system copies the string across for
    // WM_SETTEXT, so a pointer into this process works.
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PressButton(picker, IDOK);
    // The picker closes for a missing file too; the refusal comes afterwards, in a message box
    // that BrowseRefusesAFileThatDoesNotExist answers.
    EXPECT_TRUE(WindowGone(picker, 10s));
}

TEST(ConfigureDialog, BrowseNamesThePickedFile) {
    RegistryFixture registry;
    ScratchDirectory dir;
    std::string java = MakeJavaHome(dir, "browsed") + "\\bin\\java.exe";
    ConfigureRun run;
    HWND dialog = run.dialog();
    ASSERT_TRUE(dialog);
    PickInFileDialog(run, dialog, java);
    // Browse builds the value itself: a fixed label, then the full path in parentheses, the shape
    // StoredJavaShowsOnlyWhenItsPathExists reads back.
    EXPECT_EQ(ControlText(dialog, kJava), "NAME_ME (" + java + ")");
    PressButton(dialog, IDOK);
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_EQ(registry.userValue("Java"), "NAME_ME (" + java + ")");
}

TEST(ConfigureDialog, BrowseNamesAPathWithParenthesesByItsShortForm) {
    // The launcher takes the text after the value's last "(": a path like
    // "Program Files (x86)\..." must not be stored as it is.
    RegistryFixture registry;
    ScratchDirectory dir;
    std::string java = MakeJavaHome(dir, "Java (x86)") + "\\bin\\java.exe";
    ConfigureRun run;
    HWND dialog = run.dialog();
    ASSERT_TRUE(dialog);
    PickInFileDialog(run, dialog, java);
    const std::string shown = ControlText(dialog, kJava);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It is fatal because the next line cuts by fixed lengths.
    ASSERT_EQ(shown.rfind("NAME_ME (", 0), 0u) << shown;
    // The prefix is 9 characters and the closing parenthesis 1. For "NAME_ME (C:\J\java.exe)", 23
    // characters long, this takes 13 from position 9: "C:\J\java.exe".
    const std::string named = shown.substr(9, shown.size() - 10);
    EXPECT_EQ(named.find('('), std::string::npos) << shown;
    char longForm[MAX_PATH] = {};
    // Expanding the short path shows that it still leads to the picked file. The original path is
    // expanded as well, since the scratch directory may itself contain short names, and case is
    // ignored as Windows paths do.
    ASSERT_NE(GetLongPathNameA(named.c_str(), longForm, MAX_PATH), 0u) << named;
    char expected[MAX_PATH] = {};
    GetLongPathNameA(java.c_str(), expected, MAX_PATH);
    EXPECT_STRCASEEQ(longForm, expected);
    PressButton(dialog, IDCANCEL);
    EXPECT_EQ(run.waitForExit(), 0);
}

TEST(ConfigureDialog, BrowseRefusesAFileThatDoesNotExist) {
    RegistryFixture registry;
    ScratchDirectory dir;
    std::string missing = dir.file("nothing.exe");
    ConfigureRun run;
    HWND dialog = run.dialog();
    ASSERT_TRUE(dialog);
    // Text that differs from the default makes it visible that a refused pick leaves the field
    // alone.
    SetControlText(dialog, kJava, "kept text");
    PickInFileDialog(run, dialog, missing);
    EXPECT_EQ(AcknowledgeMessage(run), "File \"" + missing + "\" does not exist.");
    EXPECT_EQ(ControlText(dialog, kJava), "kept text");
    PressButton(dialog, IDCANCEL);
    EXPECT_EQ(run.waitForExit(), 0);
}

}  // namespace
}  // namespace pellam::test
