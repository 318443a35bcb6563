#include "tests/installer_e2e/machine_road.h"

#include <algorithm>
#include <cstdio>

#include <shlobj.h>

#include "platform/win32/owned_handle.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tests/support/window_driver.h"

namespace pellam::test {

using namespace std::chrono_literals;

namespace {

// The shell's process (Wine's desktop, which answers as Program Manager and
// opens folder windows when asked to show a group) and its visible top-level
// windows: a window of it that was not there before is the road's doing.
struct ShellWindows {
    DWORD process = 0;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectShellWindow(HWND window, LPARAM data) {
    auto& shell = *reinterpret_cast<ShellWindows*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == shell.process && IsWindowVisible(window) && window != GetDesktopWindow())
        shell.windows.push_back(window);
    return TRUE;
}

ShellWindows VisibleShellWindows() {
    ShellWindows shell;
    GetWindowThreadProcessId(GetDesktopWindow(), &shell.process);
    if (shell.process != 0) EnumWindows(CollectShellWindow, reinterpret_cast<LPARAM>(&shell));
    return shell;
}

// A window of the shell that `before` did not have, described; empty when none.
std::string NewShellWindow(const ShellWindows& before) {
    for (HWND window : VisibleShellWindows().windows) {
        if (std::find(before.windows.begin(), before.windows.end(), window) != before.windows.end()) continue;
        char name[64] = {};
        GetClassNameA(window, name, sizeof name);
        return std::string("the shell's window [") + name + "] " + WindowText(window);
    }
    return std::string();
}

}  // namespace

UnseenRun RunUnseen(const std::string& commandLine, const std::string& directory, std::chrono::milliseconds bound) {
    UnseenRun run;
    const ShellWindows shellBefore = VisibleShellWindows();
    const auto started = Clock::now();
    // No standard streams: a message would need a window.
    WindowDriver driver(commandLine, directory, WindowDriver::Streams::None);
    if (!driver.started()) {
        ADD_FAILURE() << "cannot start " << commandLine;
        return run;
    }
    WindowMatch any;
    any.className.clear();
    const auto end = started + bound;
    while (!(run.status = driver.exitCode(10ms)) && Clock::now() < end) {
        // Nobody answers a window that shows: the road ends with the driver.
        if (driver.waitFor(any, 0ms) != nullptr) {
            run.shown.push_back(driver.describe());
            return run;
        }
        // Nor may the road make another program show one.
        const std::string shell = NewShellWindow(shellBefore);
        if (!shell.empty()) {
            run.shown.push_back(shell);
            return run;
        }
    }
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    if (!run.status) return run;
    // cvmove.exe may still delete an uninstaller that finished in the root.
    if (!WaitUntil([&] { return driver.allEnded(); }, 30s)) ADD_FAILURE() << "the road did not end:\n" << driver.describe();
    return run;
}

std::string Seconds(std::chrono::milliseconds took) {
    const long long tenths = took.count() / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// True when `line` is one of the log's lines, whole (they end with CR LF).
bool HasLine(const std::string& log, const std::string& line) {
    return log.rfind(line + "\r\n", 0) == 0 || log.find("\n" + line + "\r\n") != std::string::npos;
}

// Where the distribution's staged files are: beside its disks.
std::string StageDirectory() {
    char full[MAX_PATH] = {};
    GetFullPathNameA((DisksDirectory() + "\\..\\stage").c_str(), sizeof full, full, nullptr);
    return full;
}

// The product's script with `edit` made (text inserted before the first
// line `before`, or the line `before` replaced by `replacement`), packed by
// cvauthor into `out`. The project goes beside the real one, as its paths
// count from there; the disks into the test's scratch.
Variant MakeVariant(const std::string& out, const std::string& before, const std::string& inserted,
                    const std::string& replacement) {
    Variant variant;
    std::string project = ReadWholeFile(StageDirectory() + "\\pellam.cvp");
    const std::size_t at = project.find("\n" + before + "\n");
    if (at == std::string::npos) {
        ADD_FAILURE() << "the product's script has no line \"" << before << "\"";
        return variant;
    }
    const std::size_t events = project.find("\n[events]\n");
    for (std::size_t line = project.find("\nevent = ", events); line < at; line = project.find("\nevent = ", line + 1))
        ++variant.eventsBefore;
    if (replacement.empty())
        project.insert(at + 1, inserted);
    else
        project.replace(at + 1, before.size(), replacement);
    const std::string name = "unattended-variant-" + std::to_string(GetCurrentProcessId()) + ".cvp";
    const std::string path = StageDirectory() + "\\" + name;
    EXPECT_TRUE(WriteWholeFile(path, project));
    ChildOptions options;
    options.argv = {BuildDirectory() + "\\companions\\authoring\\cvauthor.exe", path, out};
    auto author = ChildProcess::Start(options);
    std::optional<int> status;
    if (author) {
        author->closeInput();
        status = author->waitForExit(120s);
    }
    DeleteFileA(path.c_str());
    if (status != 0) {
        ADD_FAILURE() << "cvauthor failed: " << (author ? author->errors() : std::string("not started"));
        return variant;
    }
    variant.disks = out;
    return variant;
}

MachineSnapshot SnapshotNow() { return TakeMachineSnapshot(WineVolatilePaths()); }

std::vector<std::string> ChangesSince(const MachineSnapshot& earlier, const std::vector<LastingChange>& lasting) {
    return Residue(SnapshotNow().differencesFrom(earlier), lasting);
}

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
