#include "core/launch/open_request.h"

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
    // The first backslash must be the one after the colon: "C:x\y" has it at 3 and "C:" has none,
    // so both fail.
    return letter && fileName[1] == ':' && fileName.find('\\') == 2;
}

std::string ResolveRequestPath(const std::string& baseDirectory, const std::string& fileName) {
    if (IsAbsoluteDrivePath(fileName)) return fileName;
    return baseDirectory + "\\" + fileName;
}

bool IsHandOffLine(std::string_view text) {
    constexpr std::string_view kKeyword = "open2:";
    // The four further characters are the language, one digit, the colon and the line feed;
    // "open2: 1:\n", with an empty path, is the shortest line accepted.
    if (text.size() < kKeyword.size() + 4 || text.substr(0, kKeyword.size()) != kKeyword) return false;
    if (text.back() != '\n') return false;
    const std::string_view body = text.substr(0, text.size() - 1);
    // The length is given because the set contains a NUL, which would otherwise end it.
    if (body.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
    size_t at = kKeyword.size() + 1;  // past the language character
    // The default line number -1 is written with its sign.
    if (at < body.size() && body[at] == '-') ++at;
    const size_t digits = at;
    while (at < body.size() && body[at] >= '0' && body[at] <= '9') ++at;
    return at > digits && at < body.size() && body[at] == ':';
}

}  // namespace pellam::launch
