// configure: the settings program's application object and entry point.

#include "platform/win32/framework/application.h"
#include "settings/jvm_settings_dialog.h"
#include "settings/settings_command_line.h"

#include <windows.h>

#include <memory>

namespace pellam::settings {

class SettingsApp : public win32::Application {
public:
    std::unique_ptr<JvmSettingsDialog> dialog;

protected:
    bool InitInstance() override {
        SettingsCommandLine options;
        win32::ParseCommandLine(commandLine(), options);
        dialog = std::make_unique<JvmSettingsDialog>(options.fromIde);
        INT_PTR result = dialog->DoModal();
        mainWindow = nullptr;
        // A dialog that could not be shown at all is the one failure the
        // exit status reports; OK, Cancel and the close request all end with 0.
        exitCode_ = result == -1 ? 1 : 0;
        dialog.reset();
        return false;  // the dialog was the whole program: no message loop
    }
};

}  // namespace pellam::settings

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    pellam::settings::SettingsApp app;
    return app.Main(instance);
}
