// End to end: what the user chooses in configure changes the command line
// with which pellam starts the IDE (the test IDE as java.exe).

#include "tests/settings/dialog_driver.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

namespace pellam::test {
namespace {

using namespace std::chrono_literals;

constexpr int kOpenConsole = 1000, kDirectDraw = 1001, kIncrementalGc = 1002, kMemory = 1003, kFontCheck = 1004,
              kJava = 1006;

// An installation with pellam.exe in its bin directory and no java of its
// own, and a separate Java installation holding the test IDE as java.exe.
struct Installation {
    ScratchDirectory dir;
    std::string home = dir.file("Pellam Home");
    std::string pellam = home + "\\bin\\pellam.exe";
    std::string java = dir.file("Chosen Java\\bin\\java.exe");
    std::string record = dir.file("record.txt");

    Installation() {
        std::filesystem::create_directories(home + "\\bin");
        std::filesystem::create_directories(dir.file("Chosen Java\\bin"));
        EXPECT_TRUE(CopyWholeFile(PellamExecutable(), pellam));
        EXPECT_TRUE(CopyWholeFile(BuildDirectory() + "\\fakejdk\\bin\\java.exe", java));
    }

    // Starts pellam, lets the IDE end at once, and gives the IDE's command line.
    std::string ideCommandLine() {
        DeleteFileA(record.c_str());
        ChildOptions o;
        o.argv = {pellam};
        o.env["TESTIDE_RECORD"] = record;
        o.env["TESTIDE_BEHAVIOUR"] = "exit=0";
        o.env["PATH"] = "C:\\windows\\system32;C:\\windows";
        o.unsetEnv = {"PELLAM_HOME", "PELLAM_JAVA", "PELLAM_CLASSPATH", "PELLAM_EXTENSIONS"};
        auto launcher = ChildProcess::Start(o);
        if (!launcher) return "(pellam did not start)";
        auto code = launcher->waitForExit(20s);
        if (!code) launcher->kill();
        EXPECT_EQ(code, 0);
        std::string text = ReadWholeFile(record);
        size_t at = text.find("cmdline=");
        if (at == std::string::npos) return "(no IDE started)";
        size_t end = text.find('\n', at);
        return text.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
    }
};

// Runs configure, applies `choose` to its dialog and presses OK.
template <typename Choose>
void Configure(Choose choose) {
    ConfigureRun run;
    HWND dialog = run.dialog();
    ASSERT_TRUE(dialog);
    choose(dialog);
    PressButton(dialog, IDOK);
    EXPECT_EQ(run.waitForExit(), 0);
}

TEST(ConfigureWithPellam, ChosenSettingsChangeTheIdesCommandLine) {
    RegistryFixture registry;
    Installation install;
    registry.addJava("Software\\JavaSoft\\Java Runtime Environment", "1.4.2",
                     install.java.substr(0, install.java.rfind("\\bin\\")));
    const std::string label = "Sun JRE 1.4.2 (" + install.java + ")";

    Configure([&](HWND dialog) {
        SetControlText(dialog, kMemory, "0384");
        SetChecked(dialog, kDirectDraw, true);
        SetChecked(dialog, kIncrementalGc, true);
        SetChecked(dialog, kFontCheck, true);
        ASSERT_EQ(ComboItems(dialog, kJava), (std::vector<std::string>{"[Default]", label}));
        SelectComboItem(dialog, kJava, 1);
    });
    const std::string chosen = install.ideCommandLine();
    EXPECT_EQ(chosen.find("\"" + install.java + "\" -classpath \"..\\flgl;.\" -Xmx384m -Dsun.java2d.noddraw -Xincgc "
                          "Vantor -i -j \"" + install.java.substr(0, install.java.rfind('\\')) + "\""),
              0u)
        << chosen;
    EXPECT_EQ(chosen.substr(chosen.size() - 15), " -no_font_check") << chosen;

    // Reopened, the dialog shows the same choices; clearing them takes the
    // options off the next start while the Java choice stays.
    Configure([&](HWND dialog) {
        EXPECT_EQ(ControlText(dialog, kMemory), "384");
        EXPECT_TRUE(IsChecked(dialog, kDirectDraw));
        EXPECT_TRUE(IsChecked(dialog, kIncrementalGc));
        EXPECT_TRUE(IsChecked(dialog, kFontCheck));
        EXPECT_FALSE(IsChecked(dialog, kOpenConsole));
        EXPECT_EQ(ControlText(dialog, kJava), label);
        SetControlText(dialog, kMemory, "");
        SetChecked(dialog, kDirectDraw, false);
        SetChecked(dialog, kFontCheck, false);
    });
    const std::string cleared = install.ideCommandLine();
    EXPECT_EQ(cleared.find("\"" + install.java + "\" -classpath \"..\\flgl;.\" -Xincgc Vantor -i "), 0u) << cleared;
    EXPECT_EQ(cleared.find("-no_font_check"), std::string::npos) << cleared;
    EXPECT_EQ(cleared.find("-Xmx"), std::string::npos) << cleared;

    // A file picked with Browse (its label typed here as Browse forms it).
    std::string other = install.dir.file("Other Java\\bin\\java.exe");
    std::filesystem::create_directories(install.dir.file("Other Java\\bin"));
    ASSERT_TRUE(CopyWholeFile(install.java, other));
    Configure([&](HWND dialog) { SetControlText(dialog, kJava, "NAME_ME (" + other + ")"); });
    const std::string browsed = install.ideCommandLine();
    EXPECT_EQ(browsed.find("\"" + other + "\" -classpath"), 0u) << browsed;

    // Back to "[Default]": the launcher searches on its own and takes the
    // installation's jdk directory.
    std::string own = install.home + "\\jdk\\bin\\java.exe";
    std::filesystem::create_directories(install.home + "\\jdk\\bin");
    ASSERT_TRUE(CopyWholeFile(install.java, own));
    Configure([&](HWND dialog) { SelectComboItem(dialog, kJava, 0); });
    EXPECT_EQ(registry.userValue("Java"), "[Default]");
    const std::string byDefault = install.ideCommandLine();
    EXPECT_EQ(byDefault.find("\"" + own + "\" -classpath"), 0u) << byDefault;
}

}  // namespace
}  // namespace pellam::test
