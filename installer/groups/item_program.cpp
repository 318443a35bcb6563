#include "installer/groups/item_program.h"

#include <windows.h>

namespace pellam::installer {

bool IsExistingFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

LinkCommand ItemProgramAndArguments(const std::string& commandLine) {
    LinkCommand command = SplitLinkCommand(commandLine, IsExistingFile);
    if (command.target.empty() || command.target.find_first_of("\\/:") != std::string::npos) return command;
    char found[MAX_PATH] = {};
    DWORD length = SearchPathA(nullptr, command.target.c_str(), ".exe", sizeof found, found, nullptr);
    if (length > 0 && length < sizeof found) command.target = found;
    return command;
}

}  // namespace pellam::installer
