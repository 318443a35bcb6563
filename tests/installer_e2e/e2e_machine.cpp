/*
 * Supports end-to-end installer tests by comparing the machine before and after a run. SetUp
 * checks the preconditions, clears the leftover helper and stores a snapshot in before_;
 * changesSinceSetUp takes a second one and returns the differences as text lines. Residue then
 * splits those lines into changes that may stay and changes that should not be there. The free
 * functions read paths, registry values and timings for these steps and for ExpectInstalled.
 */
#include "e2e_machine.h"

#include <shlobj.h>

#include <cstdio>

#include "test_files.h"
#include "win32/owned_handle.h"

namespace pellam::test {

using namespace std::chrono_literals;

// True for directories as well as files, since only the attributes are asked for.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string WindowsDirectory() {
    char path[MAX_PATH] = {};
    GetWindowsDirectoryA(path, sizeof path);
    return path;
}

std::string DisksDirectory() {
    char value[MAX_PATH * 2] = {};
    const DWORD length = GetEnvironmentVariableA("PELLAM_DISTRIBUTION_DISKS", value, sizeof value);
    // With too small a buffer the call returns the size it needs, not a length, so that case gives
    // an empty path just as an unset variable does.
    std::string path(value, length < sizeof value ? length : 0);
    if (!path.empty() && path[0] == '/') {
        for (char& c : path)
            if (c == '/') c = '\\';
        // Wine maps Z: to the Unix root by default: "/build/disks" becomes "Z:\build\disks".
        path = "Z:" + path;
    }
    return path;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "  " + line + "\n";
    return text;
}

std::optional<std::string> RegistryString(HKEY root, const std::string& key, const char* name) {
    char value[512] = {};
    // The last byte stays zero, because registry data may be stored without a terminator. Data
    // over 511 bytes makes the query fail and gives nullopt.
    DWORD size = sizeof value - 1;
    win32::OwnedKey opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.receive()) != ERROR_SUCCESS) return std::nullopt;
    if (RegQueryValueExA(opened.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(value);
}

// The condition is tested before the clock, so it runs at least once even with a zero timeout, and
// once more after the last sleep.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = E2eClock::now() + timeout;
    while (!condition()) {
        if (E2eClock::now() > end) return false;
        SleepMilliseconds(50);
    }
    return true;
}

std::string Since(E2eClock::time_point start) {
    // Cut off, not rounded: 1290 ms gives 12 tenths, printed as "1.2 s".
    const long long tenths =
        std::chrono::duration_cast<std::chrono::milliseconds>(E2eClock::now() - start).count() / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

std::string ProgramsFolder() {
    char path[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAMS, FALSE);
    return path;
}

void ExpectInstalled(const std::string& target, const std::string& group) {
    for (const char* file : {"bin\\pellam.exe", "bin\\configure.exe", "bin\\winbridge.dll", "bin\\wedge.exe",
                             "bin\\wedge2.exe", "pellam.jar", "data\\trv10.ttf", "cvmain.exe", "cvenu.dll", "cvlog3.000"})
        EXPECT_TRUE(Exists(target + "\\" + file)) << file;
    // An absent value comes back as nullopt, which equals no string, so it fails here too.
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kLauncherKey, "Arguments"), " -J-Xmx256m");
    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kLauncherKey, "Java"), "[Default]");
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kRegistration, "UninstallString"), "\"" + target + "\\cvmain.exe\"");
    for (const char* item : {"Pellam.lnk", "Pellam JVM Settings.lnk"})
        EXPECT_TRUE(Exists(ProgramsFolder() + "\\" + group + "\\" + item)) << item;
}

// The helper the installer puts into the Windows directory for every later
// uninstallation (it deletes the uninstaller once that has ended, so it
// cannot go with it).
const Lasting kSharedHelper{"added file C:\\windows\\cvmove.exe:", "the shared deferred-move helper"};
// The launcher installs the diagram font into the system at its first
// start; it is the system's from then on, shared with whatever uses it.
const Lasting kFontFile{"added file C:\\windows\\Fonts\\trv10.ttf:", "the diagram font the launcher installed"};
const Lasting kFontValue{"added value HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts\\TRV10 (TrueType):",
                         "the diagram font's registration"};

std::vector<std::string> Residue(const std::vector<std::string>& changes, const std::vector<Lasting>& lasting) {
    std::vector<std::string> residue;
    std::vector<bool> seen(lasting.size(), false);
    for (const std::string& line : changes) {
        bool known = false;
        for (std::size_t i = 0; i < lasting.size(); ++i) {
            // Only the beginning has to match, so whatever follows the colon in a change line is
            // ignored.
            if (line.rfind(lasting[i].line, 0) == 0) known = seen[i] = true;
        }
        if (!known) residue.push_back(line);
    }
    // An expected change that did not happen is reported too, so an empty result means exactly the
    // lasting changes were found.
    for (std::size_t i = 0; i < lasting.size(); ++i)
        if (!seen[i]) residue.push_back(std::string("(missing) ") + lasting[i].line + " " + lasting[i].reason);
    return residue;
}

void MachineTest::SetUp() {
    ASSERT_FALSE(DisksDirectory().empty()) << "PELLAM_DISTRIBUTION_DISKS is not set: run through ctest";
    ASSERT_TRUE(Exists(DisksDirectory() + "\\setup.exe")) << DisksDirectory();
    ASSERT_FALSE(Exists(kTarget)) << "left from an earlier run: remove " << kTarget;
    RemoveSharedHelper();
    StartDesktopHere();
    const auto started = E2eClock::now();
    // Taken last, so that the helper's removal and the desktop's start belong to the baseline and
    // do not show up as changes.
    before_ = TakeMachineSnapshot(WineVolatilePaths());
    std::printf("snapshot: %zu entries in %s\n", before_.size(), Since(started).c_str());
}

void MachineTest::StartDesktopHere() {
    win32::OwnedWindow window(CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
}

void MachineTest::TearDown() { RemoveSharedHelper(); }

void MachineTest::RemoveSharedHelper() {
    const std::string helper = WindowsDirectory() + "\\cvmove.exe";
    // Deleting fails while the helper is still running, hence the retries; a helper that is not
    // there ends the wait at once.
    WaitUntil([&] { return DeleteFileA(helper.c_str()) || !Exists(helper); }, 10s);
}

std::vector<std::string> MachineTest::changesSinceSetUp() {
    const auto started = E2eClock::now();
    auto lines = TakeMachineSnapshot(WineVolatilePaths()).differencesFrom(before_);
    std::printf("snapshot compared in %s\n", Since(started).c_str());
    return lines;
}

}  // namespace pellam::test
