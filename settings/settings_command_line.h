#pragma once
// configure's command line: one flag, from_pellam, which the IDE gives when
// it starts the settings program. Every other argument is ignored.

#include "platform/win32/framework/command_line.h"

#include <string>

namespace pellam::settings {

class SettingsCommandLine : public win32::CommandLineParser {
public:
    bool fromIde = false;

    // `param` arrives without its "-" or "/"; the comparison is exact.
    void ParseParam(const std::string& param, bool isFlag, bool isLast) override;
};

}  // namespace pellam::settings
