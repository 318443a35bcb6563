/*
 * Goes through the candidate temporary directories, claims each in turn and finishes what an
 * interrupted installation left there. A working log means changes still to be undone, and the
 * installer copy in the same directory does that through UndoFailedInstallation. A directory
 * without a log, or with its undo complete, is removed; one that lacks the installer or whose undo
 * fails is kept with its files.
 */
#include "companions/bootstrap/abandoned_runs.h"

#include <windows.h>

#include "companions/bootstrap/installer_files.h"
#include "companions/bootstrap/result_actions.h"
#include "companions/bootstrap/temporary_directory.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/path_exists.h"

namespace pellam::bootstrap {

namespace {

constexpr const char* kWorkingLogName = "cvlog3.nnn";

// An installer still running from the directory (its setup.exe is gone):
// the system refuses to open a running program's file for writing.
bool InstallerRuns(const std::string& directory) {
    const std::string program = directory + "\\" + kInstallerProgram;
    win32::OwnedHandle file(CreateFileA(program.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Any other failure counts as not running, a missing cvmain.exe included, so such a directory
    // still gets handled below.
    return !file && GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

void UndoAbandonedRuns(const SetupReport& report) {
    for (const std::string& path : TemporaryDirectory::Candidates()) {
        auto claimed = TemporaryDirectory::Claim(path);
        if (!claimed || InstallerRuns(path)) continue;
        std::string problem;
        // Without a working log the installation placed its log (or never
        // began one): nothing of it is left to undo.
        if (win32::PathExists(claimed->file(kWorkingLogName))) {
            if (!win32::PathExists(claimed->file(kInstallerProgram))) {
                report.message("An earlier installation ended unfinished, and " + claimed->path() + " holds its log "
                               "but not the installer that could undo it. What it changed stays.");
                claimed->keep();
                continue;
            }
            report.note("An earlier installation ended unfinished (its files are in " + claimed->path() +
                        "). What it changed is undone now, before this installation begins.");
            // kFailed is the good outcome here: the undo ended with exit status 0 and only the
            // failed installation remains to be told. Otherwise `problem` holds the reason.
            if (UndoFailedInstallation(claimed->path(), report, problem) != kFailed) {
                report.message("What the earlier installation changed cannot be undone completely: " + problem +
                               " Its files stay in " + claimed->path() + ", for the next setup program to try again.");
                claimed->keep();
                continue;
            }
        }
        // A directory that resists removal is only reported; the loop goes on to the next one.
        if (!claimed->remove(problem)) {
            report.message("The earlier installation's temporary directory " + claimed->path() +
                           " cannot be removed: " + problem);
        }
    }
}

}  // namespace pellam::bootstrap
