#pragma once
// An existing file the installer replaces is never deleted: it is renamed
// aside to a backup name beside it, and the log records the move
// (FileMoved from the file to the backup) before the rename, so that
// undoing the log newest first moves the original back with its bytes,
// attributes and time stamps. Used by the copy engine and the file events
// (installer/operations/file_backup.h) and by the group operations for a
// replaced link.

#include <windows.h>

#include <functional>
#include <string>

#include "core/installer/oplog/oplog_writer.h"

namespace pellam::installer {

// What became of setting a file aside.
struct SetAside {
    enum Outcome { kDone, kNotMoved, kLogFailed };
    Outcome outcome = kNotMoved;
    std::string backup;
    DWORD error = 0;  // the system's reason when not moved
};

// Logs the move of `path` to a free backup name (BackupNameFor), then
// renames it: the record is on the log before the file has moved. Not
// moved: nothing changed, `error` says why. When the record does not reach
// the log the file is not moved and `reportLogFailure` is called.
SetAside SetAsideLogged(OpLogWriter& writer, const std::function<void()>& reportLogFailure, const std::string& path);

// Renames `path` to a free backup name without a record, for a file whose
// replacement is not undone (a shared file others still count).
SetAside SetAsideUnlogged(const std::string& path);

}  // namespace pellam::installer
