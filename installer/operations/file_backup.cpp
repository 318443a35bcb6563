#include "installer/operations/file_backup.h"

#include "core/installer/fpath/path_name.h"
#include "installer/fpath/file_queries.h"
#include "installer/operations/install_operations.h"
#include "platform/win32/path_exists.h"
#include "platform/win32/system_error.h"

namespace pellam::installer {

SetAside SetAsideLogged(InstallOperations& operations, const std::string& path) {
    return SetAsideLogged(operations.writer(), [&operations] { operations.reportLogFailure(); }, path);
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
