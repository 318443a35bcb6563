#include "wedge/common/command_text.h"

#include "core/cmdline/split_command_line.h"

namespace pellam::wedge {

std::optional<std::string> SecondStagePath(std::string_view ownPath, std::string_view suffix) {
    size_t nameStart = ownPath.find_last_of("\\/");
    nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
    size_t dot = ownPath.rfind('.');
    // A dot before nameStart belongs to a directory: in C:\a.b\wedge the dot is at 4 and the name
    // starts at 7, so there is no extension to replace.
    if (dot == std::string_view::npos || dot < nameStart) return std::nullopt;
    std::string path(ownPath.substr(0, dot));
    path += suffix;
    return path;
}

std::string QuoteNotFoundMessage(std::string_view message) { return EscapeCommandLineArgument(message, true); }

std::string NotFoundMessageForPrinting(std::string_view message) {
    std::string text = " ----   \n ----   ";
    for (size_t i = 0; i < message.size(); ++i) {
        char c = message[i];
        // The pair is consumed as a unit, so two backslashes followed by n print one backslash and
        // the letter n, not a line break.
        if (c == '\\' && i + 1 < message.size()) {
            char next = message[++i];
            if (next == 'n')
                text += "\n ----   ";
            else
                text.push_back(next);
        } else {
            text.push_back(c);
        }
    }
    text.push_back('\n');
    return text;
}

std::string SecondStageCommandLine(std::string_view secondStagePath, std::uint32_t frontPid, std::int32_t flags,
                                   int wedgeToWedgeFlags, std::string_view quotedNotFoundMessage,
                                   std::string_view rest) {
    std::string line = "\"";
    line += secondStagePath;
    line += "\" ";
    line += std::to_string(frontPid);
    line += ' ';
    line += std::to_string(flags);
    line += ' ';
    line += std::to_string(wedgeToWedgeFlags);
    line += ' ';
    // Inserted raw: the hint must arrive already quoted, or its blanks would split it into several
    // arguments.
    line += quotedNotFoundMessage;
    line += ' ';
    line += rest;
    return line;
}

bool ArgumentsCarryClassPath(const std::vector<std::string>& commandArguments) {
    for (size_t i = 1; i < commandArguments.size(); ++i)
        if (commandArguments[i] == "-J-cp" || commandArguments[i] == "-J-classpath") return true;
    return false;
}

namespace {

// Blanks, control characters and bytes outside ASCII are grouped in quotes,
// and so is an empty argument, which would vanish otherwise.
bool NeedsEnclosing(std::string_view argument) {
    if (argument.empty()) return true;
    for (unsigned char c : argument)
        if (c < 0x21 || c > 0x7F) return true;
    return false;
}

}  // namespace

std::string TargetArgumentText(const std::vector<std::string>& commandArguments, bool addClassPath,
                               std::string_view classPath) {
    std::string text;
    if (addClassPath) {
        text = "-J-cp ";
        text += EscapeCommandLineArgument("-J" + std::string(classPath), true);
    }
    for (const auto& argument : commandArguments) {
        // An empty first argument has already become a pair of quotes here, so the separator after
        // it is not lost.
        if (!text.empty()) text.push_back(' ');
        text += EscapeCommandLineArgument(argument, NeedsEnclosing(argument));
    }
    return text;
}

std::string CommandFileName(std::string_view command) {
    size_t slash = command.rfind('\\');
    size_t dot = command.rfind('.');
    std::string name(command);
    // In C:\a.b\tool the dot at 4 lies before the backslash at 6, so ".exe" is added; "tool."
    // counts as having a dot and stays.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) name += ".exe";
    return name;
}

std::string CommandText(std::string_view fileName, std::string_view argumentText) {
    std::string text = "\"";
    text += fileName;
    text += "\" ";
    text += argumentText;
    return text;
}

bool IsDriveAbsolute(std::string_view path) {
    // The length test comes first because it guards the three index reads.
    return path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':' && path[2] == '\\';
}

}  // namespace pellam::wedge
