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

#include "machine_snapshot.h"
#include "machine_walk_win32.h"
#include "test_files.h"
#include "window_driver.h"

namespace pellam::test {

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

}  // namespace pellam::test
