#include "wedge/wedge2/target_start.h"

#include "platform/win32/environment.h"
#include "wedge/common/command_text.h"
#include "wedge/common/error_stream.h"
#include "wedge/common/wedge_flags.h"
#include "wedge/wedge2/command_resolution.h"
#include "wedge/wedge2/console.h"
#include "wedge/wedge2/late_calls.h"
#include "wedge/wedge2/relay_9x.h"
#include "wedge/wedge2/target_windows.h"

namespace pellam::wedge2 {

namespace {

// Both values occur: GetStdHandle gives null when there is no such handle and INVALID_HANDLE_VALUE
// when the call fails.
bool Missing(HANDLE h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }

// The target's explicit standard handles (NT family, and the console modes).
bool GiveStandardHandles(const RunState& run, STARTUPINFOA& startup) {
    // The mode decides how much is replaced. Pipe mode passes on this program's own three handles,
    // console mode replaces only the input, and the screen modes take all three from the console.
    startup.hStdInput = run.consoleMode() ? run.consoleInput.get() : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = run.screenMode() ? run.consoleOutput.get() : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = run.screenMode() ? run.consoleOutput2.get() : GetStdHandle(STD_ERROR_HANDLE);
    if (Missing(startup.hStdInput)) {
        wedge::Report(" error: failed get stdin handle.", GetLastError());
        return false;
    }
    if (Missing(startup.hStdOutput)) {
        wedge::Report(" error: failed to get stdout handle.", GetLastError());
        return false;
    }
    if (Missing(startup.hStdError)) {
        wedge::Report(" error: failed to get stderr handle.", GetLastError());
        return false;
    }
    // Without this flag CreateProcess ignores the three handles. It is set only after all of them
    // have passed the check.
    startup.dwFlags |= STARTF_USESTDHANDLES;
    return true;
}

bool CurrentDirectory(std::string& directory) {
    char buffer[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    if (length == 0) {
        wedge::Report(" error: could not get current directory.", GetLastError());
        return false;
    }
    // On success the result is the length without the final null, so at most 259. If the buffer is
    // too small, it is the size needed and the buffer holds no usable path. That case sets no last
    // error, which is why the code is given explicitly.
    if (length >= MAX_PATH) {
        wedge::Report(" error: could not get current directory (2).", ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    directory.assign(buffer, length);
    return true;
}

int PlatformId() {
    OSVERSIONINFOA version{};
    // The call fails unless the structure states its own size. The version is zeroed first, so a
    // failed call yields platform 0.
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    return static_cast<int>(version.dwPlatformId);
}

// The threads that must run before the target does; false after reporting.
bool StartThreadsBeforeCreation(RunState& run) {
    // The MSDOS window mode gets no input thread, as there the target reads the console itself.
    if (run.mode == wedge::MODE_CONSOLE || run.mode == wedge::MODE_DEBUG) {
        run.inputThread.reset(CreateThread(nullptr, 0, InputThread, &run, 0, nullptr));
        if (!run.inputThread.isOpen()) {
            wedge::Report(" error: could not create input redirect thread.", GetLastError());
            return false;
        }
    }
    // Only here does the output pass through a pipe of this program; on the NT family the target
    // writes straight to the handle it was given. The pipe must already exist, so ends.redirect
    // has to run before this.
    if (!run.ntFamily && run.mode == wedge::MODE_PIPE) {
        run.outputRelayThread.reset(CreateThread(nullptr, 0, OutputRelayThread, &run, 0, nullptr));
        if (!run.outputRelayThread.isOpen()) {
            wedge::Report(" error: could not create output redirect thread.", GetLastError());
            return false;
        }
    }
    return true;
}

}  // namespace

DWORD StartTarget(RunState& run, const std::string& fileName, const std::string& argumentText) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;

    // Every way out of here closes the inheritable ends (the target, once
    // created, holds its own copies).
    InheritedEnds ends;
    if (run.ntFamily || run.consoleMode()) {
        if (!GiveStandardHandles(run, startup)) return kStartReported;
    } else if (!ends.redirect(run)) {
        return kStartReported;
    }

    std::string currentDirectory;
    if (!CurrentDirectory(currentDirectory)) return kStartReported;
    if (run.verbose) {
        wedge::Print(" ----Pellam wedge2: working directory is [" + currentDirectory + "] platform id is " +
              std::to_string(PlatformId()) + ".\n");
        if (run.mode == wedge::MODE_DEBUG)
            wedge::Print(" ----Pellam wedge2: target will run as a debug process (console connection).\n");
    }

    std::string path;
    if (!ResolveCommand(fileName, currentDirectory, path)) return kStartNotFound;
    if (!run.ntFamily && !ShortPathForOldPrograms(path)) return kStartReported;

    std::string commandLine = "\"" + path + "\"";
    if (!argumentText.empty()) commandLine += " " + argumentText;
    if (run.verbose) wedge::Print(" ----Pellam wedge2: actual command sent [" + commandLine + "].\n");

    if (run.mode == wedge::MODE_MSDOS_WINDOW && StartPrompt(run)) return kStartReported;
    if (!StartThreadsBeforeCreation(run)) return kStartReported;

    DWORD creation = CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP | CREATE_SEPARATE_WOW_VDM | CREATE_DEFAULT_ERROR_MODE;
    if (run.mode == wedge::MODE_DEBUG) creation |= DEBUG_PROCESS;
    PROCESS_INFORMATION process{};
    BOOL created = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, creation, nullptr, nullptr,
                                  &startup, &process);
    DWORD error = created ? 0 : GetLastError();
    // A drive-absolute command is not searched for; a missing directory in
    // it is as much "does not exist" as a missing file.
    if (!created && error == ERROR_PATH_NOT_FOUND) error = kStartNotFound;
    if (!created) return error == 0 ? kStartReported : error;

    run.targetProcess.reset(process.hProcess);
    run.targetThread.reset(process.hThread);
    run.targetPid = process.dwProcessId;
    if (run.verbose) wedge::Print(" ----PELLAM wedge2: pid for process is " + std::to_string(run.targetPid) + ".\n\n");
    if (run.keepOnTop) {
        run.windowThread.reset(CreateThread(nullptr, 0, WindowThread, &run, 0, nullptr));
        if (!run.windowThread.isOpen()) wedge::Report(" warning: could not create window thread.", GetLastError());
    }
    ResumeThread(run.targetThread.get());
    // A debugged target stands still at its first debug event until the
    // watching loop takes it, so waiting for it to be idle would only cost
    // the whole time-out.
    if (run.mode != wedge::MODE_DEBUG) late::WaitForInputIdle(run.targetProcess.get(), 2000);
    return 0;
}

// Expects a result whose message is still to be printed. kStartReported has no case below and
// would end in the default with a second message.
void ReportStartFailure(RunState& run, DWORD result, const Arguments& args) {
    // The error travels in result, so the closes here cannot spoil it by changing the last error.
    run.parentProcess.close(3);
    if (run.screenMode()) {
        run.targetTitle.clear();
        run.consoleOutput.close(2);
        run.consoleOutput2.close(2);
    }
    if (run.consoleMode()) {
        run.consoleInput.stopTyping();
        run.consoleInput.close(2);
    }
    const std::string& command = args.command();
    switch (result) {
    case kStartNotFound:
        // A command such as C:\tools\a.exe is not searched for, so the advice about the working
        // directory and PATH would not apply to it.
        if (wedge::IsDriveAbsolute(command)) {
            wedge::Print(" ----Pellam wedge2 error: command \"" + command + "\" does not exist.\n");
        } else {
            wedge::Print(" ----Pellam wedge2 error: command \"" + command +
                  "\" not found.\n ----   This command must be in the current working directory\n"
                  " ----   or on the current PATH to use this function.\n ----   PATH is \"" +
                  win32::GetEnvironmentValue("PATH").value_or("") + "\".\n");
        }
        // The hint from the command line follows either wording; an empty one prints nothing.
        if (!args.notFoundMessage().empty()) wedge::Print(wedge::NotFoundMessageForPrinting(args.notFoundMessage()));
        break;
    case ERROR_ACCESS_DENIED:
        wedge::Print(" ----Pellam wedge2 error: access to command \"" + command +
              "\" denied.\n ----   Check permissions on the file.\n");
        break;
    case ERROR_BAD_EXE_FORMAT:
        wedge::Print(" ----Pellam wedge2 error: command \"" + command +
              "\" is not an executable.\n ----   Check permissions on the file.\n");
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        wedge::Print(" ----Pellam wedge2 error: not enough memory to run command \"" + run.commandText + "\".\n");
        break;
    default:
        // Any other system error is shown with its number and system text, together with the full
        // command and its arguments.
        wedge::Report(" error: could not run (" + run.commandText + ").", result);
        break;
    }
}

}  // namespace pellam::wedge2
