#pragma once
// An existing file is never deleted to make room for the installer's: it is
// set aside under a backup name beside it, and the log records the move
// (FileMoved from the file to the backup) before the new file goes in, so
// that undoing the log newest first deletes the new file and moves the
// original back with its bytes, attributes and time stamps.

#include <windows.h>

#include <optional>
#include <string>

#include "installer/backups/set_aside.h"
#include "installer/fpath/file_queries.h"

namespace pellam::installer {

class InstallOperations;

// Logs the move of `path` to a free backup name, then renames it: the
// record is on the log before the file has moved. Not moved: nothing
// changed, `error` says why. When the record does not reach the log the
// file is not moved and the log failure reported.
SetAside SetAsideLogged(InstallOperations& operations, const std::string& path);

// The same by copying, for a file the system does not let go of now (in
// use): the original stays where it is until the restart replaces it. The
// copy's creation is logged before it is written, the move once it is whole.
SetAside CopyAsideLogged(InstallOperations& operations, const std::string& path);

// After a failed replacement the backup is moved back to `path`; a logged
// backup gets the record of the move back, so that undoing the log finds
// the file where the log says it is. False when the file could not be moved
// back (it then stays under the backup name, which the log knows).
bool PutBack(InstallOperations& operations, const std::string& path, const std::string& backup, bool logged);

// The system's text for an error, or "error N" where it has none.
std::string ReasonText(DWORD error);

// "Unable to move %s to %s" with the system's reason.
void ReportMoveFailure(InstallOperations& operations, const std::string& from, const std::string& to, DWORD error);

}  // namespace pellam::installer
