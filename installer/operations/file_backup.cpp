#include "installer/operations/file_backup.h"

#include "core/installer/fpath/path_name.h"
#include "installer/fpath/file_queries.h"
#include "installer/operations/install_operations.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/path_exists.h"
#include "platform/win32/system_error.h"

namespace pellam::installer {

namespace {

// Whether `path` may be renamed now: opened for its deletion, sharing
// everything, it refuses where a rename would. `error`: the reason.
bool MayRename(const std::string& path, DWORD& error) {
    win32::OwnedHandle probe(CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (probe.valid()) return true;
    error = GetLastError();
    return false;
}

}  // namespace

SetAside SetAsideUnlogged(const std::string& path) {
    SetAside aside;
    const auto backup = BackupNameFor(path);
    if (!backup) {
        aside.error = ERROR_FILE_EXISTS;
        return aside;
    }
    if (!MoveFileA(path.c_str(), backup->c_str())) {
        aside.error = GetLastError();
        return aside;
    }
    aside.outcome = SetAside::kDone;
    aside.backup = *backup;
    return aside;
}

SetAside SetAsideLogged(InstallOperations& operations, const std::string& path) {
    SetAside aside;
    const auto backup = BackupNameFor(path);
    if (!backup) {
        aside.error = ERROR_FILE_EXISTS;
        return aside;
    }
    // The record goes first, so that a process ending right after the
    // rename leaves the original where its log says. A file another
    // program holds without sharing its deletion (a running program), or
    // one the user may not remove, refuses the rename: asked first, it gets
    // no record.
    if (!MayRename(path, aside.error)) return aside;
    if (!operations.writer().logFileMoved(path, *backup)) {
        operations.reportLogFailure();
        aside.outcome = SetAside::kLogFailed;
        return aside;
    }
    if (!MoveFileA(path.c_str(), backup->c_str())) {
        aside.error = GetLastError();
        // The file never left: the record of its way back makes the two
        // undo to nothing.
        if (!operations.writer().logFileMoved(*backup, path)) operations.reportLogFailure();
        return aside;
    }
    aside.outcome = SetAside::kDone;
    aside.backup = *backup;
    return aside;
}

SetAside CopyAsideLogged(InstallOperations& operations, const std::string& path) {
    SetAside aside;
    const auto backup = BackupNameFor(path);
    if (!backup) {
        aside.error = ERROR_FILE_EXISTS;
        return aside;
    }
    // The copy is the installer's new file until it is complete: a process
    // ending while it is written leaves nothing its log does not take away.
    if (!operations.writer().logFileCreated(*backup)) {
        operations.reportLogFailure();
        aside.outcome = SetAside::kLogFailed;
        return aside;
    }
    // The copy keeps the attributes and the last-write time.
    if (!CopyFileA(path.c_str(), backup->c_str(), TRUE)) {
        aside.error = GetLastError();
        DeleteFileUnlogged(*backup);
        return aside;
    }
    aside.backup = *backup;
    if (!operations.writer().logFileMoved(path, aside.backup)) {
        DeleteFileUnlogged(aside.backup);
        operations.reportLogFailure();
        aside.outcome = SetAside::kLogFailed;
        return aside;
    }
    aside.outcome = SetAside::kDone;
    return aside;
}

bool PutBack(InstallOperations& operations, const std::string& path, const std::string& backup, bool logged) {
    if (!MoveFileA(backup.c_str(), path.c_str())) {
        ReportMoveFailure(operations, backup, path, GetLastError());
        return false;
    }
    // Undone newest first, the two records move the file aside and back
    // again: it ends where it is now.
    if (logged && !operations.writer().logFileMoved(backup, path)) operations.reportLogFailure();
    return true;
}

std::string ReasonText(DWORD error) {
    const std::string reason = win32::SystemErrorTextTrimmed(error);
    return reason.empty() ? "error " + std::to_string(error) : reason;
}

void ReportMoveFailure(InstallOperations& operations, const std::string& from, const std::string& to, DWORD error) {
    operations.reportError("Unable to move %s to %s: %s", from.c_str(), to.c_str(), ReasonText(error).c_str());
}

}  // namespace pellam::installer
