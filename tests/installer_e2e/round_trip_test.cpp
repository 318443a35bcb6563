// Pellam's real distribution installed with setup.exe and uninstalled by
// the uninstaller it leaves, both answered through their dialogs as a user
// answers them, under Wine. The machine is taken before the installation
// and after the uninstallation; what differs is the test's finding.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <shlobj.h>

#include "tests/installer_e2e/machine_road.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tests/support/window_driver.h"

namespace pellam::test {
namespace {

using namespace std::chrono_literals;

constexpr char kTarget[] = "C:\\PellamE2E";
constexpr char kGroup[] = "Pellam E2E";

// The uninstaller's dialogs use the ids of its templates.
constexpr int kUndoStart = 1, kUndoQuit = 2;
constexpr int kAskQuitIncomplete = 1;
constexpr int kPromptEntry = 102, kPromptGroups = 601;  // the group prompt's entry lists the groups

// The machine before a test, and the changes that its end may show.
class RoundTrip : public MachineTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(PathExists(kTarget)) << "left from an earlier run: remove " << kTarget;
        MachineTest::SetUp();
    }

    // setup.exe from the disks, answered: the welcome page, the destination,
    // the program group, the completion message. Its exit status.
    std::optional<DWORD> install(const std::string& target = kTarget, const std::string& group = kGroup) {
        const auto started = Clock::now();
        WindowDriver driver("\"" + DisksDirectory() + "\\setup.exe\"", DisksDirectory());
        if (!driver.started()) return std::nullopt;
        if (HWND welcome = Expect(driver, Titled("Welcome"), "welcome page")) {
            EXPECT_NE(WindowDriver::texts(welcome).find("This program will install Pellam."), std::string::npos)
                << WindowDriver::texts(welcome);
            EXPECT_TRUE(WindowDriver::press(welcome, "&Continue")) << WindowDriver::texts(welcome);
            WindowDriver::gone(welcome, 10s);
        }
        if (HWND destination = Expect(driver, Titled("Destination Directory", kPromptEntry), "destination prompt")) {
            EXPECT_EQ(ControlText(destination, kPromptEntry), "C:\\Program Files\\Pellam") << "the script's default";
            WindowDriver::setText(destination, kPromptEntry, target);
            WindowDriver::press(destination, IDOK);
            WindowDriver::gone(destination, 10s);
        }
        if (HWND prompt = Expect(driver, Titled("Program Group", kPromptGroups), "group prompt")) {
            WindowDriver::setText(prompt, kPromptGroups, group);
            WindowDriver::press(prompt, IDOK);
            WindowDriver::gone(prompt, 10s);
        }
        if (HWND done = Expect(driver, Titled("Installation Completed"), "completion message", 60s)) {
            EXPECT_NE(WindowDriver::texts(done).find("Pellam has been installed successfully"), std::string::npos)
                << WindowDriver::texts(done);
            // Making the group opened no folder window over the installer's dialogs.
            EXPECT_EQ(FindWindowA(nullptr, group.c_str()), nullptr) << "a window titled " << group;
            WindowDriver::press(done, kFirstButton);
        }
        const auto status = driver.exitCode(60s);
        if (status != 0u)
            ADD_FAILURE() << "setup.exe ended with " << (status ? static_cast<long long>(*status) : -1LL)
                          << "; the road shows:\n" << driver.describe();
        std::printf("installed in %s\n", Since(started).c_str());
        return status;
    }

    enum class Stop { Never, Halfway };

    // The uninstaller in `directory`, started as a user starts it, answered
    // in its simple dialog. With `Stop::Halfway` the pass is stopped after a
    // few records and the uninstallation left incomplete.
    void uninstall(const std::string& directory, bool lastOfDirectory, Stop stop = Stop::Never) {
        const auto started = Clock::now();
        WindowDriver driver("\"" + directory + "\\cvmain.exe\"");
        ASSERT_TRUE(driver.started()) << "cannot start " << directory << "\\cvmain.exe";
        HWND dialog = Expect(driver, Titled("Uninstall Pellam", kUndoStart), "uninstall dialog");
        ASSERT_NE(dialog, nullptr);
        WindowDriver::press(dialog, kUndoStart);
        HWND confirm = Expect(driver, Titled("Confirm Uninstall"), "confirmation");
        ASSERT_NE(confirm, nullptr);
        EXPECT_NE(WindowDriver::texts(confirm).find("Do you want to uninstall Pellam?"), std::string::npos)
            << WindowDriver::texts(confirm);
        WindowDriver::press(confirm, kFirstButton);
        ASSERT_TRUE(WaitUntil([&] { return ControlText(dialog, kUndoStart) == "&Stop"; }, 10s)) << "the pass began";
        if (stop == Stop::Halfway) {
            SleepMilliseconds(800);
            WindowDriver::press(dialog, kUndoStart);
            ASSERT_TRUE(WaitUntil([&] { return ControlText(dialog, kUndoStart) == "&Continue"; }, 10s))
                << "stopped; the dialog shows:\n" << driver.describe();
            WindowDriver::press(dialog, kUndoQuit);
            if (HWND ask = Expect(driver, Titled("Quit Uninstall"), "quit question"))
                WindowDriver::press(ask, kAskQuitIncomplete);
        } else {
            // The pass's end ends the dialog, with a word: the product gone, or
            // this installation gone and where the earlier one remains.
            HWND finished = Expect(driver, Titled("Uninstall Completed"), "finish message", 60s);
            ASSERT_NE(finished, nullptr);
            const std::string expected =
                lastOfDirectory ? std::string("Pellam has been uninstalled.")
                                : "The latest installation of Pellam has been uninstalled.\nAn earlier one remains in " +
                                      directory + ".\nTo remove it, start " + directory + "\\cvmain.exe.";
            EXPECT_NE(WindowDriver::texts(finished).find(expected), std::string::npos) << WindowDriver::texts(finished);
            WindowDriver::press(finished, kFirstButton);
        }
        // Everything of the road has ended, and the program is where it
        // belongs: gone after the last uninstallation, else in its directory.
        const bool programGone = lastOfDirectory && stop == Stop::Never;
        EXPECT_TRUE(WaitUntil(
            [&] {
                return driver.allEnded() && !PathExists("C:\\cvmain.exe") &&
                       PathExists(directory + "\\cvmain.exe") != programGone;
            },
            30s))
            << "the uninstaller's road did not end; showing:\n"
            << driver.describe();
        std::printf("uninstalled (%s) in %s\n", stop == Stop::Never ? "through" : "stopped", Since(started).c_str());
    }
};

// The installed launcher with the test IDE as its Java (the product brings
// none): it finds the IDE's jar in the installation and starts it there.
void StartInstalledLauncher(const std::string& target) {
    ScratchDirectory scratch;
    const std::string record = scratch.file("ide-record.txt");
    ChildOptions options;
    options.argv = {target + "\\bin\\pellam.exe"};
    options.env["PELLAM_JAVA"] = BuildDirectory() + "\\fakejdk\\bin\\java.exe";
    options.env["TESTIDE_RECORD"] = record;
    options.env["PATH"] = "C:\\windows\\system32;C:\\windows";
    options.unsetEnv = {"PELLAM_HOME", "PELLAM_CLASSPATH", "PELLAM_EXTENSIONS", "TESTIDE_BEHAVIOUR"};
    auto launcher = ChildProcess::Start(options);
    ASSERT_TRUE(launcher);
    HWND monitor = nullptr;
    WaitUntil([&] {
        monitor = FindWindowA("PellamClass", nullptr);
        return monitor != nullptr;
    }, 20s);
    ASSERT_NE(monitor, nullptr) << "no monitor window";
    ASSERT_TRUE(WaitForFileContaining(record, "cwd=", 20s)) << ReadWholeFile(record);
    const std::string ide = ReadWholeFile(record);
    EXPECT_NE(ide.find("cwd=" + target + "\n"), std::string::npos) << ide;
    EXPECT_NE(ide.find("-classpath \"pellam.jar\""), std::string::npos) << "the installed jar\n" << ide;
    constexpr int kShutdownButton = 9997;
    PostMessageA(monitor, WM_COMMAND, MAKEWPARAM(kShutdownButton, BN_CLICKED), 0);
    EXPECT_EQ(launcher->waitForExit(20s), 0);
    EXPECT_TRUE(WaitForFileContaining(record, "request exit", 5s)) << ReadWholeFile(record);
}

// The launcher's font, taken out again so that the next test begins
// without it.
void RemoveLauncherFont() {
    const std::string font = WindowsDirectory() + "\\Fonts\\trv10.ttf";
    RemoveFontResourceA(font.c_str());
    DeleteFileA(font.c_str());
    win32::OwnedKey fonts;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_SET_VALUE,
                      fonts.receive()) == ERROR_SUCCESS)
        RegDeleteValueA(fonts.get(), "TRV10 (TrueType)");
}

TEST_F(RoundTrip, InstalledStartedAndUninstalledLeavesNothing) {
    ASSERT_EQ(install(), 0u);
    ExpectInstalled(kTarget, kGroup);
    StartInstalledLauncher(kTarget);
    uninstall(kTarget, true);
    const auto residue = Residue(changesSinceSetUp(), {kSharedHelper, kFontFile, kFontValue});
    RemoveLauncherFont();
    EXPECT_TRUE(residue.empty()) << "left behind:\n" << Lines(residue);
}

TEST_F(RoundTrip, TwoInstallationsIntoOneDirectoryUninstalledOneAfterTheOther) {
    ASSERT_EQ(install(), 0u);
    const MachineSnapshot first = SnapshotNow();
    ASSERT_EQ(install(), 0u);
    EXPECT_TRUE(PathExists(std::string(kTarget) + "\\cvlog3.001")) << "the second installation's own log";
    uninstall(kTarget, false);
    EXPECT_FALSE(PathExists(std::string(kTarget) + "\\cvlog3.001")) << "undone in place and gone";
    EXPECT_TRUE(PathExists(std::string(kTarget) + "\\cvlog3.000"));
    // What the second replaced is back: the first is as it was, file by
    // file, its program items included.
    const std::vector<std::string> changed = ChangesSince(first);
    EXPECT_TRUE(changed.empty()) << "the first installation is not whole:\n" << Lines(changed);
    uninstall(kTarget, true);
    const auto residue = Residue(changesSinceSetUp(), {kSharedHelper});
    EXPECT_TRUE(residue.empty()) << "left behind:\n" << Lines(residue);
}

TEST_F(RoundTrip, AnUninstallationStoppedHalfwayIsFinishedLater) {
    ASSERT_EQ(install(), 0u);
    uninstall(kTarget, true, Stop::Halfway);
    EXPECT_TRUE(PathExists(std::string(kTarget) + "\\cvlog3.000")) << "the log back in its directory";
    EXPECT_TRUE(PathExists(std::string(kTarget) + "\\bin\\pellam.exe")) << "stopped before the oldest records, the copies";
    uninstall(kTarget, true);
    const auto residue = Residue(changesSinceSetUp(), {kSharedHelper});
    EXPECT_TRUE(residue.empty()) << "left behind:\n" << Lines(residue);
}

}  // namespace
}  // namespace pellam::test
