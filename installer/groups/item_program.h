#pragma once
// The program of an item's command line, as the system finds it on disk.

#include <string>

#include "core/installer/groups/link_command.h"

namespace pellam::installer {

// The command line split into program and arguments, the program's blanks
// read as Windows reads them (the shortest run of words that is a file).
// A program named without a directory (notepad.exe) is looked for as the
// system looks for a program it starts, and given with its full path: a
// link's target is a path, not a name to search.
LinkCommand ItemProgramAndArguments(const std::string& commandLine);

}  // namespace pellam::installer
