#pragma once
// What the end-to-end tests of the real distribution share, however they
// drive it: where the disks are, the installation they check, and a fixture
// that takes the machine before a test and tells what its end left behind.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine_walk_win32.h"

namespace pellam::test {

using E2eClock = std::chrono::steady_clock;

inline constexpr char kTarget[] = "C:\\PellamE2E";
inline constexpr char kGroup[] = "Pellam E2E";
inline constexpr char kLauncherKey[] = "Software\\VANTOR\\PELLAM";
inline constexpr char kRegistration[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pellam";

bool Exists(const std::string& path);
std::string WindowsDirectory();
// The disks of the `distribution` target, as CMake passes their Unix path.
std::string DisksDirectory();
// Lines indented, one a line, for a failure message.
std::string Lines(const std::vector<std::string>& lines);
std::optional<std::string> RegistryString(HKEY root, const std::string& key, const char* name);
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
// "1.2 s" since `start`: the tests print what each step took.
std::string Since(E2eClock::time_point start);
std::string ProgramsFolder();

// The product's files, the launcher's values, the uninstaller's
// registration and the group's items, as an installation leaves them.
void ExpectInstalled(const std::string& target, const std::string& group);

// Changes that stay by design, each line's beginning with the reason.
struct Lasting {
    std::string line;
    const char* reason;
};
extern const Lasting kSharedHelper;
extern const Lasting kFontFile;
extern const Lasting kFontValue;

// What is left beyond the lasting changes; each lasting one must be there.
std::vector<std::string> Residue(const std::vector<std::string>& changes, const std::vector<Lasting>& lasting);

// The machine before a test, and the changes that its end may show.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Wine starts its desktop process with the first window of a session,
    // in the current directory of the program that made it. Started by the
    // installer, it would hold the installer's temporary directory for the
    // rest of the session; on Windows the desktop is there before anything.
    static void StartDesktopHere();
    // cvmove.exe, which the installer puts into the Windows directory for
    // every later uninstallation and nothing removes; a test begins without.
    static void RemoveSharedHelper();

    std::vector<std::string> changesSinceSetUp();

    MachineSnapshot before_;
};

}  // namespace pellam::test
