#pragma once
// Finding the command on disk: a drive-absolute name as it is, otherwise
// the working directory and then PATH; on the Windows 9x family a 16-bit or
// MS-DOS program by its short path.

#include <windows.h>

#include <string>

namespace pellam::wedge2 {

// The found path, or false when the command is not found (a failed search
// other than not-found is reported and counts as not found).
bool ResolveCommand(const std::string& fileName, const std::string& currentDirectory, std::string& path);

// Windows 9x family: a 16-bit Windows or MS-DOS program's path replaced by
// its short form. False after reporting when the short form is not to be had.
bool ShortPathForOldPrograms(std::string& path);

}  // namespace pellam::wedge2
