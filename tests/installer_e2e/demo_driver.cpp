// installer_demo_driver: Pellam's installation round trip answered from
// outside, one step a command, as `make demo` shows it (README.md, "The
// demonstration's driver"). It answers setup.exe's and the uninstaller's
// dialogs as a user does, starts the installed launcher, and takes and
// compares the machine snapshots that say what the round trip left.

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/installer_e2e/machine_walk_win32.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tests/support/window_driver.h"

namespace pellam::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Performs one step of the round trip per run and returns its exit status. Main checks the command
// line against the table in Commands and hands the step its Options and, where windows are shown,
// a Pauses. Install and Uninstall drive a program through WindowDriver: they wait for a window
// with Expect, report its texts and answer it, while a RoadWatch notes the processes that come and
// go. Start runs the launcher as a child process and judges it by the record its IDE writes.
// Snapshot writes a machine listing that Compare later reads back, so the order is snapshot,
// steps, snapshot, compare.
constexpr char kProgram[] = "installer_demo_driver";

// The options and argument counts stand a second time in Commands(), which is what Main checks
// against; change the two together.
constexpr char kUsage[] =
    "usage: installer_demo_driver COMMAND ARGUMENTS\n"
    "\n"
    "  install DISKS [--directory DIR] [--group NAME]\n"
    "      runs DISKS\\setup.exe and answers its dialogs: the welcome page, the\n"
    "      destination (DIR, default: the script's own), the program group (NAME,\n"
    "      default: the script's own), the completion message\n"
    "  start INSTALLATION --java JAVA [--record FILE]\n"
    "      starts INSTALLATION\\bin\\pellam.exe with JAVA as its Java (the test\n"
    "      IDE's java.exe: the product brings none), waits until the IDE runs in\n"
    "      the installation with its jar, and shuts it down from the monitor\n"
    "      window; the IDE's record goes to FILE (default: a scratch file)\n"
    "  uninstall INSTALLATION\n"
    "      runs INSTALLATION\\cvmain.exe, the uninstaller, and answers its simple\n"
    "      dialog; waits until its road (the drive's root, cvmove.exe) has ended\n"
    "  snapshot FILE\n"
    "      writes the machine's snapshot (files of C:, the registry, win.ini and\n"
    "      system.ini) to FILE, one entry a line\n"
    "  compare BEFORE AFTER [--left-behind]\n"
    "      prints what differs from snapshot BEFORE to snapshot AFTER; with\n"
    "      --left-behind, sorts it into what stays by design and what is left\n"
    "      behind, and fails when anything is left behind\n"
    "\n"
    "  install, start and uninstall also take --pause-dir DIR: at each window\n"
    "  worth a look they print \"showing: NAME\" and wait (at most 30 s) until\n"
    "  DIR\\NAME.done exists, so that a watcher can take a screenshot first\n"
    "\n"
    "A path that begins with / is one of the Unix file system (Wine's drive Z:).\n"
    "Exit status: 0 done, 1 the step failed, 2 a wrong command line.\n";

// The installer's message boxes number their buttons from 103; the other
// ids are those of the dialogs' templates.
constexpr int kFirstButton = 103;
constexpr int kPromptEntry = 102, kPromptGroups = 601;
constexpr int kProgressAction = 101, kProgressGauge = 104;
// The button that begins the uninstall. Its text turns to "&Stop" once the pass runs, and
// Uninstall waits for that.
constexpr int kUndoStart = 1;
constexpr int kMonitorShutdown = 9997;

// Flushed after each line: when standard output is a pipe it is buffered in blocks, and a watcher
// would not see "showing: NAME" until after the step had waited for it.
void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A failed step: says why on standard error.
int Failed(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
    return 1;
}

int Usage(const std::string& why) {
    std::fprintf(stderr, "%s: %s; see %s --help\n", kProgram, why.c_str(), kProgram);
    return 2;
}

// "/tmp/out" becomes "Z:\tmp\out". A path that does not begin with / is returned as it is, even if
// it has slashes further on.
std::string WindowsPath(std::string path) {
    if (path.empty() || path[0] != '/') return path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return "Z:" + path;
}

std::string Since(Clock::time_point start) {
    // Cut to tenths, not rounded: 12399 ms gives 123 tenths and is shown as "12.3 s".
    const long long tenths = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// A window's texts on one line, for the step's report.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = '|';
    return text;
}

// The processes a road went through, in the order they were first seen.
class RoadWatch {
public:
    // Holds a reference, so the driver must outlive the watch; the steps declare the driver first.
    explicit RoadWatch(WindowDriver& driver) : driver_(driver) {}

    // The processes are polled, so one that starts and ends between two calls is not seen;
    // WaitUntil calls this on each of its rounds to keep the gaps short. A process is listed once
    // by its id, and an id that the system gives out again later is not listed a second time.
    void note() {
        for (DWORD pid : driver_.runningProcesses()) {
            if (seen_.count(pid)) continue;
            const std::string path = ImagePath(pid);
            if (path.empty()) continue;  // not yet loaded: next time
            seen_.insert(pid);
            road_.push_back(path);
        }
    }

    std::string road() const {
        std::string shown;
        for (const std::string& step : road_) shown += (shown.empty() ? "" : " -> ") + step;
        return shown;
    }

private:
    static std::string ImagePath(DWORD pid) {
        // Reading another process's module name needs both of these rights. A process that has
        // ended or cannot be opened gives an empty string, which note() takes as "try again".
        win32::OwnedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
        char path[MAX_PATH] = {};
        if (!process || GetModuleFileNameExA(process.get(), nullptr, path, sizeof path) == 0) return std::string();
        return path;
    }

    WindowDriver& driver_;
    std::set<DWORD> seen_;
    std::vector<std::string> road_;
};

// The condition is tested before the clock, so it is tested at least once even with a timeout of
// 0. Several callers also use it to fetch a value: it assigns a window or an exit status and says
// whether there was one.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout, RoadWatch* watch = nullptr) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        if (watch) watch->note();
        if (condition()) return true;
        if (Clock::now() > end) return false;
        SleepMilliseconds(20);
    }
}

// A command's arguments and options as the command line gave them.
struct Options {
    // Main has checked the count of the arguments against the command's table entry before a step
    // runs, so the steps index them without looking.
    std::vector<std::string> arguments;
    std::map<std::string, std::string> values;  // "--java" -> path
    std::map<std::string, bool> flags;          // "--left-behind"
};

class Pauses {
public:
    explicit Pauses(std::string directory) : directory_(std::move(directory)) {}

    // Names a window worth a look; with a pause directory, waits for the
    // watcher to say it has looked.
    void at(const std::string& name) {
        // The line is printed even without a pause directory; only the wait depends on it.
        Say("showing: " + name);
        if (directory_.empty()) return;
        // The file is not removed afterwards, so the directory must hold no .done files when a
        // step begins: one from an earlier run would end the wait at once.
        const std::string done = directory_ + "\\" + name + ".done";
        // Nobody looking is reported but does not fail the step, which goes on after 30 s.
        if (!WaitUntil([&] { return PathExists(done); }, 30s)) Say("(nobody looked at " + name + " within 30 s)");
    }

private:
    std::string directory_;
};

HWND Expect(WindowDriver& driver, const WindowMatch& match, const std::string& what, RoadWatch& watch,
            std::chrono::milliseconds timeout = 30s) {
    HWND window = nullptr;
    // waitFor looks once, with a timeout of 0, and WaitUntil does the waiting, so that the watch
    // can note new processes between two looks. On a timeout the failure has been reported here,
    // and a caller that gets null just returns 1.
    WaitUntil([&] { return (window = driver.waitFor(match, 0ms)) != nullptr; }, timeout, &watch);
    if (window == nullptr) Failed("no " + what + " within " + std::to_string(timeout.count() / 1000) +
                                  " s; the road shows:\n" + driver.describe());
    return window;
}

WindowMatch Titled(const std::string& title, int controlId = 0) {
    WindowMatch match;
    match.title = title;
    match.controlId = controlId;
    return match;
}

// Brings a window the watcher is to see in front of the others.
void Raise(HWND window) {
    // The flags make the zeros for position and size count for nothing. Windows may refuse
    // SetForegroundWindow to a program that is not in the foreground, so the window is also put at
    // the top of the stacking order.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(window);
}

// Wine starts its desktop process with the first window of a session, in
// the current directory of the program that made it; started by the
// installer, it would hold the installer's temporary directory.
void StartDesktopHere() {
    // The window lacks WS_VISIBLE, so it does not show, and its owner destroys it when the
    // function returns. STATIC is a class of the system and needs no registration. Call this
    // before the program under watch is started, or that program makes the first window.
    win32::OwnedWindow window(CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
}

int Install(const Options& options, Pauses& pauses) {
    const std::string disks = WindowsPath(options.arguments[0]);
    const std::string setup = disks + "\\setup.exe";
    if (!PathExists(setup)) return Failed("no " + setup);
    const auto directory = options.values.find("--directory");
    const auto group = options.values.find("--group");
    // A directory from the command line can be refused before setup.exe runs. The script's own
    // default is known only once its prompt shows, so the same check is made there.
    if (directory != options.values.end() && PathExists(directory->second))
        return Failed(directory->second + " exists already: uninstall it or remove it first");
    StartDesktopHere();
    const auto started = Clock::now();
    WindowDriver driver("\"" + setup + "\"", disks);
    if (!driver.started()) return Failed("cannot start " + setup);
    RoadWatch watch(driver);
    Say("started " + setup);

    HWND welcome = Expect(driver, Titled("Welcome"), "welcome page", watch);
    if (!welcome) return 1;
    Say("welcome page: " + OneLine(WindowDriver::texts(welcome)));
    pauses.at("install-welcome");
    if (!WindowDriver::press(welcome, "&Continue")) return Failed("the welcome page has no Continue button");
    // The next window is looked for after this one has gone, so the search cannot meet a page
    // already answered.
    WindowDriver::gone(welcome, 10s);

    HWND destination = Expect(driver, Titled("Destination Directory", kPromptEntry), "destination prompt", watch);
    if (!destination) return 1;
    // Read before an answer overwrites it, so that the report can show the default beside the
    // answer.
    const std::string offered = ControlText(destination, kPromptEntry);
    std::string target = offered;
    if (directory != options.values.end()) {
        WindowDriver::setText(destination, kPromptEntry, directory->second);
        target = directory->second;
    } else if (PathExists(target)) {
        return Failed(target + " exists already: uninstall it or remove it first");
    }
    Say("destination prompt: default \"" + offered + "\", answered \"" + target + "\"");
    WindowDriver::press(destination, IDOK);
    WindowDriver::gone(destination, 10s);

    HWND prompt = Expect(driver, Titled("Program Group", kPromptGroups), "program group prompt", watch);
    if (!prompt) return 1;
    if (group != options.values.end()) WindowDriver::setText(prompt, kPromptGroups, group->second);
    // Read back from the control and not taken from the option, so the report is right for the
    // script's default too.
    const std::string groupName = ControlText(prompt, kPromptGroups);
    Say("program group prompt: answered \"" + groupName + "\"");
    WindowDriver::press(prompt, IDOK);
    WindowDriver::gone(prompt, 10s);

    WindowMatch progressMatch;
    // This window is looked for by its gauge's id alone; no title is given.
    progressMatch.controlId = kProgressGauge;
    if (HWND progress = Expect(driver, progressMatch, "copy progress window", watch)) {
        // Drawn once its lines have their first texts.
        WaitUntil([&] { return !ControlText(progress, kProgressAction).empty(); }, 2s, &watch);
        // The wait above gives up after 2 s without failing, so the texts are reported even if the
        // action line is still empty.
        Say("copy progress window: " + OneLine(WindowDriver::texts(progress)));
        pauses.at("install-copy");
    } else {
        return 1;
    }

    // The copying goes on while this waits, so it has 120 s and not the usual 30.
    HWND done = Expect(driver, Titled("Installation Completed"), "completion message", watch, 120s);
    if (!done) return 1;
    Say("completion message: " + OneLine(WindowDriver::texts(done)));
    WindowDriver::press(done, kFirstButton);
    std::optional<DWORD> status;
    // Asks for the exit status without waiting, so that WaitUntil can go on noting the processes
    // that setup.exe starts near its end.
    WaitUntil([&] { return (status = driver.exitCode(0ms)).has_value(); }, 60s, &watch);
    Say("road: " + watch.road());
    if (!status) return Failed("setup.exe did not end within 60 s; the road shows:\n" + driver.describe());
    Say("setup.exe ended with " + std::to_string(*status) + " after " + Since(started));
    if (*status != 0) return Failed("setup.exe ended with " + std::to_string(*status));
    // Exit status 0 alone does not show that the product arrived, so these files are looked for in
    // the directory the prompt was answered with.
    for (const char* file : {"bin\\pellam.exe", "pellam.jar", "cvmain.exe", "cvlog3.000"})
        if (!PathExists(target + "\\" + file)) return Failed("installed, but " + target + "\\" + file + " is not there");
    Say("installed into " + target);
    return 0;
}

int Start(const Options& options, Pauses& pauses) {
    const std::string target = WindowsPath(options.arguments[0]);
    const std::string launcher = target + "\\bin\\pellam.exe";
    const auto java = options.values.find("--java");
    // --java is required, but the command table lists just which options are allowed, so its
    // absence is found here and ends with status 2.
    if (java == options.values.end()) return Usage("start needs --java JAVA");
    if (!PathExists(launcher)) return Failed("no " + launcher);
    if (!PathExists(WindowsPath(java->second))) return Failed("no " + WindowsPath(java->second));
    // Must live until the function returns, as the record may lie in it and is read up to the last
    // checks.
    ScratchDirectory scratch;
    const auto given = options.values.find("--record");
    const std::string record = given != options.values.end() ? WindowsPath(given->second) : scratch.file("ide.txt");
    // A record from an earlier run would satisfy the wait for "cwd=" before the new IDE had
    // started.
    DeleteFileA(record.c_str());

    StartDesktopHere();
    ChildOptions child;
    child.argv = {launcher};
    child.env["PELLAM_JAVA"] = WindowsPath(java->second);
    child.env["TESTIDE_RECORD"] = record;
    // PATH is cut down to the Windows directories and the variables below are removed, so the
    // caller's environment cannot supply another Java, home or class path. What the launcher finds
    // is the installation and the Java named here.
    child.env["PATH"] = "C:\\windows\\system32;C:\\windows";
    child.unsetEnv = {"PELLAM_HOME", "PELLAM_CLASSPATH", "PELLAM_EXTENSIONS", "TESTIDE_BEHAVIOUR"};
    const auto started = Clock::now();
    auto process = ChildProcess::Start(child);
    if (!process) return Failed("cannot start " + launcher);
    Say("started " + launcher + " with PELLAM_JAVA=" + WindowsPath(java->second));
    HWND monitor = nullptr;
    // Looks by class name over the whole desktop and not within the child process, so no other
    // launcher may be running: its window could be taken for this one.
    if (!WaitUntil([&] { return (monitor = FindWindowA("PellamClass", nullptr)) != nullptr; }, 20s)) {
        // While the launcher may still run, each failure kills it before returning, so that it
        // does not outlive the step.
        process->kill();
        return Failed("no monitor window within 20 s");
    }
    if (!WaitForFileContaining(record, "cwd=", 20s)) {
        process->kill();
        return Failed("the IDE did not start within 20 s; its record:\n" + ReadWholeFile(record));
    }
    // This copy is the record as it stands before the shutdown. The directory and class path are
    // checked in it later, while the exit request, which comes afterwards, is waited for in the
    // file.
    const std::string ide = ReadWholeFile(record);
    Say("the IDE runs after " + Since(started) + "; it recorded:");
    std::printf("%s", ide.c_str());
    // The monitor stays minimized while the IDE runs; a user looks at it
    // by restoring it.
    ShowWindow(monitor, SW_RESTORE);
    Raise(monitor);
    Say("the monitor window restored: " + OneLine(WindowText(monitor)));
    // Gives the restored window time to draw before a watcher takes its picture.
    SleepMilliseconds(300);
    pauses.at("launcher-monitor");
    // Looks like a click on the shutdown button: the control's id in the low word, BN_CLICKED in
    // the high one. It is posted and not sent, so this program does not wait inside the call while
    // the monitor handles it.
    PostMessageA(monitor, WM_COMMAND, MAKEWPARAM(kMonitorShutdown, BN_CLICKED), 0);
    const auto status = process->waitForExit(20s);
    if (!status) {
        process->kill();
        return Failed("the launcher did not end within 20 s of the shutdown");
    }
    Say("shut down from the monitor window; the launcher ended with " + std::to_string(*status));
    // These checks come after the shutdown, so a failing one leaves no IDE running. The line break
    // ends the match: a record of C:\Pellam2 does not pass for C:\Pellam. The comparison is exact,
    // so INSTALLATION must be spelt the way the IDE records its directory.
    if (ide.find("cwd=" + target + "\n") == std::string::npos) return Failed("the IDE did not run in " + target);
    if (ide.find("-classpath \"pellam.jar\"") == std::string::npos) return Failed("the IDE ran without the installed jar");
    if (!WaitForFileContaining(record, "request exit", 5s)) return Failed("the IDE was not asked to exit");
    return *status == 0 ? 0 : Failed("the launcher ended with " + std::to_string(*status));
}

int Uninstall(const Options& options, Pauses& pauses) {
    const std::string target = WindowsPath(options.arguments[0]);
    const std::string uninstaller = target + "\\cvmain.exe";
    if (!PathExists(uninstaller)) return Failed("no " + uninstaller);
    StartDesktopHere();
    const auto started = Clock::now();
    WindowDriver driver("\"" + uninstaller + "\"");
    if (!driver.started()) return Failed("cannot start " + uninstaller);
    RoadWatch watch(driver);
    Say("started " + uninstaller);
    HWND dialog = Expect(driver, Titled("Uninstall Pellam", kUndoStart), "uninstall dialog", watch);
    if (!dialog) return 1;
    Say("uninstall dialog: " + OneLine(WindowDriver::texts(dialog)));
    WindowDriver::press(dialog, kUndoStart);
    HWND confirm = Expect(driver, Titled("Confirm Uninstall"), "confirmation", watch);
    if (!confirm) return 1;
    Say("confirmation: " + OneLine(WindowDriver::texts(confirm)));
    WindowDriver::press(confirm, kFirstButton);
    // The dialog stays up during the pass and its start button changes its text, which shows that
    // the confirmation was taken. Only then is the dialog raised for the watcher.
    if (!WaitUntil([&] { return ControlText(dialog, kUndoStart) == "&Stop"; }, 10s, &watch))
        return Failed("the pass did not begin; the road shows:\n" + driver.describe());
    Raise(dialog);
    SleepMilliseconds(300);
    pauses.at("uninstall-pass");
    HWND finished = Expect(driver, Titled("Uninstall Completed"), "finish message", watch, 60s);
    if (!finished) return 1;
    Say("finish message: " + OneLine(WindowDriver::texts(finished)));
    WindowDriver::press(finished, kFirstButton);
    // Ended processes are not enough: the uninstaller's program must also be gone, both from the
    // installation and from the drive's root, before the step counts as done.
    const bool ended = WaitUntil(
        [&] { return driver.allEnded() && !PathExists("C:\\cvmain.exe") && !PathExists(uninstaller); }, 30s, &watch);
    Say("road: " + watch.road());
    if (!ended) return Failed("the uninstaller's road did not end within 30 s; it shows:\n" + driver.describe());
    // An installation directory that is still there is reported without failing the step; whether
    // something was left behind is for `compare` to judge.
    Say("uninstalled after " + Since(started) + (PathExists(target) ? "; " + target + " is still there" : "; " + target + " is gone"));
    return 0;
}

int Snapshot(const Options& options) {
    const std::string file = WindowsPath(options.arguments[0]);
    const auto started = Clock::now();
    const MachineSnapshot snapshot = TakeMachineSnapshot(WineVolatilePaths());
    // The listing is the text form that MachineSnapshot::FromListing reads back in ReadSnapshot.
    if (!WriteWholeFile(file, snapshot.listing())) return Failed("cannot write " + file);
    Say("snapshot: " + std::to_string(snapshot.size()) + " entries in " + Since(started) + ", written to " + file);
    return 0;
}

bool ReadSnapshot(const std::string& file, MachineSnapshot& snapshot) {
    // This text stands when the file does not exist, as the && then skips FromListing; for a file
    // that is there but cannot be read as a listing, FromListing is handed `error` to say why.
    std::string error = "no such file";
    if (PathExists(file) && MachineSnapshot::FromListing(ReadWholeFile(file), snapshot, error)) return true;
    Failed(file + ": " + error);
    return false;
}

int Compare(const Options& options) {
    MachineSnapshot before, after;
    // Stops at the first snapshot that cannot be read, so there is one message, already printed by
    // ReadSnapshot.
    if (!ReadSnapshot(WindowsPath(options.arguments[0]), before) || !ReadSnapshot(WindowsPath(options.arguments[1]), after))
        return 1;
    const std::vector<std::string> changes = after.differencesFrom(before);
    if (!options.flags.count("--left-behind")) {
        for (const std::string& line : changes) Say(line);
        Say(std::to_string(changes.size()) + " differences");
        // A plain comparison succeeds however many differences it prints; with --left-behind the
        // residue decides the status.
        return 0;
    }
    // The changes that may outlast the product are named here. A further one by design must be
    // added to this list, or it counts as left behind.
    const SortedChanges sorted = SortChanges(changes, {kSharedHelper, kFontFile, kFontValue});
    for (const std::string& line : sorted.lasting) Say("stays by design: " + line);
    for (const std::string& line : sorted.residue) Say("left behind: " + line);
    Say(std::to_string(sorted.residue.size()) + " left behind, " + std::to_string(sorted.lasting.size()) +
        " staying by design");
    return sorted.residue.empty() ? 0 : 1;
}

// What Main accepts for a command: the exact number of plain arguments, the options that take the
// next word as their value, and those that stand alone. Any other option is refused.
struct Command {
    const char* name;
    std::size_t arguments;
    std::vector<std::string> valueOptions;
    std::vector<std::string> flagOptions;
};

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"install", 1, {"--directory", "--group", "--pause-dir"}, {}},
        {"start", 1, {"--java", "--record", "--pause-dir"}, {}},
        {"uninstall", 1, {"--pause-dir"}, {}},
        {"snapshot", 1, {}, {}},
        {"compare", 2, {}, {"--left-behind"}},
    };
    return commands;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    for (const std::string& entry : list)
        if (entry == item) return true;
    return false;
}

int Main(int argc, char** argv) {
    // Help is recognized only as the sole argument; after a command, --help is treated as an
    // option that command does not have.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (argc < 2) return Usage("no command");
    const std::string name = argv[1];
    const Command* command = nullptr;
    for (const Command& candidate : Commands())
        if (name == candidate.name) command = &candidate;
    if (!command) return Usage("unknown command \"" + name + "\"");
    Options options;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        // rfind with position 0 can match at the start alone, so this tests for the prefix without
        // searching the whole word.
        if (argument.rfind("--", 0) == 0) {
            if (Contains(command->flagOptions, argument)) {
                options.flags[argument] = true;
            } else if (Contains(command->valueOptions, argument)) {
                // The value is the next word, whatever it looks like, but not an empty one. In
                // `install D --group X` the option is at index 3; the increment moves to 4 for X,
                // and the loop goes on from 5. An option given twice keeps its last value.
                if (i + 1 >= argc || argv[i + 1][0] == '\0') return Usage(argument + " needs a value");
                options.values[argument] = argv[++i];
            } else {
                return Usage(name + " has no option " + argument);
            }
        } else {
            options.arguments.push_back(argument);
        }
    }
    // The steps read arguments[0] and, for compare, arguments[1] without a check of their own and
    // rely on this one.
    if (options.arguments.size() != command->arguments)
        return Usage(name + " takes " + std::to_string(command->arguments) + " argument" +
                     (command->arguments == 1 ? "" : "s") + ", not " + std::to_string(options.arguments.size()));
    for (const std::string& argument : options.arguments)
        if (argument.empty()) return Usage("an empty argument");
    const auto pauseDirectory = options.values.find("--pause-dir");
    // Without --pause-dir the directory is empty, and Pauses then prints its lines without
    // waiting.
    Pauses pauses(pauseDirectory == options.values.end() ? std::string() : WindowsPath(pauseDirectory->second));
    if (name == "install") return Install(options, pauses);
    if (name == "start") return Start(options, pauses);
    if (name == "uninstall") return Uninstall(options, pauses);
    if (name == "snapshot") return Snapshot(options);
    // The name is known to be in the table, so what remains here is "compare". A command added to
    // the table needs its own line above, or it would run as a comparison.
    return Compare(options);
}

}  // namespace
}  // namespace pellam::test

int main(int argc, char** argv) { return pellam::test::Main(argc, argv); }
