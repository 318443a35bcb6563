// setup.exe, the bootstrap on the first distribution disk: runs cvmain
// from a temporary directory of its own and acts on its result. See
// README.md.

#include <windows.h>

#include <string>

#include "companions/bootstrap/abandoned_runs.h"
#include "companions/bootstrap/control_file.h"
#include "companions/bootstrap/installer_files.h"
#include "companions/bootstrap/log_name.h"
#include "companions/bootstrap/program_run.h"
#include "companions/bootstrap/result_actions.h"
#include "companions/bootstrap/setup_options.h"
#include "companions/bootstrap/setup_report.h"
#include "companions/bootstrap/setup_status.h"
#include "companions/bootstrap/temporary_directory.h"
#include "core/cmdline/split_command_line.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/path_exists.h"

namespace pellam::bootstrap {

namespace {

// The command line after the program's own name.
std::string Arguments() {
    const char* text = GetCommandLineA();
    if (*text == '"') {
        ++text;
        while (*text != '\0' && *text != '"') ++text;
        if (*text == '"') ++text;
    } else {
        while (*text != '\0' && *text != ' ' && *text != '\t') ++text;
    }
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

// From the directory entry: the program's own file, in use while it runs,
// need not be opened (and Windows 95 lacks GetFileAttributesExA).
std::uint32_t FileSize(const std::string& path) {
    WIN32_FIND_DATAA data;
    const win32::OwnedFind found(FindFirstFileA(path.c_str(), &data));
    if (!found) return 0;
    return data.nFileSizeHigh != 0 ? 0xFFFFFFFFu : data.nFileSizeLow;
}

// A path as given on the command line, made full against the current
// directory: cvmain runs in another one.
std::string FullPath(const std::string& path) {
    char full[MAX_PATH + 1] = {};
    char* name = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, &name);
    return length == 0 || length >= sizeof full ? path : std::string(full, length);
}

// The directory setup.exe was started from: the first disk.
std::string OwnDirectory() {
    char self[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    const std::string path = length == 0 || length >= MAX_PATH ? std::string() : std::string(self, length);
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Where an unattended run's messages go when no "/log" says: the
// temporary directory, under the product's name.
std::string DefaultLogPath() {
    char base[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof base, base);
    std::string directory = length == 0 || length >= sizeof base ? std::string() : std::string(base, length);
    if (!directory.empty() && directory.back() != '\\') directory += '\\';
    return FullPath(directory + DefaultLogName(OwnDirectory()));
}

// What the bootstrap asks of cvmain through the control file, from its
// command line; false (and the reason) when it refuses the command line.
// The report learns first whether the run is unattended, so a refusal
// already goes where that run's messages go.
bool ReadCommandLine(const std::string& arguments, SetupOptions& options, ControlRequest& request,
                     SetupReport& report, std::string& problem) {
    const bool fit = ParseSetupOptions(SplitCommandLine(arguments), options, problem);
    if (options.unattended) {
        request.unattended = true;
        request.logPath = options.log.empty() ? DefaultLogPath() : FullPath(options.log);
        report.beUnattended(request.logPath);
    }
    if (!fit || options.help) return fit;
    if (request.unattended && win32::IsDirectory(request.logPath)) {
        problem = "The log " + request.logPath + " is a directory, not a file to append to.";
        return false;
    }
    if (!options.answers.empty()) {
        request.answersPath = FullPath(options.answers);
        if (win32::IsDirectory(request.answersPath)) {
            problem = "The answers file " + request.answersPath + " is a directory, not an answers file.";
            return false;
        }
        if (!win32::IsFile(request.answersPath)) {
            problem = "The answers file " + request.answersPath + " does not exist.";
            return false;
        }
    }
    request.arguments = arguments;
    return true;
}

int Run() {
    SetupReport report;
    SetupOptions options;
    ControlRequest request;
    std::string problem;
    if (!ReadCommandLine(Arguments(), options, request, report, problem)) {
        report.message(problem + " Nothing was installed.");
        return kFailed;
    }
    if (options.help) {
        report.usage(UsageText(DefaultLogName(OwnDirectory())));
        return kInstalled;
    }

    char self[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    if (length == 0 || length >= MAX_PATH) {
        report.message("The setup program cannot find its own file.");
        return kFailed;
    }
    request.sourcePath.assign(self, length);
    request.size = FileSize(request.sourcePath);
    const std::string sourceDirectory = request.sourcePath.substr(0, request.sourcePath.find_last_of('\\'));
    if (GetFileAttributesA((sourceDirectory + "\\" + kInstallerProgram).c_str()) == INVALID_FILE_ATTRIBUTES) {
        report.message(std::string(kInstallerProgram) + " is not in " + sourceDirectory +
                       ", beside the setup program. The installation cannot start.");
        return kFailed;
    }

    // An earlier run that never ended left its changes known to nobody:
    // undone first, so that this installation starts from a clean machine.
    UndoAbandonedRuns(report);

    auto directory = TemporaryDirectory::Create(problem);
    if (!directory) {
        report.message(problem + " The installation cannot start.");
        return kFailed;
    }
    const std::string controlFile = directory->file(kControlFileName);
    if (!CopyInstallerFiles(sourceDirectory, directory->path(), problem) ||
        !WriteControlFile(controlFile, request, problem)) {
        report.message(problem + " The installation cannot start.");
        return kFailed;
    }
    DWORD exitCode = 0;
    if (!RunAndWait(directory->file(kInstallerProgram), std::string(), directory->path(), exitCode, problem)) {
        report.message(problem + " The installation cannot start.");
        return kFailed;
    }
    std::string written;
    const auto result = ReadResult(controlFile, written);
    // A failed installation is undone from the working log it left in the
    // temporary directory, so this has to come before the directory goes.
    // So is one that ended without a result (killed, crashed) or with one
    // it never gives: a working log is left only where the installation did
    // not finish, and the undo finds none after one that did.
    const bool finished = result && (*result == 0 || *result == 2 || *result == 4 || *result == 5 || *result == 6);
    const SetupStatus undone = finished ? kFailed : UndoFailedInstallation(directory->path(), report, problem);
    // Nothing of the installer is needed any more, whatever follows.
    const std::string temporary = directory->path();
    std::string removal;
    const bool removed = directory->remove(removal);
    if (!removed) {
        report.message("The installer's temporary directory " + temporary + " cannot be removed: " + removal +
                       " It may be deleted by hand.");
    }
    // After a failure, whatever stays means not everything was undone.
    const SetupStatus failed = undone != kFailed || !removed ? kRollbackNotDone : kFailed;
    const std::string afterUndo = undone != kFailed ? " What it changed cannot be undone completely: " + problem
                                                    : std::string(" What it changed has been undone.");
    if (!result) {
        report.message((written.empty() ? "The installer ended without a result (exit code " +
                                              std::to_string(exitCode) + ")."
                                        : "The installer's result \"" + written + "\" is not a number.") +
                       afterUndo);
        return failed;
    }
    switch (*result) {
    case 0:
        return kInstalled;
    case 1:
        // The installer has told the user (or its log) why.
        if (undone != kFailed) {
            report.message("The installation failed, and what it changed cannot be undone completely: " + problem);
        }
        return failed;
    case 2:
    case 4:
    case 5:
        // Unattended, nobody is there to answer: the exit status says it.
        return report.unattended() ? kNeedsRestart : OfferRestart(*result, report);
    case 6: {
        const SetupStatus status = CarryOutRollback(report, request.answersPath, problem);
        if (status != kRolledBack) {
            report.message("The installation failed, and what it changed cannot be undone: " + problem +
                           " Run the uninstaller from the installation directory.");
        }
        return status;
    }
    default:
        report.message("The installer's result " + std::to_string(*result) + " is not one it gives." + afterUndo);
        return failed;
    }
}

}  // namespace

}  // namespace pellam::bootstrap

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return pellam::bootstrap::Run(); }
