#include "core/installer/groups/progman_commands.h"

#include <cstdio>

namespace pellam::installer {

namespace {

bool HasControlCharacter(std::string_view text) {
    // The loop variable is unsigned because a signed char would make bytes from 0x80 up negative,
    // and accented letters would count as control characters.
    for (unsigned char c : text) {
        if (c < 0x20) return true;
    }
    return false;
}

// prefix "name" suffix, when the name is safe between quotes.
std::optional<std::string> NameCommand(std::string_view prefix, std::string_view name, std::string_view suffix) {
    if (!IsSafeQuotedArgument(name)) return std::nullopt;
    std::string command(prefix);
    command.append("\"").append(name).append("\"").append(suffix);
    return command;
}

void AppendNumber(std::string& out, int value) {
    // A 32-bit int needs at most 11 characters and a NUL.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    out += digits;
}

}  // namespace

bool IsSafeQuotedArgument(std::string_view text) {
    return text.find('"') == std::string_view::npos && !HasControlCharacter(text);
}

// Separators count only outside double quotes: "C:\a,b.exe" -x passes with its quotes, a.exe,b
// does not. An unclosed quote is refused too, since it would draw the following fields into this
// argument.
bool IsSafeUnquotedArgument(std::string_view text) {
    if (HasControlCharacter(text)) return false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ',' || c == '(' || c == ')' || c == '[' || c == ']')) {
            return false;
        }
    }
    return !quoted;
}

namespace {

// A program path that can stand as the unquoted first word.
bool IsPlainWord(std::string_view text) {
    return !text.empty() && text.find_first_of(" \t,()[]\"") == std::string_view::npos && !HasControlCharacter(text);
}

}  // namespace

std::optional<std::string> ItemCommandArgument(const LinkCommand& command) {
    const std::string& program = command.target;
    if (program.empty() || program.find('"') != std::string::npos) return std::nullopt;
    std::string text = program;
    if (!command.arguments.empty()) text.append(" ").append(command.arguments);
    if (HasControlCharacter(text)) return std::nullopt;
    // Servers differ in whether double quotes inside an unquoted argument
    // hide a comma or bracket; neither kind can be misread here.
    const bool breaks = text.find_first_of(",()[]") != std::string::npos;
    if (IsPlainWord(program) && !breaks && IsSafeUnquotedArgument(text)) return text;
    if (text.find('"') == std::string::npos) return "\"" + text + "\"";
    return std::nullopt;
}

std::optional<std::string> CreateGroupCommand(std::string_view group) {
    return NameCommand("[CreateGroup(", group, ")]");
}

std::optional<std::string> DeleteGroupCommand(std::string_view group) {
    return NameCommand("[DeleteGroup(", group, ")]");
}

std::optional<std::string> ShowGroupCommand(std::string_view group, int showCommand) {
    if (showCommand == kShowGroupCreate) return CreateGroupCommand(group);
    auto command = NameCommand("[ShowGroup(", group, ", ");
    if (!command) return std::nullopt;
    AppendNumber(*command, showCommand);
    *command += ")]";
    return command;
}

std::optional<std::string> DeleteItemCommand(std::string_view item) {
    return NameCommand("[DeleteItem(", item, ")]");
}

namespace {

// "[AddItem(commandLine,"name",iconPath,iconIndex", when every text is
// safe in its place (the working directory is checked here too). No blank
// follows a comma: the Program Manager of Wine's shell reads an empty
// argument after a blank as one of length -1 and crashes, and with it the
// desktop every later window waits on.
std::optional<std::string> AddItemStart(std::string_view commandLine, std::string_view name,
                                        std::string_view iconPath, int iconIndex,
                                        std::string_view workingDirectory) {
    if (!IsSafeUnquotedArgument(commandLine) || !IsSafeQuotedArgument(name) || !IsSafeUnquotedArgument(iconPath) ||
        !IsSafeUnquotedArgument(workingDirectory)) {
        return std::nullopt;
    }
    std::string command = "[AddItem(";
    command.append(commandLine).append(",\"").append(name).append("\",").append(iconPath).append(",");
    AppendNumber(command, iconIndex);
    return command;
}

}  // namespace

std::optional<std::string> AddItemCommand(std::string_view commandLine, std::string_view name,
                                          std::string_view iconPath, int iconIndex,
                                          std::string_view workingDirectory) {
    auto command = AddItemStart(commandLine, name, iconPath, iconIndex, workingDirectory);
    if (!command) return std::nullopt;
    // The two empty fields between the commas are the x and y that AddItemRecordCommand() fills,
    // so the directory keeps its place: [AddItem(a.exe,"A",a.ico,0,,,C:\w)].
    if (!workingDirectory.empty()) command->append(",,,").append(workingDirectory);
    *command += ")]";
    return command;
}

std::optional<std::string> AddItemRecordCommand(const ItemRecord& item) {
    std::string workingDirectory = ItemText(item.workingDirectory);
    auto command = AddItemStart(ItemText(item.commandLine), ItemText(item.name), ItemText(item.iconPath),
                                item.iconIndex, workingDirectory);
    if (!command) return std::nullopt;
    for (int value : {item.x, item.y}) {
        *command += ",";
        AppendNumber(*command, value);
    }
    // The comma is written even when the directory is empty, or the hot key would slide into its
    // place. With x 10, y 20, no hot key and minimized set, the end reads 0,10,20,C:\w,0,1)] after
    // the icon path.
    command->append(",").append(workingDirectory);
    for (int value : {item.hotkey, item.minimized}) {
        *command += ",";
        AppendNumber(*command, value);
    }
    *command += ")]";
    return command;
}

}  // namespace pellam::installer
