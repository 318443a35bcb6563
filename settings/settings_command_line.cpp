#include "settings/settings_command_line.h"

namespace pellam::settings {

void SettingsCommandLine::ParseParam(const std::string& param, bool isFlag, bool) {
    if (isFlag && param == "from_pellam") fromIde = true;
}

}  // namespace pellam::settings
