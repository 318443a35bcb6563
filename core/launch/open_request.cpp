#include "launch/open_request.h"

namespace pellam::launch {

std::string FormatOpenRequest(char language, std::int32_t lineNumber, const std::string& path) {
    std::string line = "open2:";
    line.push_back(language);
    line += std::to_string(lineNumber);
    line.push_back(':');
    line += path;
    line.push_back('\n');
    return line;
}

bool IsAbsoluteDrivePath(const std::string& fileName) {
    if (fileName.size() < 2) return false;
    const char first = fileName[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    return letter && fileName[1] == ':' && fileName.find('\\') == 2;
}

std::string ResolveRequestPath(const std::string& baseDirectory, const std::string& fileName) {
    if (IsAbsoluteDrivePath(fileName)) return fileName;
    return baseDirectory + "\\" + fileName;
}

}  // namespace pellam::launch
