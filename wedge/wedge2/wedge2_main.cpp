// wedge2.exe: the second stage wedge.exe starts in a console of its own. It
// changes to the working directory, composes and finds the command, starts
// the target connected as the mode says, and watches two processes: the
// target, whose end it reports with the exit code, and wedge, whose end is
// the order to stop the target (gently first, by force last). Everything it
// says goes to its standard error, the stream the IDE reads.

#include "cmdline/split_command_line.h"
#include "common/command_text.h"
#include "common/environment_block.h"
#include "common/wedge_flags.h"
#include "console.h"
#include "debug_pump.h"
#include "error_output.h"
#include "run_state.h"
#include "win32/console_window.h"
#include "win32/environment.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace pellam::wedge2 {

// Derived from the flags on each call, so it means something only after StartUpChecks has stored
// them. RedirectFor9x asks it whether to make an input pipe, StopTarget whether to send a newline.
bool RunState::newlineOnStop() const { return wedge::HasFlag(flags, wedge::NEWLINE_ON_STOP); }

// One state for the whole program. The threads get its address, and static storage keeps it valid
// for those still running when Main returns.
RunState& Run() {
    static RunState run;
    return run;
}

namespace {

constexpr DWORD kPipeBuffer = 16384;
constexpr DWORD kRelayChunk = 4096;

// The modes in which the target writes to the console handles of the run. MODE_CONSOLE is not
// among them: it takes only its input from the console.
bool ScreenMode(const RunState& run) {
    return run.mode == wedge::MODE_MSDOS_WINDOW || run.mode == wedge::MODE_DEBUG;
}

std::string EnvironmentOrEmpty(const char* name) { return win32::GetEnvironmentValue(name).value_or(""); }

// TRUE marks the event as handled, so the default handler does not end this program on a Ctrl+C or
// Ctrl+Break in its console.
BOOL WINAPI IgnoreControlEvents(DWORD) { return TRUE; }

// ---- windows of a process ----

struct WindowWalk {
    DWORD pid;
    enum class Action { RaiseTopmost, PostClose } action;
    bool postFailed = false;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM parameter) {
    auto& walk = *reinterpret_cast<WindowWalk*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != walk.pid) return TRUE;
    if (walk.action == WindowWalk::Action::PostClose) {
        if (!PostMessageA(window, WM_CLOSE, 0, 0)) walk.postFailed = true;
        return TRUE;
    }
    // Owned windows are left to follow their owner, and windows already topmost are not touched
    // again on each pass. SWP_ASYNCWINDOWPOS posts the request to the window's thread, so a target
    // that does not answer cannot block the caller.
    if ((GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0 && GetWindow(window, GW_OWNER) == nullptr)
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    return TRUE;
}

void RaiseWindowsOf(DWORD pid) {
    WindowWalk walk{pid, WindowWalk::Action::RaiseTopmost};
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&walk));
}

// This program's own windows, and its console window, which may belong to
// another process (the console host).
void RaiseOwnWindows() {
    RaiseWindowsOf(GetCurrentProcessId());
    // The walk above skips a console window that belongs to another pid, so that window is fetched
    // and tested on its own.
    HWND console = win32::ConsoleWindow();
    if (console && (GetWindowLongA(console, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0 &&
        GetWindow(console, GW_OWNER) == nullptr)
        SetWindowPos(console, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

DWORD WINAPI WindowThread(void* runState) {
    RunState& run = *static_cast<RunState*>(runState);
    // Repeated because the target may open windows at any time. Watch sets the flag when it ends,
    // and the thread notices it after at most one sleep of about 100 ms.
    while (!run.stopWindowThread) {
        RaiseWindowsOf(run.targetPid);
        Sleep(100);
    }
    return 0;
}

// ---- output relay (Windows 9x family, pipe mode) ----

DWORD WINAPI OutputRelayThread(void* runState) {
    RunState& run = *static_cast<RunState*>(runState);
    HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) {
        Report(" error: failed to get stderr handle for pass-through.", GetLastError());
        return 0;
    }
    char buffer[kRelayChunk];
    for (;;) {
        DWORD got = 0;
        // The read blocks until data arrive or the last write end is closed. The latter gives
        // ERROR_BROKEN_PIPE, the normal end of the output, and so is not reported. It can come
        // only after this program has closed its own write end, which CloseInheritedEnds does.
        if (!ReadFile(run.outputPipeRead, buffer, sizeof buffer, &got, nullptr)) {
            DWORD error = GetLastError();
            if (error != ERROR_BROKEN_PIPE) Report(" warning: output redirect read failed.", error);
            return 0;
        }
        // A zero-byte write at the other end makes the read succeed with nothing in it; that is
        // not the end of the output, so the loop goes on.
        if (got > 0) WriteRelayed(stream, buffer, got);
    }
}

// ---- start-up ----

struct Arguments {
    // Entries 1 to 3 are the parent pid, the flags and the wedge-to-wedge flags. The accessors
    // index without a check, so they need at least seven entries, which StartUpChecks tests first.
    // With exactly seven, commandArguments is empty.
    std::vector<std::string> all;
    const std::string& notFoundMessage() const { return all[4]; }
    const std::string& workingDirectory() const { return all[5]; }
    const std::string& command() const { return all[6]; }
    std::vector<std::string> commandArguments() const { return {all.begin() + 7, all.end()}; }
};

// The checks before anything is started; false ends the program.
bool StartUpChecks(RunState& run, const Arguments& args) {
    if (args.all.size() < 7) {
        Print(" ----Pellam wedge2 internal error: too few arguments to wedge2.\n");
        return false;
    }
    // StartTarget depends on this change: it reads the current directory back for the command
    // search, and the target inherits it because CreateProcessA is given no directory.
    if (!SetCurrentDirectoryA(args.workingDirectory().c_str())) {
        Report(" error: unable to change working directory to \"" + args.workingDirectory() + "\".", GetLastError());
        return false;
    }
    auto parentPid = wedge::ReadDecimal(args.all[1], nullptr, true);
    if (!parentPid || *parentPid < 0) {
        Print(" ----Pellam wedge2 internal error: bad pid argument to wedge2.\n");
        return false;
    }
    // Opened before the remaining numbers are parsed, so the two argument failures below have to
    // close it again.
    run.parentProcess = OpenProcess(PROCESS_QUERY_INFORMATION, TRUE, static_cast<DWORD>(*parentPid));
    if (!run.parentProcess) {
        Report(" error: could not open parent process handle.", GetLastError());
        return false;
    }
    auto flags = wedge::ReadDecimal(args.all[2], nullptr, true);
    if (!flags) {
        Print(" ----Pellam wedge2 internal error: bad flags argument to wedge2.\n");
        CloseReported(run.parentProcess, "parent handle (1)");
        return false;
    }
    auto wedgeToWedge = wedge::ReadDecimal(args.all[3], nullptr, true);
    if (!wedgeToWedge) {
        Print(" ----Pellam wedge2 internal error: bad wedge_to_wedge_flags argument to wedge2.\n");
        CloseReported(run.parentProcess, "parent handle (2)");
        return false;
    }
    // Passing through the unsigned type keeps the low 32 bits as a pattern: -1 becomes 4294967295
    // and then -1 again.
    run.flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(*flags));
    run.mode = wedge::ConnectMode(run.flags);
    run.verbose = wedge::HasFlag(run.flags, wedge::VERBOSE);
    run.keepOnTop = wedge::HasFlag(run.flags, wedge::KEEP_ON_TOP);
    // Only bit 0 counts: 3 asks for the class path, 2 does not. Arguments that already carry a
    // class path take precedence over the request.
    run.addClassPath = (*wedgeToWedge & 1) != 0 && !wedge::ArgumentsCarryClassPath(args.commandArguments());

    if (run.verbose) {
        Print(" ----PELLAM wedge2: pid for wedge2 is " + std::to_string(GetCurrentProcessId()) + ".\n");
        if (wedge::HasFlag(run.flags, wedge::SHOW_CLASSPATH))
            Print(" ----PELLAM wedge2: CLASSPATH is \"" + EnvironmentOrEmpty("CLASSPATH") + "\".\n");
    }
    if (run.keepOnTop && ScreenMode(run)) RaiseOwnWindows();
    if (run.verbose) {
        if (run.mode == wedge::MODE_CONSOLE) Print(" ----PELLAM wedge2: connect mode is console.\n");
        if (run.mode == wedge::MODE_DEBUG) Print(" ----PELLAM wedge2: connect mode is debug.\n");
    }
    // Pipe mode uses no console handles. Opening them comes last, so an earlier check that fails
    // leaves none behind.
    if (run.mode != wedge::MODE_PIPE && !OpenConsoleHandles(run)) return false;
    return true;
}

// ---- finding the command ----

enum class Search { Found, NotFound };

// SearchPath into `found`; a failure other than not-found is reported.
Search SearchFor(const char* path, const std::string& name, std::string& found, const char* warning) {
    char buffer[MAX_PATH + 1];
    char* filePart = nullptr;
    DWORD length = SearchPathA(path, name.c_str(), nullptr, MAX_PATH, buffer, &filePart);
    // On success the length excludes the terminating NUL; for a buffer that is too small it is the
    // size needed. With MAX_PATH at 260, a result of 259 is accepted, while 260 or more means the
    // path did not fit and counts as NotFound without a report.
    if (length > 0 && length < MAX_PATH) {
        found.assign(buffer, length);
        return Search::Found;
    }
    if (length == 0) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) Report(warning, error);
    }
    return Search::NotFound;
}

// A drive-absolute name is accepted without looking for the file; CreateProcessA finds out whether
// it exists. Other names are tried in the working directory first and then on PATH, so a local
// file hides one of the same name on PATH.
bool ResolveCommand(const std::string& fileName, const std::string& currentDirectory, std::string& path) {
    if (wedge::IsDriveAbsolute(fileName)) {
        path = fileName;
        return true;
    }
    if (SearchFor(currentDirectory.c_str(), fileName, path, " warning: could not search working directory.") ==
        Search::Found)
        return true;
    std::optional<std::string> searchPath = win32::GetEnvironmentValue("PATH");
    // Without a PATH variable the null pointer makes SearchPathA use the system's own search
    // order.
    return SearchFor(searchPath ? searchPath->c_str() : nullptr, fileName, path,
                     " warning: could not search system path.") == Search::Found;
}

// ---- standard handles on the Windows 9x family ----

// The pipe ends this program made inheritable for the target; closed right
// after process creation (the target holds its own copies).
struct InheritedEnds {
    HANDLE outputWrite = nullptr;
    HANDLE inputRead = nullptr;
    // Null means CloseInheritedEnds leaves that standard handle as it is, so a redirection that
    // failed halfway restores only what it had saved.
    HANDLE savedOutput = nullptr;
    HANDLE savedInput = nullptr;
};

// Both ends come out inheritable. The end this program keeps is therefore replaced by a duplicate
// that is not, since the target is created with handle inheritance on.
bool MakePipe(HANDLE& read, HANDLE& write) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreatePipe(&read, &write, &inherit, kPipeBuffer) != 0;
}

// Puts pipe ends in place of this program's own standard handles, for the one case in which
// StartTarget passes no handles in STARTUPINFO. On failure the ends already stored in `ends` are
// left to the caller, while the local ones are closed here.
bool RedirectFor9x(RunState& run, InheritedEnds& ends) {
    HANDLE self = GetCurrentProcess();
    HANDLE read = nullptr;
    if (!MakePipe(read, ends.outputWrite)) {
        Report(" error: could not create redirection pipe.", GetLastError());
        return false;
    }
    ends.savedOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!SetStdHandle(STD_OUTPUT_HANDLE, ends.outputWrite)) {
        Report(" error: could not redirect stdout.", GetLastError());
        CloseReported(read, "output pipe read handle (1)");
        return false;
    }
    BOOL duplicated = DuplicateHandle(self, read, self, &run.outputPipeRead, 0, FALSE, DUPLICATE_SAME_ACCESS);
    // Saved at once, because closing the inheritable original may change the last error before it
    // is reported.
    DWORD error = GetLastError();
    CloseReported(read, "inheritable output pipe read handle");
    if (!duplicated) {
        run.outputPipeRead = nullptr;
        Report(" error: could not duplicate read handle.", error);
        return false;
    }
    // The input pipe serves only to send a newline when the target is stopped; without that flag
    // the standard input stays as it was.
    if (!run.newlineOnStop()) return true;

    HANDLE write = nullptr;
    if (!MakePipe(ends.inputRead, write)) {
        Report(" error: could not create input redirection pipe.", GetLastError());
        return false;
    }
    ends.savedInput = GetStdHandle(STD_INPUT_HANDLE);
    if (!SetStdHandle(STD_INPUT_HANDLE, ends.inputRead)) {
        Report(" error: could not redirect stdin.", GetLastError());
        CloseReported(write, "input pipe write handle (1)");
        return false;
    }
    // The duplicate is not inheritable. A target holding a write end of its own input pipe would
    // never see the end of that input.
    duplicated = DuplicateHandle(self, write, self, &run.inputPipeWrite, 0, FALSE, DUPLICATE_SAME_ACCESS);
    error = GetLastError();
    CloseReported(write, "inheritable input pipe write handle");
    if (!duplicated) {
        run.inputPipeWrite = nullptr;
        Report(" error: could not duplicate write handle.", error);
        return false;
    }
    return true;
}

void CloseInheritedEnds(InheritedEnds& ends) {
    // The standard handles are put back before the ends are closed, so that they do not go on
    // naming closed handles.
    if (ends.savedOutput) SetStdHandle(STD_OUTPUT_HANDLE, ends.savedOutput);
    if (ends.savedInput) SetStdHandle(STD_INPUT_HANDLE, ends.savedInput);
    CloseReported(ends.outputWrite, "inheritable output pipe write handle");
    CloseReported(ends.inputRead, "inheritable input pipe read handle");
}

// ---- starting the target ----

DWORD StartTarget(RunState& run, const std::string& fileName, const std::string& argumentText) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;

    InheritedEnds ends;
    // False only for pipe mode on the Windows 9x family, where the standard handles are swapped
    // instead.
    bool explicitHandles = run.ntFamily || run.mode != wedge::MODE_PIPE;
    if (explicitHandles) {
        bool console = run.mode != wedge::MODE_PIPE;
        // The screen modes take all three handles from the console and pipe mode takes none.
        // MODE_CONSOLE is mixed: console input, but this program's own output and error streams.
        startup.hStdInput = console ? run.consoleInput : GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = ScreenMode(run) ? run.consoleOutput : GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = ScreenMode(run) ? run.consoleOutput2 : GetStdHandle(STD_ERROR_HANDLE);
        // GetStdHandle gives null when there is no such handle and INVALID_HANDLE_VALUE when it
        // fails, so both are tested.
        auto missing = [](HANDLE h) { return h == nullptr || h == INVALID_HANDLE_VALUE; };
        if (missing(startup.hStdInput)) {
            Report(" error: failed get stdin handle.", GetLastError());
            return kStartReported;
        }
        if (missing(startup.hStdOutput)) {
            Report(" error: failed to get stdout handle.", GetLastError());
            return kStartReported;
        }
        if (missing(startup.hStdError)) {
            Report(" error: failed to get stderr handle.", GetLastError());
            return kStartReported;
        }
        startup.dwFlags |= STARTF_USESTDHANDLES;
    } else if (!RedirectFor9x(run, ends)) {
        // The guard below does not exist yet, so the ends left by a failed redirection are closed
        // by hand.
        CloseInheritedEnds(ends);
        return kStartReported;
    }

    // From here every way out closes the inheritable ends.
    struct CloseEnds {
        InheritedEnds& ends;
        // Runs on success too, after the target has inherited its copies. Were the write end kept
        // open here, the relay thread would never see the pipe break.
        ~CloseEnds() { CloseInheritedEnds(ends); }
    } closeEnds{ends};

    char directory[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, directory);
    if (length == 0) {
        Report(" error: could not get current directory.", GetLastError());
        return kStartReported;
    }
    if (length >= MAX_PATH) {
        Report(" error: could not get current directory (2).", ERROR_INSUFFICIENT_BUFFER);
        return kStartReported;
    }
    std::string currentDirectory(directory, length);
    if (run.verbose) {
        OSVERSIONINFOA version{};
        version.dwOSVersionInfoSize = sizeof version;
        GetVersionExA(&version);
        Print(" ----Pellam wedge2: working directory is [" + currentDirectory + "] platform id is " +
              std::to_string(static_cast<int>(version.dwPlatformId)) + ".\n");
        if (run.mode == wedge::MODE_DEBUG)
            Print(" ----Pellam wedge2: target will run as a debug process (console connection).\n");
    }

    std::string path;
    // Resolved before any thread is created, so a command that is not found leaves no thread
    // running.
    if (!ResolveCommand(fileName, currentDirectory, path)) return kStartNotFound;

    if (!run.ntFamily) {
        DWORD_PTR type = SHGetFileInfoA(path.c_str(), 0, nullptr, 0, SHGFI_EXETYPE);
        WORD magic = LOWORD(type);
        // A type of 0 means the shell does not see an executable file, and the long path is kept.
        // For the two values tested here the command is started by its short path.
        if (type != 0 && (magic == 0x454E || magic == 0x5A4D)) {
            char shortPath[MAX_PATH + 1];
            DWORD shortLength = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
            if (shortLength == 0 || shortLength >= MAX_PATH) {
                Report(" error: could not get short path name.", GetLastError());
                return kStartReported;
            }
            path.assign(shortPath, shortLength);
        }
    }

    // The quotes keep a path with spaces in one piece, as CreateProcessA gets no separate
    // application name and takes the program from this line. The path C:\My Tools\a.exe with the
    // argument text -v gives "C:\My Tools\a.exe" -v.
    std::string commandLine = "\"" + path + "\"";
    if (!argumentText.empty()) commandLine += " " + argumentText;
    if (run.verbose) Print(" ----Pellam wedge2: actual command sent [" + commandLine + "].\n");

    if (run.mode == wedge::MODE_MSDOS_WINDOW && StartPrompt(run)) return kStartReported;

    if (run.mode == wedge::MODE_CONSOLE || run.mode == wedge::MODE_DEBUG) {
        run.inputThread = CreateThread(nullptr, 0, InputThread, &run, 0, nullptr);
        if (!run.inputThread) {
            Report(" error: could not create input redirect thread.", GetLastError());
            return kStartReported;
        }
    }
    if (!run.ntFamily && run.mode == wedge::MODE_PIPE) {
        // Started before the target, so that a reader is waiting when the first output comes. A
        // full pipe would otherwise block the target in its write.
        run.outputRelayThread = CreateThread(nullptr, 0, OutputRelayThread, &run, 0, nullptr);
        if (!run.outputRelayThread) {
            Report(" error: could not create output redirect thread.", GetLastError());
            return kStartReported;
        }
    }

    // Suspended, so that the handles and the pid are in the run and the window thread is created
    // before the target executes anything. The new process group gets the target's pid as its id,
    // which StopTarget relies on to address its control events.
    DWORD creation = CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP | CREATE_SEPARATE_WOW_VDM | CREATE_DEFAULT_ERROR_MODE;
    // Debug events go to the thread that created the process, so StartTarget and the loop in Watch
    // must run on the same thread, as they do in Main.
    if (run.mode == wedge::MODE_DEBUG) creation |= DEBUG_PROCESS;
    PROCESS_INFORMATION process{};
    BOOL created = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, creation, nullptr, nullptr,
                                  &startup, &process);
    DWORD error = created ? 0 : GetLastError();
    // A drive-absolute command is not searched for; a missing directory in
    // it is as much "does not exist" as a missing file.
    if (!created && error == ERROR_PATH_NOT_FOUND) error = kStartNotFound;
    // Zero means success to Main, so a failed creation that left no error code is returned as
    // kStartReported.
    if (!created) return error == 0 ? kStartReported : error;

    run.targetProcess = process.hProcess;
    run.targetThread = process.hThread;
    run.targetPid = process.dwProcessId;
    if (run.verbose) Print(" ----PELLAM wedge2: pid for process is " + std::to_string(run.targetPid) + ".\n\n");
    if (run.keepOnTop) {
        run.windowThread = CreateThread(nullptr, 0, WindowThread, &run, 0, nullptr);
        // Only a warning: the target still runs, but its windows are not kept on top.
        if (!run.windowThread) Report(" warning: could not create window thread.", GetLastError());
    }
    ResumeThread(run.targetThread);
    // A debugged target stands still at its first debug event until the
    // watching loop takes it, so waiting for it to be idle would only cost
    // the whole time-out.
    if (run.mode != wedge::MODE_DEBUG) WaitForInputIdle(run.targetProcess, 2000);
    return 0;
}

void ReportStartFailure(RunState& run, DWORD result, const Arguments& args) {
    CloseReported(run.parentProcess, "parent handle (3)");
    if (ScreenMode(run)) {
        run.targetTitle.clear();
        CloseReported(run.consoleOutput, "console output handle (2)");
        CloseReported(run.consoleOutput2, "second console output handle (2)");
    }
    if (run.mode != wedge::MODE_PIPE) {
        run.stopInput = true;
        CloseReported(run.consoleInput, "console input handle (2)");
    }
    const std::string& command = args.command();
    switch (result) {
    case kStartNotFound:
        // A drive-absolute command was never searched for, so the hint about the working directory
        // and PATH is given only for other names.
        if (wedge::IsDriveAbsolute(command)) {
            Print(" ----Pellam wedge2 error: command \"" + command + "\" does not exist.\n");
        } else {
            Print(" ----Pellam wedge2 error: command \"" + command +
                  "\" not found.\n ----   This command must be in the current working directory\n"
                  " ----   or on the current PATH to use this function.\n ----   PATH is \"" +
                  EnvironmentOrEmpty("PATH") + "\".\n");
        }
        if (!args.notFoundMessage().empty()) Print(wedge::NotFoundMessageForPrinting(args.notFoundMessage()));
        break;
    case ERROR_ACCESS_DENIED:
        Print(" ----Pellam wedge2 error: access to command \"" + command +
              "\" denied.\n ----   Check permissions on the file.\n");
        break;
    case ERROR_BAD_EXE_FORMAT:
        Print(" ----Pellam wedge2 error: command \"" + command +
              "\" is not an executable.\n ----   Check permissions on the file.\n");
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        Print(" ----Pellam wedge2 error: not enough memory to run command \"" + run.commandText + "\".\n");
        break;
    default:
        Report(" error: could not run (" + run.commandText + ").", result);
        break;
    }
}

// ---- watching ----

void Watch(RunState& run) {
    for (;;) {
        // A true result skips the process checks and the sleep, so debug events that are waiting
        // are taken one after another.
        if (run.mode == wedge::MODE_DEBUG && PumpDebugEvent(run, 50)) continue;
        // Checked before the target: if both ended in the same round, the run goes to StopTarget
        // and not to NormalEnd.
        if (ParentGone(run, " warning: could not get exit code of parent. Terminating operation.")) {
            run.parentGone = true;
            break;
        }
        if (!GetExitCodeProcess(run.targetProcess, &run.exitCode)) {
            Report(" warning: could not get exit code of child. Terminating operation.", GetLastError());
            // Neither parentGone nor targetEnded is set here, so Main goes on to NormalEnd, which
            // knows from this that there is no exit code to print.
            break;
        }
        if (run.exitCode != STILL_ACTIVE) {
            // The exit code counts only once the process handle is signalled as well. If that does
            // not happen within 50 ms, the fact is kept in exitWithoutEnd and polling goes on,
            // such a round taking about 100 ms. StopTarget reads the flag before it uses force.
            if (WaitForSingleObject(run.targetProcess, 50) == WAIT_OBJECT_0) {
                run.targetEnded = true;
                break;
            }
            run.exitWithoutEnd = true;
        }
        Sleep(50);
    }
    run.stopWindowThread = true;
}

// Waits for the target's end; in the debug mode by pumping its events.
bool WaitForTarget(RunState& run, DWORD timeout) {
    // A plain wait would not do here: a debugged process stands still at each debug event until it
    // is continued, so it could not reach its end.
    if (run.mode == wedge::MODE_DEBUG) return PumpUntilDebuggeesGone(run, timeout);
    return WaitForSingleObject(run.targetProcess, timeout) == WAIT_OBJECT_0;
}

// The IDE is gone: nothing is printed any more, the target is stopped in
// ever harder steps, each only while it still runs.
void StopTarget(RunState& run) {
    if (ScreenMode(run)) {
        run.targetTitle.clear();
        CloseReported(run.consoleOutput, "console output handle (3)");
        CloseReported(run.consoleOutput2, "second console output handle (3)");
    }
    // Only the request to stop is made here; consoleInput itself stays open until the newline step
    // is over.
    if (run.mode != wedge::MODE_PIPE) run.stopInput = true;
    // Closing a thread handle does not end the thread; it only gives up this program's reference
    // to it.
    CloseReported(run.outputRelayThread, "output relay thread handle (1)");
    CloseReported(run.inputThread, "input thread handle (1)");
    CloseReported(run.windowThread, "window thread handle (1)");

    WindowWalk walk{run.targetPid, WindowWalk::Action::PostClose};
    if (!EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&walk)))
        Report(" warning: could not enumerate windows.", GetLastError());
    if (walk.postFailed) Report(" warning: failed to post close message.", GetLastError());
    // Each wait returns early once the target is gone. With the newline step the time-outs add up
    // to 1000 + 1000 + 1000 + 500 + 3000 = 6500 ms before termination by force, without it to 5500
    // ms.
    bool ended = WaitForTarget(run, 1000);

    if (!ended && run.newlineOnStop()) {
        if (run.mode == wedge::MODE_PIPE) {
            // RedirectFor9x fills this handle, and only when the newline flag is set. Without the
            // pipe nothing is written, but the wait below still gives the target another second.
            if (run.inputPipeWrite) {
                DWORD written = 0;
                WriteFile(run.inputPipeWrite, "\n", 1, &written, nullptr);
            }
        } else {
            WriteEnterKey(run);
        }
        ended = WaitForTarget(run, 1000);
    }
    if (run.mode != wedge::MODE_PIPE) CloseReported(run.consoleInput, "console input handle (3)");

    if (!ended) {
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, run.targetPid);
        ended = WaitForTarget(run, 1000);
    }
    if (!ended) {
        // CREATE_NEW_PROCESS_GROUP makes the new group start with Ctrl+C ignored, while Ctrl+Break
        // still gets through, so this step can work where the one before had no effect.
        GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, run.targetPid);
        ended = WaitForTarget(run, 500);
    }
    if (!ended) {
        HANDLE full = OpenProcess(PROCESS_ALL_ACCESS, FALSE, run.targetPid);
        if (full) {
            // Running ExitProcess inside the target lets its DLLs get their detach calls, which
            // termination by force skips. The address is looked up in this process, so it fits the
            // target only if Kernel32 is loaded at the same place in both. The null thread
            // parameter becomes exit code 0.
            auto exitProcess = reinterpret_cast<LPTHREAD_START_ROUTINE>(
                reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("Kernel32"), "ExitProcess")));
            HANDLE thread = exitProcess ? CreateRemoteThread(full, nullptr, 0, exitProcess, nullptr, 0, nullptr)
                                        : nullptr;
            if (thread) {
                ended = WaitForTarget(run, 3000);
                CloseReported(thread, "injected exit thread handle");
            }
            CloseReported(full, "target full access handle");
        }
    }
    // On the NT family force is used whenever the target still runs. On the 9x family it is left
    // out if Watch has seen an exit code from a process whose handle was not signalled.
    if (!ended && (run.ntFamily || !run.exitWithoutEnd)) {
        HANDLE terminate = OpenProcess(PROCESS_TERMINATE, FALSE, run.targetPid);
        if (terminate) {
            TerminateProcess(run.targetProcess, 0);
            CloseReported(terminate, "target termination handle");
        }
    }
    CloseReported(run.targetThread, "target thread handle (1)");
    // Closed only now, because the waits in the steps above use this handle.
    CloseReported(run.targetProcess, "target process handle (1)");
    CloseReported(run.parentProcess, "parent handle (4)");
}

void NormalEnd(RunState& run) {
    CloseReported(run.inputThread, "input thread handle (2)");
    CloseReported(run.windowThread, "window thread handle (2)");
    if (run.outputRelayThread) {
        // The relay ends when the last write end of the pipe is closed. A child of the target that
        // inherited it can keep it open after the target has ended, hence the limit.
        if (WaitForSingleObject(run.outputRelayThread, 3000) != WAIT_OBJECT_0)
            Print(" ----Pellam wedge2: ouput pipe of executable not closed after three seconds.\n"
                  " ----   The end of the output may be cut off.\n");
        CloseReported(run.outputRelayThread, "output relay thread handle (2)");
    }
    if (ScreenMode(run)) {
        if (!SetConsoleTitleA("Pellam Wedge2")) Report(" warning: could not set console title (2).", GetLastError());
        run.targetTitle.clear();
        // The closing text comes before the console output handles are closed, the wait after it.
        // The console input is closed only further down, after the wait.
        if (run.mode == wedge::MODE_MSDOS_WINDOW) EndPromptText(run);
        CloseReported(run.consoleOutput, "console output handle (4)");
        CloseReported(run.consoleOutput2, "second console output handle (4)");
        if (run.mode == wedge::MODE_MSDOS_WINDOW) EndPromptWait(run);
    }
    CloseReported(run.parentProcess, "parent handle (5)");
    if (run.mode != wedge::MODE_PIPE) {
        run.stopInput = true;
        CloseReported(run.consoleInput, "console input handle (4)");
    }
    // Printed after the wait for the relay, so that it follows the output the relay passed on in
    // that time.
    if (!run.pendingDiagnostic.empty()) Print(run.pendingDiagnostic);
    CloseReported(run.targetProcess, "target process handle (2)");
    CloseReported(run.targetThread, "target thread handle (2)");
    CloseReported(run.outputPipeRead, "output pipe read handle (2)");

    if (run.targetEnded) {
        // Exit code 0 is shown only in verbose runs; otherwise a bare line break ends the output.
        // The cast prints the code as signed, so 4294967295 appears as -1.
        if (run.verbose || run.exitCode != 0)
            Print("\n ----Pellam wedge2: exit code for process is " +
                  std::to_string(static_cast<int>(run.exitCode)) + ".\n");
        else
            Print("\n");
    } else if (run.ntFamily) {
        // Reached when Watch gave up because it could not read the exit code. On the 9x family the
        // same case is mentioned only in verbose runs.
        Print("\n ----Pellam wedge2 warning: could not get exit code for process.\n");
    } else if (run.verbose) {
        Print("\n ----Pellam wedge2 warning: could not get exit code for process.\n"
              " ----   This is normal if process is 16 bit.\n");
    }
}

// Runs the stages in a fixed order: checks, texts, start, watching, end. Each stage relies on what
// the one before it stored in the run, and a failed check or start returns before any watching.
void Main() {
    RunState& run = Run();
    SetConsoleCtrlHandler(IgnoreControlEvents, TRUE);
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // If the version cannot be read, the NT family is assumed. Only the 9x family gets the swapped
    // standard handles, the output relay and the short path names.
    run.ntFamily = !GetVersionExA(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS;

    Arguments args{SplitCommandLine(GetCommandLineA())};
    if (!StartUpChecks(run, args)) return;

    // Has to follow StartUpChecks, which sets addClassPath and makes sure that the command entry
    // exists.
    std::string argumentText =
        wedge::TargetArgumentText(args.commandArguments(), run.addClassPath, EnvironmentOrEmpty("CLASSPATH"));
    std::string fileName = wedge::CommandFileName(args.command());
    run.commandText = wedge::CommandText(fileName, argumentText);
    std::string title;
    if (ScreenMode(run)) title = "Pellam target: " + fileName;

    DWORD result = StartTarget(run, fileName, argumentText);
    if (result != 0) {
        ReportStartFailure(run, result, args);
        return;
    }
    if (ScreenMode(run)) {
        // Set only after a successful start. The ends of the run clear it again before they close
        // the console output handles.
        run.targetTitle = title;
        if (!SetConsoleTitleA(run.targetTitle.c_str())) Report(" warning: could not set console title.", GetLastError());
    }
    if (run.mode == wedge::MODE_MSDOS_WINDOW) Print(" ----Pellam wedge2: I/O in MSDOS window.\n");

    Watch(run);
    // Only the end of the parent leads to StopTarget. When the target's exit code could not be
    // read, the run takes the normal end and the target is not stopped.
    if (run.parentGone)
        StopTarget(run);
    else
        NormalEnd(run);
}

}  // namespace
}  // namespace pellam::wedge2

int main() {
    pellam::wedge2::Main();
    CloseHandle(GetStdHandle(STD_INPUT_HANDLE));
    CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
    // Ends the process even if a helper thread is still blocked in a read. The code is 0 whatever
    // the target returned, since the target's own exit code is reported only as text.
    ExitProcess(0);
}
