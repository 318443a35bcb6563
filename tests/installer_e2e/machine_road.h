#pragma once
// What the end-to-end tests share: where the distribution's disks are, the
// machine taken before a test and compared after it, the changes that stay
// by design, and waiting for the next window of a road of processes.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/installer_e2e/machine_snapshot.h"
#include "tests/installer_e2e/machine_walk_win32.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tests/support/window_driver.h"

namespace pellam::test {

// Where the unattended roads install Pellam, its group, and the answers
// file that says so.
inline constexpr char kRoadTarget[] = "C:\\PellamE2E";
inline constexpr char kRoadGroup[] = "Pellam E2E";
inline constexpr char kRoadAnswers[] =
    "[values]\r\n"
    "i=C:\\PellamE2E\r\n"
    "group=Pellam E2E\r\n";

using Clock = std::chrono::steady_clock;

std::string WindowsDirectory();
// The disks of the `distribution` target, as CMake passes their Unix path.
std::string DisksDirectory();
// Each line indented, one a line: a finding as a failure prints it.
std::string Lines(const std::vector<std::string>& lines);
// "1.2 s" since `start`: the tests print what each step took.
std::string Since(Clock::time_point start);

inline constexpr char kLauncherKey[] = "Software\\VANTOR\\PELLAM";
inline constexpr char kRegistration[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pellam";

std::optional<std::string> RegistryString(HKEY root, const std::string& key, const char* name);
std::string ProgramsFolder();
// The product's files, the launcher's values, the uninstaller's
// registration and the group's items, as an installation leaves them.
void ExpectInstalled(const std::string& target, const std::string& group);

// A window the road must show next; a failure names what showed instead.
HWND Expect(WindowDriver& driver, const WindowMatch& match, const std::string& what,
            std::chrono::milliseconds timeout = std::chrono::seconds(30));
WindowMatch Titled(const std::string& title, int controlId = 0);

// The installer's message boxes number their buttons from 103.
constexpr int kFirstButton = 103, kSecondButton = 104;

// What is left beyond the lasting changes; each lasting one must be there.
std::vector<std::string> Residue(const std::vector<std::string>& changes, const std::vector<LastingChange>& lasting);

// The distribution made again from the staged product with a script that
// differs from the real one; `eventsBefore`: the events before the edit.
struct Variant {
    std::string disks;
    std::size_t eventsBefore = 0;
};

// Where the distribution's staged files are: beside its disks.
std::string StageDirectory();

// The product's script with `edit` made (text inserted before the first
// line `before`, or the line `before` replaced by `replacement`), packed by
// cvauthor into `out`. The project goes beside the real one, as its paths
// count from there; the disks into the test's scratch.
Variant MakeVariant(const std::string& out, const std::string& before, const std::string& inserted,
                    const std::string& replacement = std::string());

// The machine before a test, and the changes that its end shows.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // cvmove.exe, which the installer puts into the Windows directory for
    // every later uninstallation and nothing removes; a test begins without.
    static void RemoveSharedHelper();
    std::vector<std::string> changesSinceSetUp();

    MachineSnapshot before_;
};

// One program started from the test with every process it starts, watched
// for visible windows until it ends (its own, and new ones of the shell's
// process): nothing of it may wait for a person or leave a window behind.
struct UnseenRun {
    std::optional<DWORD> status;  // none: it showed a window, or ran past the bound, and was ended
    std::vector<std::string> shown;
    std::chrono::milliseconds took{};
};
UnseenRun RunUnseen(const std::string& commandLine, const std::string& directory,
                    std::chrono::milliseconds bound = std::chrono::seconds(60));
std::string Seconds(std::chrono::milliseconds took);
// True when `line` is one of the log's lines, whole (they end with CR LF).
bool HasLine(const std::string& log, const std::string& line);


// The machine as the walk sees it now.
MachineSnapshot SnapshotNow();
// What differs from `earlier`, beyond the lasting changes.
std::vector<std::string> ChangesSince(const MachineSnapshot& earlier, const std::vector<LastingChange>& lasting = {});

class Unattended : public MachineTest {
protected:
    std::string answersFile(const std::string& text) {
        const std::string path = scratch_.file("answers-" + std::to_string(++files_) + ".ini");
        EXPECT_TRUE(WriteWholeFile(path, text));
        return path;
    }

    // setup.exe /unattended from `disks`; its run, its log's text in `log`.
    UnseenRun install(const std::string& answers, std::string& log, const std::string& disks = DisksDirectory()) {
        const std::string logPath = scratch_.file("setup-" + std::to_string(++files_) + ".log");
        UnseenRun run = RunUnseen("\"" + disks + "\\setup.exe\" /unattended \"/answers=" + answers + "\" \"/log=" +
                                      logPath + "\"",
                                  disks);
        log = ReadWholeFile(logPath);
        EXPECT_TRUE(run.shown.empty()) << "windows shown while installing:\n" << Lines(run.shown) << log;
        std::printf("installed unattended in %s\n", Seconds(run.took).c_str());
        return run;
    }

    // The uninstaller in `directory` with /unattended (and the answers file
    // when given); its log in `log`.
    UnseenRun uninstall(const std::string& directory, std::string& log, const std::string& answers = std::string()) {
        const std::string logPath = scratch_.file("uninstall-" + std::to_string(++files_) + ".log");
        const std::string answering = answers.empty() ? std::string() : " \"/answers=" + answers + "\"";
        UnseenRun run = RunUnseen(
            "\"" + directory + "\\cvmain.exe\" /unattended" + answering + " \"/log=" + logPath + "\"", directory);
        log = ReadWholeFile(logPath);
        EXPECT_TRUE(run.shown.empty()) << "windows shown while uninstalling:\n" << Lines(run.shown) << log;
        EXPECT_FALSE(PathExists("C:\\cvmain.exe")) << "the uninstaller's copy in the root";
        std::printf("uninstalled unattended in %s\n", Seconds(run.took).c_str());
        return run;
    }

    void expectNothingLeft(const std::vector<LastingChange>& lasting) {
        const auto residue = Residue(changesSinceSetUp(), lasting);
        EXPECT_TRUE(residue.empty()) << "left behind:\n" << Lines(residue);
    }

    ScratchDirectory scratch_;
    int files_ = 0;
};


}  // namespace pellam::test
