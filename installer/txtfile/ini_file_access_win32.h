#pragma once
// The INI engine's file access on Windows. The installer installs it once at
// start (SetIniFileAccess(&Win32IniFileAccess())); without it the engine
// cannot replace an existing INI file there.

#include "core/installer/txtfile/txtfile.h"

namespace pellam::installer {

// Opens and removes through the C library; replaces with MoveFileExA and
// MOVEFILE_REPLACE_EXISTING, or on the Windows 9x family (which has no
// MoveFileExA) with ReplaceFileByRenamingAside.
const IniFileAccess& Win32IniFileAccess();

// `to` is renamed to a free name beside it, `from` takes its name, and the
// old file is deleted; if `from` cannot take the name, the old file gets it
// back. So one of the two always exists under some name, which the plain
// delete-then-rename cannot promise. 0 on success.
int ReplaceFileByRenamingAside(const char* from, const char* to);

}  // namespace pellam::installer
