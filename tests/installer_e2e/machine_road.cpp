/*
 * Prepares the machine for an installer test and reports what the test changed on it. SetUp finds
 * the disks, clears a leftover helper, makes one window and then stores a snapshot in before_;
 * changesSinceSetUp takes a second snapshot and returns the differences as lines. A test can pass
 * those lines to Residue with the changes it expects to stay. The order in SetUp matters: whatever
 * happens before the snapshot is part of the baseline, and whatever happens after it shows up as a
 * change.
 */
#include "machine_road.h"

#include <cstdio>

#include <shlobj.h>

#include "test_files.h"
#include "win32/owned_handle.h"

namespace pellam::test {

using namespace std::chrono_literals;

std::string WindowsDirectory() {
    char path[MAX_PATH] = {};
    GetWindowsDirectoryA(path, sizeof path);
    return path;
}

std::string DisksDirectory() {
    char value[MAX_PATH * 2] = {};
    const DWORD length = GetEnvironmentVariableA("PELLAM_DISTRIBUTION_DISKS", value, sizeof value);
    // The call returns 0 for an unset variable and the needed size for one that does not fit, so
    // both end as an empty path, which SetUp reports.
    std::string path(value, length < sizeof value ? length : 0);
    if (!path.empty() && path[0] == '/') {
        for (char& c : path)
            if (c == '/') c = '\\';
        // Wine maps Z: to the Unix root by default, so "/build/disks" becomes "Z:\build\disks". A
        // path without a leading slash is returned as it is.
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
    // The registry may hold a string without its terminating NUL. Keeping the last byte of the
    // zeroed buffer out of reach ends the text anyway; data over 511 bytes gives nullopt.
    DWORD size = sizeof value - 1;
    win32::OwnedKey opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.receive()) != ERROR_SUCCESS) return std::nullopt;
    if (RegQueryValueExA(opened.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(value);
}

std::string ProgramsFolder() {
    char path[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAMS, FALSE);
    return path;
}

void ExpectInstalled(const std::string& target, const std::string& group) {
    for (const char* file : {"bin\\pellam.exe", "bin\\configure.exe", "bin\\winbridge.dll", "bin\\wedge.exe",
                             "bin\\wedge2.exe", "pellam.jar", "data\\trv10.ttf", "cvmain.exe", "cvenu.dll", "cvlog3.000"})
        EXPECT_TRUE(PathExists(target + "\\" + file)) << file;
    // Comparing the optional itself makes an absent value an ordinary mismatch, with nothing
    // dereferenced.
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kLauncherKey, "Arguments"), " -J-Xmx256m");
    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kLauncherKey, "Java"), "[Default]");
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kRegistration, "UninstallString"), "\"" + target + "\\cvmain.exe\"");
    for (const char* item : {"Pellam.lnk", "Pellam JVM Settings.lnk"})
        EXPECT_TRUE(PathExists(ProgramsFolder() + "\\" + group + "\\" + item)) << item;
}

std::string Since(Clock::time_point start) {
    // Whole tenths, cut and not rounded: 1299 ms gives 12, printed as "1.2 s".
    const long long tenths = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

HWND Expect(WindowDriver& driver, const WindowMatch& match, const std::string& what,
            std::chrono::milliseconds timeout) {
    HWND window = driver.waitFor(match, timeout);
    // The failure does not end the test, so a caller must check for null before using the window.
    if (window == nullptr) ADD_FAILURE() << "no " << what << "; the road shows:\n" << driver.describe();
    return window;
}

WindowMatch Titled(const std::string& title, int controlId) {
    WindowMatch match;
    match.title = title;
    match.controlId = controlId;
    return match;
}

std::vector<std::string> Residue(const std::vector<std::string>& changes, const std::vector<LastingChange>& lasting) {
    SortedChanges sorted = SortChanges(changes, lasting);
    // Missing changes join the residue, so an empty result means both that nothing unexpected is
    // left and that each lasting change took place.
    for (const std::string& missing : sorted.missing) sorted.residue.push_back("(missing) " + missing);
    return sorted.residue;
}

namespace {

// Wine starts its desktop process with the first window of a session, in
// the current directory of the program that made it. Started by the
// installer, it would hold the installer's temporary directory for the rest
// of the session; on Windows the desktop is there before anything.
void StartDesktopHere() {
    win32::OwnedWindow window(CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace

void MachineTest::SetUp() {
    ASSERT_FALSE(DisksDirectory().empty()) << "PELLAM_DISTRIBUTION_DISKS is not set: run through ctest";
    ASSERT_TRUE(PathExists(DisksDirectory() + "\\setup.exe")) << DisksDirectory();
    // A helper already in the baseline would not be reported as added, and Residue would then call
    // it missing.
    RemoveSharedHelper();
    StartDesktopHere();
    const auto started = Clock::now();
    before_ = TakeMachineSnapshot(WineVolatilePaths());
    std::printf("snapshot: %zu entries in %s\n", before_.size(), Since(started).c_str());
}

void MachineTest::TearDown() { RemoveSharedHelper(); }

void MachineTest::RemoveSharedHelper() {
    const std::string helper = WindowsDirectory() + "\\cvmove.exe";
    WaitUntil([&] { return DeleteFileA(helper.c_str()) || !PathExists(helper); }, 10s);
}

std::vector<std::string> MachineTest::changesSinceSetUp() {
    const auto started = Clock::now();
    // Both snapshots need the same filter; a path left out of just one would read as added or
    // removed.
    auto lines = TakeMachineSnapshot(WineVolatilePaths()).differencesFrom(before_);
    std::printf("snapshot compared in %s\n", Since(started).c_str());
    return lines;
}

}  // namespace pellam::test
