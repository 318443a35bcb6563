#include "core/installer/groups/link_command.h"

#include <cctype>

namespace pellam::installer {

namespace {

bool IsWhiteSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

LinkCommand SplitAt(std::string_view text, std::size_t targetEnd, std::size_t restStart) {
    LinkCommand command;
    command.target = std::string(text.substr(0, targetEnd));
    if (restStart < text.size()) command.arguments = std::string(SkipWhiteSpace(text.substr(restStart)));
    return command;
}

}  // namespace

std::string_view SkipWhiteSpace(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && IsWhiteSpace(text[start])) ++start;
    return text.substr(start);
}

LinkCommand SplitLinkCommand(std::string_view commandLine,
                             const std::function<bool(const std::string&)>& isFile) {
    std::string_view text = SkipWhiteSpace(commandLine);
    if (!text.empty() && text.front() == '"') {
        std::size_t close = text.find('"', 1);
        if (close == std::string_view::npos) return {std::string(text.substr(1)), {}};
        LinkCommand command = SplitAt(text, close + 1, close + 1);
        // Drops both quotes: in "a b" -c the closing quote is at 4, so the 3 characters from 1 are
        // the target.
        command.target = command.target.substr(1, close - 1);
        return command;
    }
    std::size_t firstBlank = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsWhiteSpace(text[i])) continue;
        if (firstBlank == std::string_view::npos) firstBlank = i;
        // For C:\Program Files\x.exe -a the prefixes of 10 and then 22 characters are tried. If
        // isFile knows neither, nor the whole text, the target is C:\Program.
        if (isFile && isFile(std::string(text.substr(0, i)))) return SplitAt(text, i, i);
    }
    // The loop tests only text that a blank follows, so the whole text is tried here.
    if (firstBlank == std::string_view::npos || (isFile && isFile(std::string(text)))) return {std::string(text), {}};
    return SplitAt(text, firstBlank, firstBlank);
}

std::string JoinLinkCommand(std::string_view target, std::string_view arguments) {
    std::string commandLine(target);
    if (!arguments.empty()) commandLine.append(" ").append(arguments);
    return commandLine;
}

}  // namespace pellam::installer
