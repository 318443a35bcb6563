// wedge.exe: the front end the IDE starts to run a user's program. It has no
// console of its own. It applies the environment block of its command line
// to its own environment, starts the second stage beside it in a new console
// and then only waits, writing nothing but zero-byte probes to the IDE.
// Everything it says goes to its standard error, the one stream the IDE reads.

#include "platform/win32/environment.h"
#include "wedge/common/command_text.h"
#include "wedge/common/environment_block.h"
#include "wedge/common/error_stream.h"
#include "wedge/common/wedge_flags.h"

#include <windows.h>

#include <string>

namespace wedge = pellam::wedge;

namespace {

HANDLE ErrorStream() { return GetStdHandle(STD_ERROR_HANDLE); }

// Null and INVALID_HANDLE_VALUE both count as failure without reaching WriteFile, and the last
// error then stays whatever it was. A size of 0 is still passed to WriteFile; the probe in
// StartAndWait depends on that.
bool WriteRaw(const void* data, DWORD size) {
    HANDLE stream = ErrorStream();
    DWORD written = 0;
    return stream != nullptr && stream != INVALID_HANDLE_VALUE && WriteFile(stream, data, size, &written, nullptr);
}

using wedge::Print;
using wedge::Report;

// The command line without the program's name and the blanks after it, the
// way the C runtime's start-up code cuts it.
std::string ArgumentText() {
    const char* p = GetCommandLineA();
    // A quoted name runs to its closing quote, so blanks inside do not end it: "C:\My
    // Tools\wedge.exe" 1 2 gives 1 2. If the closing quote is missing, p stops at the terminating
    // zero and the result is empty.
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p == '"') ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

class ProcessEnvironment final : public wedge::EnvironmentAccess {
public:
    std::optional<std::string> get(const std::string& name) override {
        return pellam::win32::GetEnvironmentValue(name);
    }
    bool set(const std::string& name, const std::string& value) override {
        if (SetEnvironmentVariableA(name.c_str(), value.c_str())) return true;
        Report(" warning: could not set env var \"" + name + "\" to \"" + value + "\".", GetLastError());
        return false;
    }
};

bool IsWindows9x() {
    OSVERSIONINFOA version{};
    // GetVersionExA fails unless the size is filled in first. A failed call counts as not Windows
    // 9x, which gives the taller console in StartAndWait.
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

bool CygwinRuntimeFound() {
    char found[MAX_PATH];
    char* filePart = nullptr;
    // The null path means the system's own search order, PATH included, so Run applies the
    // environment block before asking. When the buffer is too small SearchPathA returns the size
    // needed, so a length of MAX_PATH or more is not a usable hit.
    DWORD length = SearchPathA(nullptr, "cygwin1.dll", nullptr, MAX_PATH, found, &filePart);
    return length > 0 && length < MAX_PATH;
}

WORD ShowState(std::int32_t flags) {
    // Hiding wins over the connect mode. Without it, only the MS-DOS window mode gets an active
    // window; the other modes start minimized and leave the focus where it was.
    if (wedge::HasFlag(flags, wedge::HIDE_CONSOLE)) return SW_HIDE;
    return wedge::ConnectMode(flags) == wedge::MODE_MSDOS_WINDOW ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE;
}

void ReportStartFailure(DWORD error, const std::string& secondStage, const std::string& commandLine) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        Print(" ----Pellam wedge: wedge command \"" + secondStage +
              "\" not found.\n ----   This executable should have been delivered with Pellam.\n");
        break;
    case ERROR_ACCESS_DENIED:
        Print(" ----Pellam wedge: access to wedge command \"" + secondStage +
              "\" denied.\n ----   Check the file permissions.\n");
        break;
    case ERROR_BAD_EXE_FORMAT:
        Print(" ----Pellam wedge: wedge command \"" + secondStage +
              "\" is not an executable.\n ----   Check the file permissions.\n");
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        Print(" ----Pellam wedge: not enough memory to run command \"" + commandLine + "\".\n");
        break;
    default:
        Report(" error: could not run (" + commandLine + ").", error);
        break;
    }
}

// Starts the second stage and waits for it; the system error of a failed
// start, or 0.
DWORD StartAndWait(std::string commandLine, std::int32_t flags) {
    static char title[] = "Pellam Wedge2 - closing this window will kill your process.";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.lpTitle = title;
    startup.dwXCountChars = 80;
    startup.dwYCountChars = IsWindows9x() ? 50 : 200;
    startup.wShowWindow = ShowState(flags);
    startup.dwFlags = STARTF_USECOUNTCHARS | STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // Both output handles are the error stream, so what the second stage writes to its standard
    // output also reaches the IDE. Passing handles this way requires inheritance, hence the TRUE
    // given to CreateProcessA.
    startup.hStdOutput = ErrorStream();
    startup.hStdError = ErrorStream();

    PROCESS_INFORMATION process{};
    // CreateProcessA may write into the command line buffer, so the string is this function's own
    // copy. The null environment hands down this process's environment, with the block's settings
    // already in it.
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE,
                        CREATE_NEW_PROCESS_GROUP | CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &process))
        return GetLastError();

    DWORD failure = 0;
    for (;;) {
        // A timeout is the normal result while the program runs and falls through to the probe, so
        // a vanished IDE is noticed within about half a second.
        DWORD waited = WaitForSingleObject(process.hProcess, 500);
        if (waited == WAIT_OBJECT_0) break;
        if (waited == WAIT_FAILED) {
            Report(" error: wait for wedge2 failed.", GetLastError());
            break;
        }
        // The zero-byte write is how the IDE's going away shows.
        if (!WriteRaw("", 0)) {
            failure = GetLastError();
            Report(" error: could not write to parent.", failure);
            // With a null handle WriteRaw fails without a system call to set an error, so the code
            // can be 0. Run takes 0 as success, so a nonzero error is put in its place.
            if (failure == 0) failure = ERROR_BROKEN_PIPE;
            break;
        }
    }
    wedge::CloseReported(process.hThread, "wedge2 thread handle");
    wedge::CloseReported(process.hProcess, "wedge2 process handle");
    return failure;
}

void Run() {
    wedge::UseReportStyle(wedge::kFrontEndReports);
    char ownPath[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(nullptr, ownPath, MAX_PATH);
    // A path that does not fit makes GetModuleFileNameA return the size it was given, so MAX_PATH
    // means a cut-off name. Some Windows versions set no error then, so one is supplied.
    if (length == 0 || length >= MAX_PATH) {
        Report(" error: could not get module filename.", length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER);
        return;
    }
    // Only whether the own name yields a path matters here; the path itself is built later, once
    // the mode is known. An unexpected name thus stops the run before the environment is changed.
    if (!wedge::SecondStagePath(ownPath, "2.exe")) {
        Print(" ----Pellam wedge error: unexpected module filename.");
        return;
    }

    Print("\n");

    wedge::WedgeCommandLine line = wedge::ParseWedgeCommandLine(ArgumentText());
    if (line.status == wedge::WedgeCommandLine::Status::NoEndMarker) {
        Print(" ----Pellam wedge: bad command line, no environment end flag.\n");
        return;
    }
    ProcessEnvironment environment;
    // The block is applied before the flags are judged, so warnings about variables come ahead of
    // a bad flags message. A missing end marker has already returned, leaving the environment
    // untouched.
    wedge::ApplyEnvironmentBlock(line.entries, environment, wedge::BlockVariant::Windows);
    if (line.status == wedge::WedgeCommandLine::Status::BadFlags) {
        Print(" ----Pellam wedge internal error: bad flags argument to wedge.\n");
        return;
    }

    std::int32_t flags = line.flags;
    if (wedge::HasFlag(flags, wedge::VERBOSE))
        Print(" ----Pellam wedge: pid for wedge is " + std::to_string(GetCurrentProcessId()) + ".\n");

    if (wedge::ConnectMode(flags) == wedge::MODE_CYGWIN && !CygwinRuntimeFound()) {
        Print(" ----Pellam wedge warning: could not find cygwin1.dll.\n"
              " ----   If you are using Cygwin, you may need to add the\n"
              " ----   directory containing cygwin1.dll to your path.\n"
              " ----   DOS shell will be used instead of cygwin wedge.\n");
        // The mode is read again from the changed flags below, so the executable's suffix and the
        // flags passed on agree.
        flags = wedge::CygwinFallbackFlags(flags);
    }

    std::string secondStage =
        *wedge::SecondStagePath(ownPath, wedge::ConnectMode(flags) == wedge::MODE_CYGWIN ? "c.exe" : "2.exe");
    std::string quotedMessage = wedge::QuoteNotFoundMessage(line.information.notFoundMessage.value_or(""));
    std::string commandLine =
        wedge::SecondStageCommandLine(secondStage, GetCurrentProcessId(), flags,
                                      line.information.wedgeToWedgeFlags(), quotedMessage, line.rest);

    DWORD failure = StartAndWait(commandLine, flags);
    if (failure != 0) ReportStartFailure(failure, secondStage, commandLine);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Run();
    // Our ends of the IDE's streams go now; the second stage holds its own.
    CloseHandle(GetStdHandle(STD_INPUT_HANDLE));
    CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
    // The exit code is 0 even when Run gave up early; failures are told only as text on the error
    // stream.
    ExitProcess(0);
}
