#include "settings/jvm_settings_dialog.h"

#include "launcherstate/pellam_registry.h"
#include "platform/win32/framework/application.h"
#include "platform/win32/framework/file_dialog.h"
#include "platform/win32/framework/message_box.h"
#include "platform/win32/path_exists.h"
#include "platform/win32/registry.h"
#include "settings/java_registry_view.h"
#include "settings/resource.h"

#include <commdlg.h>

namespace pellam::settings {

namespace {

const char kSetFailedPrefix[] = "Failed to set registry key HKEY_CURRENT_USER\\Software\\VANTOR\\PELLAM:";

}  // namespace

JvmSettingsDialog::JvmSettingsDialog(bool fromIde, HWND owner)
    : win32::Dialog(IDD_JVM_SETTINGS, owner), fromIde(fromIde) {}

void JvmSettingsDialog::message(const std::string& text) { win32::ShowMessage(handle(), text); }

bool JvmSettingsDialog::OnInitDialog() {
    // SettingsApp sets mainWindow back to null once DoModal returns.
    if (win32::Application* app = win32::Application::Current()) app->mainWindow = handle();
    // The list must come first: it resets the combo box and selects the default entry, which would
    // wipe out a stored Java choice.
    fillJavaList();
    showStoredSettings();
    return true;
}

// The two vectors run in parallel, so one index gives the label and path of the same executable.
// Both are cleared with the combo box, so a second call does not double the entries.
void JvmSettingsDialog::fillJavaList() {
    Win32JavaRegistryView view;
    javaLabels.clear();
    javaPaths.clear();
    for (launch::JavaEntry& entry : launch::ListJavaExecutables(view)) {
        javaLabels.push_back(std::move(entry.label));
        javaPaths.push_back(std::move(entry.path));
    }
    HWND combo = item(IDC_JAVA_EXECUTABLE);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(launch::kDefaultJavaLabel));
    for (const std::string& label : javaLabels)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

void JvmSettingsDialog::showStoredSettings() {
    // Only the user's own settings: the machine-wide Arguments the launcher
    // falls back to are not this dialog's to edit.
    win32::OwnedKey key = win32::OpenRegistryKey(HKEY_CURRENT_USER, launcher::kPellamKey, KEY_READ);
    if (!key) return;

    if (auto stored = launcher::ReadFixedValue(key.get(), launcher::kArgumentsValue, launcher::kArgumentsBufferSize)) {
        launch::JvmSwitches switches = launch::ReadStoredSwitches(*stored);
        setChecked(IDC_DISABLE_DIRECTDRAW, switches.disableDirectDraw);
        setChecked(IDC_OPEN_CONSOLE, switches.openConsole);
        setChecked(IDC_INCREMENTAL_GC, switches.incrementalGc);
        setChecked(IDC_SKIP_FONT_CHECK, switches.skipFontCheck);
        if (switches.maxMemoryMegabytes) setItemText(IDC_MAX_MEMORY, std::to_string(*switches.maxMemoryMegabytes));
    }

    if (auto java = launcher::ReadFixedValue(key.get(), launcher::kJavaValue, launcher::kJavaBufferSize)) {
        auto path = launch::JavaPathFromSetting(*java);
        if (path && win32::PathExists(*path)) setItemText(IDC_JAVA_EXECUTABLE, *java);
    }
}

// The memory field is judged before anything is written, so a rejected value leaves both the
// registry and the open dialog as they were.
void JvmSettingsDialog::OnOK() {
    launch::JvmSwitches switches;
    launch::MemoryFieldCheck memory = launch::CheckMemoryField(itemText(IDC_MAX_MEMORY));
    switch (memory.verdict) {
    case launch::MemoryFieldVerdict::NotANumber:
        message(launch::kMemoryNotANumberMessage);
        return;
    case launch::MemoryFieldVerdict::TooSmall:
        message(launch::kMemoryTooSmallMessage);
        return;
    case launch::MemoryFieldVerdict::Accepted:
        switches.maxMemoryMegabytes = memory.megabytes;
        break;
    // An empty field is valid: maxMemoryMegabytes stays unset and ComposeStoredArguments receives
    // no limit.
    case launch::MemoryFieldVerdict::Empty:
        break;
    }
    switches.disableDirectDraw = isChecked(IDC_DISABLE_DIRECTDRAW);
    switches.openConsole = isChecked(IDC_OPEN_CONSOLE);
    switches.incrementalGc = isChecked(IDC_INCREMENTAL_GC);
    switches.skipFontCheck = isChecked(IDC_SKIP_FONT_CHECK);

    const std::string arguments = launch::ComposeStoredArguments(switches);
    const std::string java = itemText(IDC_JAVA_EXECUTABLE);

    win32::OwnedKey key = win32::CreateRegistryKey(HKEY_CURRENT_USER, launcher::kPellamKey, KEY_ALL_ACCESS);
    if (key) {
        // The two writes are independent: a failure is reported by value name, and the other value
        // is still attempted.
        if (win32::SetStringValue(key.get(), launcher::kArgumentsValue, arguments) != ERROR_SUCCESS)
            message(std::string(kSetFailedPrefix) + launcher::kArgumentsValue);
        if (win32::SetStringValue(key.get(), launcher::kJavaValue, java) != ERROR_SUCCESS)
            message(std::string(kSetFailedPrefix) + launcher::kJavaValue);
        // Closed now so that the key is not held open while the restart message waits for the
        // user.
        key.close();
    }

    if (fromIde) message("You must restart Pellam for changes to take effect.");
    EndDialog(IDOK);
}

bool JvmSettingsDialog::OnCommand(int id, int notifyCode, HWND) {
    if (id == IDC_BROWSE && notifyCode == BN_CLICKED) {
        onBrowse();
        return true;
    }
    return false;
}

void JvmSettingsDialog::onBrowse() {
    win32::FileDialog picker(true, "", "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                             "Executable Files (*.exe)|*.exe|All Files (*.*)|*.*||", handle());
    picker.title = "Select Java Executable";
    if (!picker.DoModal()) return;
    const std::string& path = picker.path();
    if (!win32::PathExists(path)) {
        message("File \"" + path + "\" does not exist.");
        return;
    }
    setItemText(IDC_JAVA_EXECUTABLE, launch::BrowsedJavaLabel(PathForJavaLabel(path)));
}

// kClosed differs from IDOK, so the caller can tell closing from accepting; nothing is stored.
void JvmSettingsDialog::OnClose() { EndDialog(kClosed); }

}  // namespace pellam::settings
