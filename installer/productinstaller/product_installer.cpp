/*
 * Hands each custom event to the product's event runner together with the script variables, the
 * interpreter and this object, whose private overrides do the work on screen, on disk and with
 * fonts. The runner's answer goes back unchanged.
 */
#include "installer/productinstaller/product_installer.h"

#include <windows.h>

#include <cstring>

#include "installer/scriptdialogs/message_events.h"
#include "launcherstate/diagram_font.h"
#include "platform/win32/owned_handle.h"

namespace pellam::installer {

bool ProductInstaller::productCustomEvent(std::size_t index, std::int32_t& runResult) {
    return RunProductCustomEvent(index, runResult, variables_, interpreter(), *this);
}

bool ProductInstaller::showWelcomePage(const char* text) {
    if (UnattendedSession* session = unattended()) {
        // An unattended run goes on as if the page had been accepted, leaving its text in the
        // session's notes.
        session->note(std::string("welcome page \"") + text + "\" not shown");
        return true;
    }
    return ShowMessagePage(dialogContext(), text, false) == 0;
}

void ProductInstaller::writeAdminFile(const std::string& path, const char* text) {
    // CREATE_ALWAYS is refused on an existing read-only, hidden or system file, so the attributes
    // go first.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    win32::OwnedHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.get(), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

void ProductInstaller::installDiagramFont(const char* installDirectory) {
    std::string source = installDirectory;
    // "C:\App" and "C:\App\" both lead to "C:\App\data\".
    if (!source.empty() && source.back() != '\\') source += '\\';
    source += "data\\";
    source += launcher::kDiagramFontFileName;
    launcher::EnsureDiagramFont(source, launcher::kInstallerFontRules);
}

std::unique_ptr<InstallController> CreateProductInstaller() { return std::make_unique<ProductInstaller>(); }

}  // namespace pellam::installer
