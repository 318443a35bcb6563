#pragma once
// The "Pellam JVM Settings" dialog (resource 101): shows the stored JVM
// settings and the Java executables found in the registry, and stores the
// user's choice for the launcher's next start.

#include "core/launch/jvm_settings_format.h"
#include "platform/win32/framework/dialog.h"

#include <string>
#include <vector>

namespace pellam::settings {

class JvmSettingsDialog : public win32::Dialog {
public:
    explicit JvmSettingsDialog(bool fromIde, HWND owner = nullptr);

    // Display labels and full paths of the Java executables found in the
    // vendors' keys, in the order the combo box lists them.
    std::vector<std::string> javaLabels;
    std::vector<std::string> javaPaths;
    bool fromIde;

    // The close request ends the program at once: the dialog's result then.
    static constexpr INT_PTR kClosed = 100;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int notifyCode, HWND control) override;
    void OnClose() override;

private:
    void fillJavaList();
    void showStoredSettings();
    void onBrowse();
    void message(const std::string& text);
};

}  // namespace pellam::settings
