#include "wedge/cygwin/target_start.h"

#include "wedge/common/command_text.h"
#include "wedge/cygwin/error_stream.h"
#include "wedge/cygwin/path_conversion.h"
#include "wedge/cygwin/run_state.h"
#include "wedge/cygwin/winelib_shim.h"
#include "wedge/pty/io.h"

#include <windows.h>
#include <shellapi.h>

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

// Passed to posix_spawnp, so the target gets the environment that CopyEnvironment filled, with
// PATH in POSIX form.
extern char** environ;

namespace pellam::wedgec {

namespace {

namespace wedge = pellam::wedge;

// An unset variable reads as empty; callers cannot tell the two apart.
std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Nothing (the failure reported, its error in `error`) when it cannot be read.
std::optional<std::string> CurrentDirectory(int& error) {
    // Without a buffer the call returns the size including the null; the second call returns the
    // length without it. A length of size or more therefore means the directory grew longer in
    // between.
    DWORD size = GetCurrentDirectoryA(0, nullptr);
    if (size == 0) {
        error = static_cast<int>(GetLastError());
        ReportWin32(" error: could not get current directory.", static_cast<DWORD>(error));
        return std::nullopt;
    }
    std::string directory(size, '\0');
    DWORD length = GetCurrentDirectoryA(size, &directory[0]);
    if (length == 0 || length >= size) {
        error = static_cast<int>(length == 0 ? GetLastError() : ERROR_BAD_LENGTH);
        ReportWin32(" error: could not get current directory (2).", static_cast<DWORD>(error));
        return std::nullopt;
    }
    directory.resize(length);
    return directory;
}

std::optional<std::string> Search(const char* path, const std::string& fileName, const char* warning) {
    char found[MAX_PATH];
    char* filePart = nullptr;
    DWORD length = SearchPathA(path, fileName.c_str(), nullptr, sizeof found, found, &filePart);
    // When the buffer is too small SearchPathA returns the size it needs, so such a result counts
    // as not found.
    if (length > 0 && length < sizeof found) return std::string(found, length);
    // A plain "not found" stays silent, because ResolveCommand may still have PATH to search.
    if (length == 0 && GetLastError() != ERROR_FILE_NOT_FOUND) ReportWin32(warning, GetLastError());
    return std::nullopt;
}

// The Windows path of the command; nothing when it is not found.
std::optional<std::string> ResolveCommand(const std::string& fileName, const std::string& directory) {
    // Existence is not checked here; a missing file shows up later, in the path mapping or the
    // spawn.
    if (wedge::IsDriveAbsolute(fileName)) return fileName;
    if (auto found = Search(directory.c_str(), fileName, " warning: could not search working directory."))
        return found;
    // PATH was converted to POSIX form at start-up, but SearchPathA needs Windows paths separated
    // by semicolons, so it is converted back.
    std::string searchList = WindowsPathList(EnvironmentValue("PATH"));
    if (searchList.empty()) return std::nullopt;
    return Search(searchList.c_str(), fileName, " warning: could not search system path.");
}

bool IsSixteenBit(const std::string& windowsPath) {
    SHFILEINFOA info{};
    DWORD_PTR type = SHGetFileInfoA(windowsPath.c_str(), 0, &info, sizeof info, SHGFI_EXETYPE);
    WORD magic = LOWORD(type);
    // 0x454E is "NE" and 0x5A4D is "MZ", the signatures the shell gives for 16-bit Windows and DOS
    // programs. Zero means it does not see an executable, which is not taken as 16-bit.
    return type != 0 && (magic == 0x454E || magic == 0x5A4D);
}

// The target's standard descriptors are the slave; ours become it too, as
// the IDE's streams live on in the kept duplicates.
void PointStandardDescriptorsAtSlave(int slave) {
    // dup2 copies do not carry the slave's close-on-exec flag, so the spawned target inherits
    // exactly these three.
    for (int fd : {STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO}) {
        pellam::wedge::pty::CloseRetrying(fd);
        ::dup2(slave, fd);
    }
}

// 30 sleeps of 100 ms make the three seconds named in the message.
constexpr int kWatchdogSleeps = 30;

// Polls spawnDone and returns within about 100 ms of its being set. The run it points to is a
// local of main, which leaves through ExitThroughWin32, so the pointer stays valid.
DWORD WINAPI Watchdog(void* parameter) {
    auto& run = *static_cast<WedgecRun*>(parameter);
    for (int sleeps = 0; sleeps < kWatchdogSleeps; ++sleeps) {
        Sleep(100);
        if (run.spawnDone) return 0;
    }
    Print("\n ----Pellam cygwin wedge2 error: cygwin spawn() locked up for at least three seconds.\n"
          " ----   Target may not be a cygwin executable.\n"
          " ----   Don't use the %CY environment flag for non-cygwin executables.\n"
          " ----\n"
          " ----   You should kill the target process if it is still running.\n"
          " ----   Closing the \"Pellam Wedge2\" window (probably iconified) should do this.\n");
    // Ends the whole process from this thread, since the main thread is still held up in the
    // spawn.
    ExitThroughWin32(0);
}

// The Win32 error a failed spawn stands for, where there is one.
int Win32ErrorOfSpawn(int error) {
    // Related errno values share one number and so one message: ENOTDIR prints the same "not
    // found" text as ENOENT.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
    case E2BIG:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return -error;  // no Win32 counterpart: reported with its own text
    }
}

#ifdef WEDGEC_TEST_HOOKS
// Test builds only: a spawn that never completes.
void StallIfAsked() {
    if (GetEnvironmentVariableA("WEDGEC_TEST_STALL_SPAWN", nullptr, 0) > 0) Sleep(INFINITE);
}
#else
void StallIfAsked() {}
#endif

int Spawn(WedgecRun& run, const std::string& posixPath) {
    std::vector<std::string> items{posixPath};
    if (run.addClassPath) {
        items.push_back("-J-cp");
        items.push_back("-J" + EnvironmentValue("CLASSPATH"));
    }
    // Items 0 to 6 are wedgec's own, the command being item 6. Check has ensured at least seven,
    // so with no target arguments this range is empty.
    items.insert(items.end(), run.args.begin() + 7, run.args.end());
    std::vector<char*> argv;
    // Pointers are taken only once items is complete, because a later insertion could move the
    // strings.
    for (auto& item : items) argv.push_back(&item[0]);
    argv.push_back(nullptr);

    pellam::win32::OwnedHandle watchdog(CreateThread(nullptr, 0, Watchdog, &run, 0, nullptr));
    StallIfAsked();
    pid_t pid = -1;
    int error = ::posix_spawnp(&pid, posixPath.c_str(), nullptr, nullptr, argv.data(), environ);
    // Set on failure too; otherwise the watchdog could end the process while the failure is still
    // being handled.
    run.spawnDone = true;
    CloseReported(watchdog, "wait thread handle");
    if (error != 0) return Win32ErrorOfSpawn(error);
    run.targetPid = pid;
    return 0;
}

}  // namespace

int StartTarget(WedgecRun& run) {
    int error = 0;
    std::optional<std::string> directory = CurrentDirectory(error);
    if (!directory) return error;
    if (run.verbose) {
        OSVERSIONINFOA version{};
        version.dwOSVersionInfoSize = sizeof version;
        GetVersionExA(&version);
        Print(" ----Pellam cygwin wedge2: working directory is [" + *directory + "] platform id is " +
              std::to_string(version.dwPlatformId) + ".\n");
    }
    std::string fileName = wedge::CommandFileName(run.args[6]);
    std::optional<std::string> resolved = ResolveCommand(fileName, *directory);
    if (!resolved) return ERROR_FILE_NOT_FOUND;
    std::optional<std::string> posixPath = UnixPathOf(*resolved);
    if (!posixPath) return ERROR_FILE_NOT_FOUND;
    if (run.verbose) {
        if (run.argumentText.empty())
            Print(" ----Pellam cygwin wedge2: actual command sent [" + *posixPath + "].\n");
        else
            Print(" ----Pellam cygwin wedge2: actual command sent [" + *posixPath + " " + run.argumentText + "].\n");
    }
    // Tested on the Windows path, the form the shell call takes, and before the standard
    // descriptors are replaced.
    if (IsSixteenBit(*resolved)) return kSixteenBit;
    PointStandardDescriptorsAtSlave(run.slave);
    return Spawn(run, *posixPath);
}

void ReportStartFailure(WedgecRun& run, int error) {
    const std::string& command = run.args[6];
    switch (error) {
    case kSixteenBit:
        Print(" ----Pellam cygwin wedge2 error: command \"" + command +
              "\" appears to be 16 bit.\n ----   Don't use the %CY environment flag for 16 bit executables.\n");
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
        if (wedge::IsDriveAbsolute(command))
            Print(" ----Pellam cygwin wedge2 error: command \"" + command + "\" not found.\n");
        else
            // Ends after the quoted value, without a line break.
            Print(" ----Pellam cygwin wedge2 error: command \"" + command +
                  "\" not found.\n ----   This command must be in the current working directory\n"
                  " ----   or on the current PATH to use this function.\n ----   PATH is \"" +
                  EnvironmentValue("PATH") + "\"");
        // The caller's own not-found message follows either form of the text above; an empty one
        // is skipped.
        if (!run.args[4].empty()) Print(wedge::NotFoundMessageForPrinting(run.args[4]));
        break;
    case ERROR_ACCESS_DENIED:
        Print(" ----Pellam cygwin wedge2 error: access to command \"" + command +
              "\" denied.\n ----   Check permissions on the file.\n");
        break;
    case ERROR_BAD_EXE_FORMAT:
        Print(" ----Pellam cygwin wedge2 error: command \"" + command +
              "\" is not an executable.\n ----   Check permissions on the file.\n");
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        Print(" ----Pellam cygwin wedge2 error: not enough memory to run command \"" + run.commandText + "\".\n");
        break;
    default:
        // Undoes the negation from Win32ErrorOfSpawn: -ELOOP becomes ELOOP again and gets its
        // strerror text.
        if (error < 0)
            Report(" error: could not run (" + run.commandText + ").", -error, std::strerror(-error));
        else
            ReportWin32(" error: could not run (" + run.commandText + ").", static_cast<DWORD>(error));
        break;
    }
    // Each case ends up here. The relay, which closes these after a successful start, does not run
    // after a failed one.
    pellam::wedge::pty::CloseRetrying(run.master);
    pellam::wedge::pty::CloseRetrying(run.slave);
    CloseReported(run.parentProcess, "parent handle (3)");
}

}  // namespace pellam::wedgec
