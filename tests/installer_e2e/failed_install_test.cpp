// Pellam's real distribution installed through setup.exe and made to fail
// at each place an installation can fail: the installation must be undone
// completely (the machine as it was before) and setup.exe must say how it
// ended. Where a failure needs it, the test runs a copy of the disks whose
// script it altered.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/installer/script/script_events.h"
#include "core/installer/script/script_reader.h"
#include "core/installer/script/script_writer.h"
#include "platform/win32/owned_handle.h"
#include "tests/installer_e2e/machine_road.h"
#include "tests/support/test_files.h"
#include "tests/support/window_driver.h"
#include "tests/support/wine_drive.h"

namespace pellam::test {
namespace {

using namespace std::chrono_literals;
using installer::ScriptDocument;

constexpr char kTarget[] = "C:\\PellamE2E";
constexpr char kGroup[] = "Pellam E2E Failed";
constexpr int kPromptEntry = 102, kPromptGroups = 601;
constexpr int kUndoStart = 1;

// setup.exe's exit statuses.
constexpr DWORD kFailedAndUndone = 1, kRolledBack = 3;

// One window of the road and what the user does with it; the next step
// waits for it to go unless what the user did leaves it up (a question
// asked over it).
struct Step {
    WindowMatch match;
    std::string what;
    std::function<void(HWND)> answer;
    std::chrono::milliseconds timeout = 30s;
    bool staysUp = false;
};

Step Press(const std::string& title, const std::string& label, int controlId = 0) {
    return {Titled(title, controlId), title, [label](HWND window) {
                EXPECT_TRUE(WindowDriver::press(window, label)) << WindowDriver::texts(window);
            }};
}

Step PressId(const std::string& title, int id, int controlId = 0) {
    return {Titled(title, controlId), title, [id](HWND window) { WindowDriver::press(window, id); }};
}

Step Enter(const std::string& title, int entry, const std::string& text) {
    return {Titled(title, entry), title, [entry, text](HWND window) {
                WindowDriver::setText(window, entry, text);
                WindowDriver::press(window, IDOK);
            }};
}

// A box whose text holds `text`, answered with its button `button`.
Step Box(const std::string& text, int button, const std::string& what) {
    WindowMatch match;
    match.containsText = text;
    return {match, what, [button](HWND window) { WindowDriver::press(window, button); }};
}

// The install screen's exit button of the process that shows a window: the
// lowest of its three gadget buttons.
struct ExitButtonSearch {
    DWORD process = 0;
    HWND found = nullptr;
    LONG top = -1;
};

BOOL CALLBACK VisitGadget(HWND candidate, LPARAM data) {
    auto& search = *reinterpret_cast<ExitButtonSearch*>(data);
    char name[32] = {};
    GetClassNameA(candidate, name, sizeof name);
    DWORD process = 0;
    GetWindowThreadProcessId(candidate, &process);
    RECT place{};
    if (process == search.process && lstrcmpA(name, "wndclasscvgadbtn") == 0 && IsWindowVisible(candidate) &&
        GetWindowRect(candidate, &place) && place.top > search.top) {
        search.found = candidate;
        search.top = place.top;
    }
    return TRUE;
}

HWND ExitButtonBeside(HWND window) {
    ExitButtonSearch search;
    GetWindowThreadProcessId(window, &search.process);
    EnumWindows(VisitGadget, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The exit button clicked while `title` is up; the abort query comes over it.
Step ExitButtonOver(const std::string& title, int controlId = 0) {
    Step step{Titled(title, controlId), "the exit button over " + title, [](HWND window) {
                  HWND exit = ExitButtonBeside(window);
                  ASSERT_NE(exit, nullptr) << "no exit button";
                  PostMessageA(exit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
                  PostMessageA(exit, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
              }};
    step.staysUp = true;
    return step;
}

// The copy's progress window (the only dialog of the road with a gauge),
// asked to stop as `how` says; the abort query comes over it.
constexpr int kProgressGauge = 104;
enum class CopyCancel { Button, Escape, AltF4 };
Step CancelTheCopy(CopyCancel how) {
    WindowMatch progress;
    progress.title = "Pellam";
    progress.controlId = kProgressGauge;
    Step step{progress, "the copy's progress window", [how](HWND window) {
                  switch (how) {
                      case CopyCancel::Button:
                          WindowDriver::press(window, IDCANCEL);
                          break;
                      case CopyCancel::Escape:
                          PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
                          break;
                      case CopyCancel::AltF4:
                          // The key as the system delivers it with Alt held (context bit).
                          PostMessageA(window, WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29));
                          break;
                  }
              }};
    step.staysUp = true;
    return step;
}

// True when `window` lies above `below` in the order of top-level windows.
bool Above(HWND window, HWND below) {
    for (HWND next = GetWindow(window, GW_HWNDNEXT); next != nullptr; next = GetWindow(next, GW_HWNDNEXT))
        if (next == below) return true;
    return false;
}

// The progress window, after the abort query that the exit button brought
// was refused: still in front of the install screen, and asked once more
// through its Cancel.
Step ProgressStillInFront() {
    WindowMatch progress;
    progress.title = "Pellam";
    progress.controlId = kProgressGauge;
    Step step{progress, "the copy's progress window after the refusal", [](HWND window) {
                  HWND screen = GetWindow(window, GW_OWNER);
                  ASSERT_NE(screen, nullptr) << "the progress window's owner";
                  EXPECT_TRUE(Above(window, screen)) << "the install screen came over the progress window";
                  WindowDriver::press(window, IDCANCEL);
              }};
    step.staysUp = true;
    return step;
}

// Where the installation under test reads its disks from (set before the
// road starts).
std::string g_disks;

// The disk prompt, answered with `button` once it is clear that no package
// of the disk in use is held open: the user may take the disk out now.
Step DiskPrompt(const std::string& text, int button) {
    WindowMatch match;
    match.containsText = text;
    return {match, "disk prompt", [button](HWND window) {
                const std::string package = g_disks + "\\setup.exe";
                const win32::OwnedHandle alone(
                    CreateFileA(package.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
                EXPECT_TRUE(alone.valid()) << package << " is held open while the next disk is asked for ("
                                           << GetLastError() << ")";
                WindowDriver::press(window, button);
            }};
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Step> kToTheCopy = {
    Press("Welcome", "&Continue"),
    Enter("Destination Directory", kPromptEntry, kTarget),
    Enter("Program Group", kPromptGroups, kGroup),
};

// What an attended run that failed, or that the user left, ends with.
const Step kNotInstalled = Box("Pellam has not been installed.", kFirstButton, "the run's failure");

const std::vector<Step> kAbortConfirmed = {
    Box("Are you sure you want to abort the installation?", kFirstButton, "abort query"),
    kNotInstalled,
};

// The uninstaller that setup.exe starts to roll the installation back, as a
// user answers it: started, confirmed, its finish message acknowledged.
const std::vector<Step> kUninstallerRollsBack = {
    PressId("Uninstall Pellam", kUndoStart, kUndoStart),
    Box("Do you want to uninstall Pellam?", kFirstButton, "uninstall confirmation"),
    Box("Pellam has been uninstalled.", kFirstButton, "finish message"),
};

// A directory no file system can hold: the event that makes it fails.
constexpr char kImpossibleDirectory[] = "C:\\no|such<directory";

// The script with a failing event just before (`offset` 0) or after (1) the
// uninstaller's event.
std::function<void(ScriptDocument&)> FailingEventAtTheUninstaller(int offset) {
    return [offset](ScriptDocument& script) {
        auto& events = script.events;
        auto at = events.begin();
        while (at != events.end() && (*at)->kind() != installer::events::InstallUninstallerEvent::kKind) ++at;
        ASSERT_NE(at, events.end()) << "the script has no uninstaller event";
        auto failing = std::make_unique<installer::events::CreateDirectoryEvent>();
        failing->path = kImpossibleDirectory;
        events.insert(at + offset, std::move(failing));
    };
}

// The failing event's report, answered as a user answers it.
const Step kFailingEventReported = Box(kImpossibleDirectory, kFirstButton, "the failing event's report");

struct FailurePoint {
    const char* name;
    // Before the machine is taken: what the failure needs there.
    std::function<void()> prepare;
    // The distribution's script altered on a copy of the disks; none: the real disks.
    std::function<void(ScriptDocument&)> alter;
    std::vector<Step> road;
    DWORD exitStatus;
    // The uninstaller's helper in the Windows directory stays once the
    // uninstaller has been installed (and has run), or a first installation
    // put it there.
    bool helperStays = false;
    // The disks on a drive of this type (0: where they are).
    UINT driveType = 0;
    // Run over a first installation of the real disks into the same place,
    // which must be whole afterwards and its uninstaller remove everything.
    bool overAnInstallation = false;
    // What is done to the copy's files besides (given the script as altered).
    std::function<void(const std::string& disks, const ScriptDocument&)> damage = {};
};

void PrintTo(const FailurePoint& point, std::ostream* os) { *os << point.name; }

// The installation directory is there with a file where the font's
// directory goes: the copy of the font fails, after the programs' copies.
void FileWhereTheFontsDirectoryGoes() {
    CreateDirectoryA(kTarget, nullptr);
    WriteWholeFile(std::string(kTarget) + "\\data", "not a directory");
}

// The font's data on a second disk, which is not there.
void FontOnASecondDisk(ScriptDocument& script) {
    auto& build = script.buildSet.builds.at(static_cast<std::size_t>(script.buildSet.currentBuild));
    build.disks.push_back(installer::BuildDisk{"Pellam Setup 2", ""});
    int moved = 0;
    for (auto& entry : build.packagedFiles) {
        if (script.buildSet.projectFiles.at(static_cast<std::size_t>(entry.file)).fileName != "trv10.ttf") continue;
        entry.diskIndex = 1;
        ++moved;
    }
    ASSERT_EQ(moved, 1) << "the script packages trv10.ttf once";
}

// The copy slowed down to a little under a second a file, so that it can
// be cancelled while it runs.
void SlowCopy(ScriptDocument& script) { script.settings.copyPacingMillis = 700; }

// The uninstaller's own file (cvmove.exe) damaged on the medium: 64 bytes
// in the middle of its compressed data overwritten, so that it cannot be
// inflated.
void UninstallerFileDamaged(const std::string& disks, const ScriptDocument& script) {
    const auto& build = script.buildSet.builds.at(static_cast<std::size_t>(script.buildSet.currentBuild));
    std::int32_t offset = -1, next = -1;
    for (const auto& entry : build.packagedFiles) {
        if (script.buildSet.projectFiles.at(static_cast<std::size_t>(entry.file)).fileName == "cvmove.exe")
            offset = entry.dataOffset;
    }
    ASSERT_GE(offset, 0) << "the script packages cvmove.exe";
    for (const auto& entry : build.packagedFiles)
        if (entry.dataOffset > offset && (next < 0 || entry.dataOffset < next)) next = entry.dataOffset;
    const std::string package = disks + "\\setup.exe";
    std::string bytes = ReadWholeFile(package);
    const std::size_t end = next < 0 ? bytes.size() : static_cast<std::size_t>(next);
    ASSERT_GT(end, static_cast<std::size_t>(offset) + 1000) << "cvmove.exe's data";
    bytes.replace(static_cast<std::size_t>(offset) + (end - static_cast<std::size_t>(offset)) / 2, 64,
                  std::string(64, '\xFF'));
    ASSERT_TRUE(WriteWholeFile(package, bytes));
}

const FailurePoint kPoints[] = {
    // The user leaves at every prompt and during the copy: the abort query
    // comes at once, and its Yes ends the run there.
    {"LeftThroughTheExitButtonAtTheWelcomePage", {}, {},
     std::vector<Step>{ExitButtonOver("Welcome")} + kAbortConfirmed, kFailedAndUndone},
    {"LeftThroughTheExitButtonAtTheDestination", {}, {},
     std::vector<Step>{Press("Welcome", "&Continue"), ExitButtonOver("Destination Directory", kPromptEntry)} +
         kAbortConfirmed,
     kFailedAndUndone},
    {"CancelledAtTheGroupPrompt", {}, {},
     std::vector<Step>{Press("Welcome", "&Continue"), Enter("Destination Directory", kPromptEntry, kTarget),
                       PressId("Program Group", IDCANCEL, kPromptGroups)} +
         kAbortConfirmed,
     kFailedAndUndone},
    {"CancelledDuringTheCopy", {}, SlowCopy,
     kToTheCopy + std::vector<Step>{CancelTheCopy(CopyCancel::Button)} + kAbortConfirmed,
     kFailedAndUndone},
    {"EscapeDuringTheCopy", {}, SlowCopy,
     kToTheCopy + std::vector<Step>{CancelTheCopy(CopyCancel::Escape)} + kAbortConfirmed,
     kFailedAndUndone},
    {"AltF4DuringTheCopy", {}, SlowCopy,
     kToTheCopy + std::vector<Step>{CancelTheCopy(CopyCancel::AltF4)} + kAbortConfirmed,
     kFailedAndUndone},
    {"ExitButtonDuringTheCopyRefusedThenCancel", {}, SlowCopy,
     kToTheCopy +
         std::vector<Step>{ExitButtonOver("Pellam", kProgressGauge),
                           Box("Are you sure you want to abort the installation?", kSecondButton, "abort query"),
                           ProgressStillInFront()} +
         kAbortConfirmed,
     kFailedAndUndone},
    {"CancelledAtTheDestination", {}, {},
     std::vector<Step>{Press("Welcome", "&Continue"), PressId("Destination Directory", IDCANCEL, kPromptEntry)} +
         kAbortConfirmed,
     kFailedAndUndone},
    {"AbortedWhenAFileCannotBeCopied", FileWhereTheFontsDirectoryGoes, {},
     kToTheCopy +
         std::vector<Step>{Box("Unable to create directory C:\\PellamE2E\\data", kFirstButton, "the directory's failure"),
                           Box("could not be copied", kSecondButton, "the copy's failure")} +
         kAbortConfirmed,
     kFailedAndUndone},
    {"FailingJustBeforeTheUninstaller", {}, FailingEventAtTheUninstaller(0),
     kToTheCopy + std::vector<Step>{kFailingEventReported, kNotInstalled}, kFailedAndUndone},
    {"FailingAfterTheUninstaller", {}, FailingEventAtTheUninstaller(1),
     kToTheCopy + std::vector<Step>{kFailingEventReported, kNotInstalled} + kUninstallerRollsBack, kRolledBack, true},
    // A drive of a type the installer does not know it asks disks for, as
    // from a floppy.
    {"CancelledAtTheDiskPrompt", {}, FontOnASecondDisk,
     kToTheCopy + std::vector<Step>{DiskPrompt("Please insert disk: Pellam Setup 2", kSecondButton)} +
         kAbortConfirmed,
     kFailedAndUndone, false, DRIVE_RAMDISK},
    // What the uninstaller's event had put there goes with the rollback.
    {"TheUninstallersFileIsDamaged", {}, [](ScriptDocument&) {},
     kToTheCopy + std::vector<Step>{Box("cvmove.exe", kFirstButton, "the uninstaller file's failure"),
                                    Box("Unable to install the uninstaller", kFirstButton, "the event's failure"),
                                    kNotInstalled},
     kFailedAndUndone, false, 0, false, UninstallerFileDamaged},
    // The same over an earlier installation, whose files the copies set
    // aside: the rollback puts them back.
    {"ReinstallationFailingJustBeforeTheUninstaller", {}, FailingEventAtTheUninstaller(0),
     kToTheCopy + std::vector<Step>{kFailingEventReported, kNotInstalled}, kFailedAndUndone, true, 0, true},
    {"ReinstallationCancelledAtTheDiskPrompt", {}, FontOnASecondDisk,
     kToTheCopy + std::vector<Step>{Box("Please insert disk: Pellam Setup 2", kSecondButton, "disk prompt")} +
         kAbortConfirmed,
     kFailedAndUndone, true, DRIVE_RAMDISK, true},
};

// The first installation, unattended from the real disks, into the place
// the failing one takes.
void InstallFirst(const std::string& scratch) {
    const std::string answers = scratch + "\\first-answers.ini";
    ASSERT_TRUE(WriteWholeFile(answers, std::string("[values]\r\ni=") + kTarget + "\r\ngroup=" + kGroup + "\r\n"));
    const UnseenRun run = RunUnseen("\"" + DisksDirectory() + "\\setup.exe\" /unattended \"/answers=" + answers +
                                        "\" \"/log=" + scratch + "\\first-install.log\"",
                                    DisksDirectory());
    ASSERT_EQ(run.status, 0u) << "the first installation";
}

constexpr char kWineDrivesKey[] = "Software\\Wine\\Drives";

bool RegistryKeyExists(const char* key) {
    win32::OwnedKey opened;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, opened.receive()) == ERROR_SUCCESS;
}

void RemoveEmptyKey(const char* key) {
    bool empty = false;
    {
        win32::OwnedKey opened;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, opened.receive()) != ERROR_SUCCESS) return;
        DWORD subkeys = 0, values = 0;
        empty = RegQueryInfoKeyA(opened.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                 nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                subkeys == 0 && values == 0;
    }
    if (empty) RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
}

class FailedInstallation : public MachineTest, public ::testing::WithParamInterface<FailurePoint> {
protected:
    void SetUp() override {
        // A rollback that went wrong leaves the uninstaller's copy in the
        // root too; later cases would find it and fail for that.
        for (const std::string& left : {std::string(kTarget), std::string("C:\\cvmain.exe")})
            ASSERT_FALSE(PathExists(left)) << "left from an earlier run: remove " << left;
        if (GetParam().prepare) GetParam().prepare();
        if (!GetParam().overAnInstallation) return MachineTest::SetUp();
        RemoveSharedHelper();
        beforeFirst_ = SnapshotNow();
        InstallFirst(scratch_.path());
        // The first installation's helper in the Windows directory, which
        // its uninstaller needs, is put back once the machine is taken.
        const std::string helper = WindowsDirectory() + "\\cvmove.exe";
        const std::string kept = scratch_.file("cvmove.exe");
        ASSERT_TRUE(CopyFileA(helper.c_str(), kept.c_str(), FALSE));
        MachineTest::SetUp();
        ASSERT_TRUE(CopyFileA(kept.c_str(), helper.c_str(), FALSE));
    }

    void TearDown() override {
        // Whatever a failing case left must not fail the next ones too.
        RemoveTree(kTarget);
        MachineTest::TearDown();
    }

    static void RemoveTree(const std::string& path) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                if (name == "." || name == "..") continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTree(path + "\\" + name);
                } else {
                    SetFileAttributesA((path + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileA((path + "\\" + name).c_str());
                }
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(path.c_str());
        DeleteFileA(path.c_str());
    }

    // The disks setup.exe runs from: the real ones, or a copy with the
    // script altered.
    std::string disks() {
        if (!GetParam().alter) return DisksDirectory();
        const std::string copy = scratch_.file("disks");
        CreateDirectoryA(copy.c_str(), nullptr);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((DisksDirectory() + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
                EXPECT_TRUE(CopyWholeFile(DisksDirectory() + "\\" + found.cFileName, copy + "\\" + found.cFileName))
                    << found.cFileName;
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        installer::EventFactoryRegistry factories;
        factories.addStandardKinds();
        ScriptDocument script;
        const auto loaded = installer::LoadScriptFile(copy + "\\install.inf", factories, script);
        EXPECT_TRUE(loaded.ok()) << loaded.describe();
        GetParam().alter(script);
        const auto saved = installer::SaveScriptFile(copy + "\\install.inf", script);
        EXPECT_TRUE(saved.ok()) << saved.describe();
        if (GetParam().damage) GetParam().damage(copy, script);
        return copy;
    }

    ScratchDirectory scratch_;
    MachineSnapshot beforeFirst_;
};

TEST_P(FailedInstallation, IsUndoneCompletely) {
    const FailurePoint& point = GetParam();
    std::string from = disks();
    if (HasFailure()) return;
    std::unique_ptr<WineDrive> drive;
    const bool driveKeyThere = RegistryKeyExists(kWineDrivesKey);
    if (point.driveType != 0) {
        drive = std::make_unique<WineDrive>(point.driveType, from);
        if (!drive->defined()) GTEST_SKIP() << "Wine's mount manager did not define the drive";
        from = drive->root().substr(0, 2);
    }
    g_disks = from;
    const auto started = Clock::now();
    {
        WindowDriver driver("\"" + from + "\\setup.exe\"", from + "\\");
        ASSERT_TRUE(driver.started());
        for (const Step& step : point.road) {
            HWND window = Expect(driver, step.match, step.what, step.timeout);
            if (window == nullptr) break;
            step.answer(window);
            if (!step.staysUp) WindowDriver::gone(window, 10s);
        }
        const auto status = driver.exitCode(30s);
        EXPECT_EQ(status, point.exitStatus) << "setup.exe's exit status; the road shows:\n" << driver.describe();
        EXPECT_TRUE(WaitUntil([&] { return driver.allEnded(); }, 20s))
            << "the road did not end; showing:\n" << driver.describe();
    }
    std::printf("%s: failed and undone in %s\n", point.name, Since(started).c_str());
    drive.reset();
    // Wine's mount manager makes the key of its drive types for the drive
    // and leaves it when the drive goes: the test's doing, not the installer's.
    if (!driveKeyThere) RemoveEmptyKey(kWineDrivesKey);
    const std::vector<std::string> residue = Residue(
        changesSinceSetUp(), point.helperStays ? std::vector<LastingChange>{kSharedHelper} : std::vector<LastingChange>{});
    EXPECT_TRUE(residue.empty()) << (point.overAnInstallation ? "the first installation is not whole:\n" : "left behind:\n")
                                 << Lines(residue);
    if (!point.overAnInstallation) return;
    const UnseenRun uninstalled =
        RunUnseen("\"" + std::string(kTarget) + "\\cvmain.exe\" /unattended \"/log=" + scratch_.file("first-uninstall.log") +
                      "\"",
                  kTarget);
    EXPECT_EQ(uninstalled.status, 0u) << "the first one's uninstaller";
    const auto left = ChangesSince(beforeFirst_, {kSharedHelper});
    EXPECT_TRUE(left.empty()) << "left behind by the first:\n" << Lines(left);
}

INSTANTIATE_TEST_SUITE_P(Points, FailedInstallation, ::testing::ValuesIn(kPoints),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellam::test
