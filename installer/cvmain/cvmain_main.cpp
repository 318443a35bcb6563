// cvmain: with "cvmain.ini" beside it, it installs the product the control
// file and the install script describe and writes the result code back;
// without one, it is the installation's uninstaller.

#include <windows.h>

#include "check/check_message_box.h"
#include "controller/control_file.h"
#include "productinstaller/product_installer.h"
#include "txtfile/ini_file_access_win32.h"
#include "uninstaller/uninstall_controller.h"

using namespace pellam::installer;

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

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
        if (!controller.load()) return 1;
        controller.run();
    }
    WriteProfileStringA("Corvane Uninstall", nullptr, nullptr);
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    InstallCheckMessageBox();
    // Without it the INI engine cannot replace a file that exists already.
    SetIniFileAccess(&Win32IniFileAccess());
    const std::string controlFile = ControlFilePath();
    return Exists(controlFile) ? Install(controlFile) : Uninstall();
}
