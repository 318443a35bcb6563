#include "installer/groups/item_program.h"

#include "platform/win32/path_exists.h"

#include <windows.h>

namespace pellam::installer {

LinkCommand ItemProgramAndArguments(const std::string& commandLine) {
    LinkCommand command = SplitLinkCommand(commandLine, win32::IsFile);
    if (command.target.empty() || command.target.find_first_of("\\/:") != std::string::npos) return command;
    char found[MAX_PATH] = {};
    DWORD length = SearchPathA(nullptr, command.target.c_str(), ".exe", sizeof found, found, nullptr);
    if (length > 0 && length < sizeof found) command.target = found;
    return command;
}

}  // namespace pellam::installer
