#pragma once
// The Program Manager's DDE command texts for groups and items.
//
// Names go into the command between double quotes and the other texts
// (command line, icon path, working directory) as they are, so a text that
// could end its argument early would smuggle a command of its own into the
// conversation: a name holding a double quote, or an unquoted text holding a
// comma, parenthesis or bracket outside its own double quotes. Such a text is
// refused: the composer gives nothing and no command is sent.

#include <optional>
#include <string>
#include <string_view>

#include "core/installer/groups/item_record.h"
#include "core/installer/groups/link_command.h"

namespace pellam::installer {

// Show command that creates a group (if needed) and makes it current.
constexpr int kShowGroupCreate = 9;

// True when `text` can stand between the double quotes of a name.
bool IsSafeQuotedArgument(std::string_view text);
// True when `text` can stand unquoted as one argument.
bool IsSafeUnquotedArgument(std::string_view text);

// An item's program and arguments as the command-line argument of AddItem.
// The Program Manager takes the argument's first word as the program and
// the rest as its arguments, so the program goes unquoted when it can (the
// caller gives its short form when it has blanks) with its arguments after
// a blank as they are (quoted documents included); otherwise the whole goes
// between double quotes, which it then must not hold. Nothing when it cannot
// stand in the command at all.
std::optional<std::string> ItemCommandArgument(const LinkCommand& command);

std::optional<std::string> CreateGroupCommand(std::string_view group);
std::optional<std::string> DeleteGroupCommand(std::string_view group);
// Any show command but 9 (which creates the group instead).
std::optional<std::string> ShowGroupCommand(std::string_view group, int showCommand);
std::optional<std::string> DeleteItemCommand(std::string_view item);

// The short form of the icon path and working directory is the caller's; an
// empty working directory leaves out the fields after the icon index.
std::optional<std::string> AddItemCommand(std::string_view commandLine, std::string_view name,
                                          std::string_view iconPath, int iconIndex,
                                          std::string_view workingDirectory);
// Every field of the record, positions, hot key and the minimized flag too.
std::optional<std::string> AddItemRecordCommand(const ItemRecord& item);

}  // namespace pellam::installer
