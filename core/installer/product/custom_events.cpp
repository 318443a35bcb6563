#include "core/installer/product/custom_events.h"

#include <cstring>

namespace pellam::installer {

const char kProductWelcomeText[] =
    "This program will install Pellam. Try the help if you have any problems or questions.\r\n\r\n"
    "It is recommended that you quit all applications before installing. You must quit Pellam if it is running.";

bool RunProductCustomEvent(std::size_t index, std::int32_t& runResult, ProductVariables& variables,
                           EventInterpreter& interpreter, ProductActions& actions) {
    runResult = 1;
    const char* installDirectory = variables.findStringVariable("i");
    switch (index) {
    case 3:
        return actions.showWelcomePage(kProductWelcomeText);
    case 13: {
        // Event 12 asks for the directory; ask until it is short enough. An
        // event 12 that is no prompt and leaves "i" as it was would be
        // repeated for ever: that fails instead.
        const ScriptEvent* repeated = interpreter.event(12);
        const bool prompts = repeated != nullptr && repeated->kind() == EventKind::PromptString;
        while (std::strlen(installDirectory) > kInstallDirectoryMaxLength) {
            const std::string before = installDirectory;
            std::int32_t repeatResult;
            if (!interpreter.executeEvent(12, repeatResult)) return false;
            if (!prompts && before == installDirectory) return false;
        }
        return true;
    }
    case 127:
        actions.writeAdminFile(std::string(installDirectory) + "\\data\\admin",
                               variables.findStringVariable("admindir"));
        return true;
    case 128:
        actions.installDiagramFont(installDirectory);
        return true;
    default:
        return true;
    }
}

}  // namespace pellam::installer
