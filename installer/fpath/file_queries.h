#pragma once
// What the installer asks the file system about a path: existence, kind,
// size and last-write time, sameness, and a free name in a directory.

#include "core/installer/fpath/path_name.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pellam::installer {

bool exists(const PathName& path);
bool isDirectory(const PathName& path);
// Nothing when the attributes or the size cannot be read.
std::optional<std::uint64_t> fileSize(const PathName& path);
// The last-write time in local time; nothing when it cannot be read.
std::optional<SYSTEMTIME> fileTime(const PathName& path);
// Sets the last-write time from a local time; false on failure.
bool setFileTime(const PathName& path, const SYSTEMTIME& localTime);
// Both made absolute by the system, then compared normalized without case.
bool sameFile(const PathName& a, const PathName& b);
// The first free "stemNNN.NNN" in the directory.
std::optional<PathName> uniqueName(const PathName& directory, std::string_view stem);
// A free name for the backup of `path` in its directory, one a user
// recognises as the installer's: "name.cvbak", then "name.cvbak1" up to
// "name.cvbak999"; "cvbakNNN.NNN" where those would not fit.
std::optional<std::string> BackupNameFor(const std::string& path);

// Which system call reads a drive's free space: GetDiskFreeSpaceExA where
// the system has it (looked up when first needed, so that the program
// still loads where it is missing), else GetDiskFreeSpaceA; or that older
// call in any case.
enum class FreeSpaceCall { Best, Classic };
// Free space of the drive whose root is `root` ("c:\\") in units of 10 KB,
// saturated at kMaxFreeUnits; nothing when it cannot be read.
std::optional<std::uint32_t> driveFreeUnits(const std::string& root, FreeSpaceCall call = FreeSpaceCall::Best);

}  // namespace pellam::installer
