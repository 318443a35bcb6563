#include "companions/bootstrap/result_actions.h"

#include <windows.h>

#include "companions/bootstrap/installer_files.h"
#include "companions/bootstrap/program_run.h"
#include "companions/cvmove/move_order.h"
#include "core/cmdline/split_command_line.h"
#include "installer/fpath/system_folders.h"
#include "platform/win32/shutdown_privilege.h"
#include "platform/win32/system_error.h"

namespace pellam::bootstrap {

namespace {

// The switches that make cvmain work unattended and write into the run's log.
std::string UnattendedSwitches(const SetupReport& report) {
    return "/unattended " + QuoteCommandLineArgument("/log=" + report.logPath());
}

// The attended undo's log, in the temporary directory.
constexpr char kUndoLogName[] = "cvundo.log";

}  // namespace

// The status does not depend on the answer: kNeedsRestart comes back when the user declines, when
// the restart begins and when Windows refuses it. Result 4 asks about the computer, the other
// results about Windows.
SetupStatus OfferRestart(int result, const SetupReport& report) {
    const char* question = result == 4 ? "The computer must be restarted for the installation to take effect.\n\n"
                                         "Restart the computer now?"
                                       : "Windows must be restarted for the installation to take effect.\n\n"
                                         "Restart Windows now?";
    if (MessageBoxA(nullptr, question, kCaption, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES) {
        return kNeedsRestart;
    }
    // ExitWindowsEx demands that the shutdown privilege is enabled in the process token, so this
    // has to come first.
    win32::EnableShutdownPrivilege();
    if (!ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                                        SHTDN_REASON_FLAG_PLANNED)) {
        const DWORD code = GetLastError();
        report.message("Windows cannot be restarted: error " + std::to_string(code) + ", " +
                       win32::SystemErrorTextTrimmed(code) + ". Please restart it yourself.");
    }
    return kNeedsRestart;
}

// An undo that ends with 0 gives kFailed, since the installation has still failed. A start that
// fails and a nonzero exit status both give kRollbackNotDone; in the first case RunAndWait has
// already filled `problem`.
SetupStatus UndoFailedInstallation(const std::string& directory, const SetupReport& report, std::string& problem) {
    const std::string installer = directory + "\\" + kInstallerProgram;
    // Attended, the undo's own log goes with the temporary directory: nobody
    // reads it, and cvmain's default place would keep it on the machine.
    const std::string arguments =
        report.unattended() ? "/rollback " + UnattendedSwitches(report)
                            : "/rollback " + QuoteCommandLineArgument("/log=" + directory + "\\" + kUndoLogName);
    DWORD exitCode = 0;
    if (!RunAndWait(installer, arguments, directory, exitCode, problem)) return kRollbackNotDone;
    if (exitCode != 0) {
        problem = "Undoing it (" + std::string(kInstallerProgram) + " " + arguments + ") ended with exit status " +
                  std::to_string(exitCode) + ".";
        return kRollbackNotDone;
    }
    return kFailed;
}

// All checks come before the order is removed, so an order that is refused stays in the file. Once
// it is removed, a failed start or a bad exit status no longer brings it back.
SetupStatus CarryOutRollback(const SetupReport& report, const std::string& answersPath, std::string& problem) {
    const auto windows = installer::WindowsDirectory();
    if (!windows) {
        problem = "The Windows directory cannot be determined.";
        return kRollbackNotDone;
    }
    const std::string orderFile = windows->text() + "\\cvmove.ini";
    const auto order = cvmove::ReadMoveOrder(orderFile, problem);
    if (!order) return kRollbackNotDone;
    // The fit order has an empty `to` and `start` set: run the file where it lies. With a
    // directory in `to` the message says "move"; with `to` empty and the start flag 0 it says
    // "delete".
    if (!order->to.empty() || !order->start) {
        problem = "The order in " + orderFile + " is not the installer's rollback (it would " +
                  (order->to.empty() ? "delete " : "move ") + order->from + ").";
        return kRollbackNotDone;
    }
    if (GetFileAttributesA(order->from.c_str()) == INVALID_FILE_ATTRIBUTES) {
        problem = "The uninstaller " + order->from + " that " + orderFile + " names does not exist.";
        return kRollbackNotDone;
    }
    const std::size_t slash = order->from.find_last_of('\\');
    std::string directory = slash == std::string::npos ? std::string() : order->from.substr(0, slash);
    if (directory.size() == 2) directory += "\\";
    // Removed before the start, as cvmove does: the uninstaller may write the
    // next order. One that stays is overwritten by the uninstaller's own, or
    // found again by a later setup.exe, which checks that its program exists.
    cvmove::RemoveMoveOrder(orderFile);
    // Stays empty in an attended run, so the uninstaller then starts with no switches at all.
    std::string arguments;
    if (report.unattended()) {
        arguments = UnattendedSwitches(report);
        if (!answersPath.empty()) arguments += " " + QuoteCommandLineArgument("/answers=" + answersPath);
    }
    DWORD exitCode = 0;
    if (!RunAndWait(order->from, arguments, directory, exitCode, problem)) return kRollbackNotDone;
    // Attended, the uninstaller has shown what it could not undo, and its
    // exit status says nothing of it.
    if (report.unattended() && exitCode != 0) {
        problem = "The uninstaller " + order->from + " ended with exit status " + std::to_string(exitCode) + ".";
        return kRollbackNotDone;
    }
    return kRolledBack;
}

}  // namespace pellam::bootstrap
