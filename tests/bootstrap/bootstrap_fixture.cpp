#include "tests/bootstrap/bootstrap_fixture.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/settings/dialog_driver.h"
#include "tests/support/tool_run.h"

namespace pellam::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string BuildFile(const std::string& relative) { return BuildDirectory() + "\\" + relative; }
std::string SetupProgram() { return BuildFile("companions\\bootstrap\\setup.exe"); }
std::string StandInCvmain() { return BuildFile("tests\\bootstrap\\standin\\cvmain.exe"); }

std::string WindowsFile(const char* name) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows) + "\\" + name;
}

std::optional<std::string> OrderEntry(const char* key) {
    char value[1024] = {};
    const DWORD length =
        GetPrivateProfileStringA("x", key, "\x01", value, sizeof value, WindowsFile("cvmove.ini").c_str());
    // The default "\x01" comes back just when the key is missing, so an entry with an empty value
    // still gives an empty string.
    if (std::string(value, length) == "\x01") return std::nullopt;
    return std::string(value, length);
}

std::map<std::string, std::string> ReadReport(const std::string& path) {
    std::map<std::string, std::string> values;
    std::istringstream lines(ReadWholeFile(path));
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first "=", so "a=b=c" gives "a" the value "b=c". Lines without one are
        // skipped, and a repeated key keeps its last value.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// Throws if the directory does not exist.
bool Empty(const std::string& directory) { return fs::is_empty(directory); }

namespace {

// The test's environment with TMP and TEMP replaced, as CreateProcess takes it.
std::string EnvironmentWithTemporary(const std::string& temp) {
    std::string block;
    char* strings = GetEnvironmentStringsA();
    for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
        const std::string text = entry;
        // Compared without case, as Windows treats variable names; a copy left in would compete
        // with the new value.
        if (_strnicmp(entry, "TMP=", 4) == 0 || _strnicmp(entry, "TEMP=", 5) == 0) continue;
        block += text + '\0';
    }
    FreeEnvironmentStringsA(strings);
    block += "TMP=" + temp + '\0' + "TEMP=" + temp + '\0';
    // Each entry ends in a NUL and one more ends the block, so the last bytes are "TEMP=", the
    // path and two NULs.
    return block + '\0';
}

struct WindowWatch {
    DWORD pid = 0;
    std::set<HWND> seen;
    std::vector<HWND> fresh;
};

BOOL CALLBACK NoteVisibleWindow(HWND window, LPARAM context) {
    auto* watch = reinterpret_cast<WindowWatch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // The insert comes last, so a window created hidden is not marked as seen and is still noted
    // once it becomes visible.
    if (owner == watch->pid && IsWindowVisible(window) && watch->seen.insert(window).second) {
        watch->fresh.push_back(window);
    }
    // TRUE asks EnumWindows to go on to the next window.
    return TRUE;
}

}  // namespace

void Bootstrap::SetUp() {
    DeleteFileA(WindowsFile("cvmove.ini").c_str());
    disk = scratch.file("disk");
    temp = scratch.file("temp");
    fs::create_directories(disk);
    fs::create_directories(temp);
    ASSERT_TRUE(CopyWholeFile(SetupProgram(), disk + "\\setup.exe"));
    ASSERT_TRUE(CopyWholeFile(StandInCvmain(), disk + "\\cvmain.exe"));
    for (const char* name : {"cvenu.dll", "cvunpack.dll", "cvmove.exe", "install.inf", "readme.txt"}) {
        ASSERT_TRUE(WriteWholeFile(disk + "\\" + name, name));
    }
    report = scratch.file("report.txt");
}

void Bootstrap::TearDown() { DeleteFileA(WindowsFile("cvmove.ini").c_str()); }

SetupRun Bootstrap::run(const std::string& arguments, const std::string& workingDirectory,
                        const std::string& program) {
    ChildOptions options;
    options.argv = {program.empty() ? disk + "\\setup.exe" : program};
    // The program path is quoted here; `arguments` follows exactly as the test wrote it, so tests
    // can try unusual quoting.
    options.rawCommandLine = "\"" + options.argv[0] + "\" " + arguments;
    options.env = {{"TMP", temp}, {"TEMP", temp}};
    options.workingDirectory = workingDirectory;
    SetupRun run;
    run.child = ChildProcess::Start(options);
    if (run.child) {
        run.child->closeInput();
        run.status = run.child->waitForExit(30s);
    }
    return run;
}

SilentRun Bootstrap::runSilently(const std::string& arguments, bool closeBoxes) {
    SilentRun result;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // No standard streams at all: a message then has nowhere to go but a window.
    startup.dwFlags = STARTF_USESTDHANDLES;
    std::string commandLine = "\"" + disk + "\\setup.exe\" " + arguments;
    std::string environment = EnvironmentWithTemporary(temp);
    PROCESS_INFORMATION started{};
    const auto begun = std::chrono::steady_clock::now();
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, &environment[0], nullptr, &startup,
                        &started)) {
        // A non-fatal failure, because the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        ADD_FAILURE() << "setup.exe cannot be started: error " << GetLastError();
        return result;
    }
    WindowWatch watch;
    watch.pid = started.dwProcessId;
    // Nothing may wait for a person: the run ends well within the bound.
    const auto bound = begun + 20s;
    // The 10 ms wait is also the polling interval: each timeout leads to one look at the windows.
    while (WaitForSingleObject(started.hProcess, 10) == WAIT_TIMEOUT) {
        EnumWindows(&NoteVisibleWindow, reinterpret_cast<LPARAM>(&watch));
        for (HWND window : watch.fresh) {
            result.shownWindows.push_back(WindowText(window));
            if (closeBoxes && result.shownWindows.back() == "Setup") {
                // Read before the button is pressed, since that closes the box. Just the first
                // box's text is kept, but the title of each new window is recorded.
                if (result.boxText.empty()) result.boxText = MessageBoxText(window);
                PressButton(window, IDOK);
            }
        }
        // Emptied after each look, or the same windows would be recorded again; `seen` keeps them
        // from coming back.
        watch.fresh.clear();
        if (std::chrono::steady_clock::now() > bound) {
            TerminateProcess(started.hProcess, 99);
            // TerminateProcess returns before the process has ended, so its end is awaited before
            // the exit code is read.
            WaitForSingleObject(started.hProcess, 5000);
            break;
        }
    }
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
    DWORD code = 0;
    // 99 is the code given to a run stopped at the time limit, so such a run sets no status.
    if (GetExitCodeProcess(started.hProcess, &code) && code != 99 && code != STILL_ACTIVE) {
        result.status = static_cast<int>(code);
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return result;
}

std::string Bootstrap::authorDistribution(const std::string& project) {
    if (!WriteWholeFile(scratch.file("p.cvp"), project)) {
        ADD_FAILURE() << "the project file cannot be written";
        return std::string();
    }
    ToolRun author =
        RunTool(BuildFile("companions\\authoring\\cvauthor.exe"), {scratch.file("p.cvp"), scratch.file("out")});
    if (author.status != 0) {
        ADD_FAILURE() << "cvauthor ended with " << author.status << ": " << (author.child ? author.child->errors() : "");
        return std::string();
    }
    return scratch.file("out\\setup.exe");
}

bool Bootstrap::temporaryDirectoryGone() const {
    for (const auto& entry : fs::directory_iterator(temp)) {
        if (entry.path().filename() != "setup.log") return false;
    }
    return true;
}

}  // namespace pellam::test
