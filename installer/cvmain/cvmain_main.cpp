// cvmain: with "cvmain.ini" beside it, it installs the product the control
// file and the install script describe and writes the result code back;
// without one, it is the installation's uninstaller. Its switches ask for
// the uninstallation without a window, or for the rollback of a failed
// installation's working log (installer/uninstaller/README.md).

#include <windows.h>

#include "core/installer/check/check.h"
#include "core/installer/media/package_names.h"
#include "core/installer/uninstall/cvmain_switches.h"
#include "installer/check/check_message_box.h"
#include "installer/controller/control_file.h"
#include "installer/productinstaller/product_installer.h"
#include "installer/txtfile/ini_file_access_win32.h"
#include "installer/uninstaller/uninstall_controller.h"
#include "platform/win32/path_exists.h"

using namespace pellam::installer;

namespace {

// The exit statuses of the runs without a window.
constexpr int kUndoneCompletely = 0, kNothingUndone = 1, kIncomplete = 2, kHandedOver = 3;

constexpr char kUninstallSection[] = "Corvane Uninstall";

int Install(const std::string& controlFile) {
    std::unique_ptr<InstallController> controller = CreateProductInstaller();
    if (!controller || !controller->initialize()) return 1;
    const int result = controller->run();
    controller->cleanup();
    controller.reset();
    WriteInstallResult(controlFile, result);
    return 0;
}

int Uninstall() {
    {
        UninstallController controller;
        if (controller.load() != UninstallLoad::Loaded) return 1;
        controller.run();
    }
    WriteProfileStringA(kUninstallSection, nullptr, nullptr);
    return 0;
}

std::string DefaultUnattendedLog() {
    char temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof temp, temp);
    return JoinPath(length > 0 && length < sizeof temp ? std::string(temp, length) : std::string("C:\\"), "cvunatt.log");
}

int UndoWithoutWindow(UnattendedSession& log, const CvmainSwitches& switches, const std::string& refusal) {
    if (!refusal.empty()) {
        log.error(refusal);
        return kNothingUndone;
    }
    if (!log.answerErrors().empty()) {
        log.error("the answers file cannot be used; nothing was uninstalled");
        return kNothingUndone;
    }
    if (!switches.rollback && pellam::win32::PathExists(ControlFilePath())) {
        log.error(ControlFilePath() + " lies beside the program: this is an installer's directory, not an "
                  "installation's (an unattended installation is asked for in cvmain.ini, a rollback with "
                  "/rollback). Nothing was done.");
        return kNothingUndone;
    }
    UninstallSettings settings;
    settings.unattended = &log;
    settings.answersPath = switches.answersPath;
    settings.rollback = switches.rollback;
    bool complete = false, anyUndone = false;
    {
        UninstallController controller(settings);
        switch (controller.load()) {
            case UninstallLoad::NothingToUndo:
                return kUndoneCompletely;
            case UninstallLoad::Failed:
                return kNothingUndone;
            case UninstallLoad::HandedOver:
                return kHandedOver;
            case UninstallLoad::Loaded:
                break;
        }
        complete = controller.run();
        anyUndone = controller.anyUndone();
    }
    if (switches.rollback) return complete ? kUndoneCompletely : kNothingUndone;
    WriteProfileStringA(kUninstallSection, nullptr, nullptr);
    return complete ? kUndoneCompletely : anyUndone ? kIncomplete : kNothingUndone;
}

// The uninstaller changes its current directory, and a copy of it in the
// root of the drive may go on with the same paths: they are made full.
std::string FullPath(const std::string& path) {
    if (path.empty()) return path;
    char full[MAX_PATH + 1] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return length > 0 && length < sizeof full ? std::string(full, length) : path;
}

int WithoutWindow(CvmainSwitches switches, const std::string& refusal) {
    switches.logPath = FullPath(switches.logPath);
    switches.answersPath = FullPath(switches.answersPath);
    const std::string logPath = switches.logPath.empty() ? DefaultUnattendedLog() : switches.logPath;
    // Without its log the run has nowhere to say anything, and does nothing.
    auto log = UnattendedSession::Open(logPath, switches.rollback || !refusal.empty() ? "" : switches.answersPath,
                                       switches.rollback ? "unattended rollback" : "unattended uninstallation");
    if (!log) return kNothingUndone;
    SetCheckDiagnosticsFile(logPath);
    const int status = UndoWithoutWindow(*log, switches, refusal);
    log->line("result " + std::to_string(status));
    return status;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    InstallCheckMessageBox();
    // Without it the INI engine cannot replace a file that exists already.
    SetIniFileAccess(&Win32IniFileAccess());
    std::string refusal;
    CvmainSwitches switches;
    if (const auto parsed = ParseCvmainSwitches(commandLine != nullptr ? commandLine : "", refusal, switches))
        switches = *parsed;
    if (switches.windowless()) return WithoutWindow(switches, refusal);
    if (!refusal.empty()) {
        MessageBoxA(nullptr, refusal.c_str(), nullptr, MB_OK | MB_ICONSTOP);
        return 1;
    }
    if (!switches.given) {
        if (const auto handed = SwitchesHandedToTheRoot()) return WithoutWindow(*handed, std::string());
    }
    const std::string controlFile = ControlFilePath();
    return pellam::win32::PathExists(controlFile) ? Install(controlFile) : Uninstall();
}
