#include "installer/backups/set_aside.h"

#include "installer/fpath/file_queries.h"
#include "platform/win32/owned_handle.h"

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

SetAside SetAsideLogged(OpLogWriter& writer, const std::function<void()>& reportLogFailure, const std::string& path) {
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
    if (!writer.logFileMoved(path, *backup)) {
        reportLogFailure();
        aside.outcome = SetAside::kLogFailed;
        return aside;
    }
    if (!MoveFileA(path.c_str(), backup->c_str())) {
        aside.error = GetLastError();
        // The file never left: the record of its way back makes the two
        // undo to nothing.
        if (!writer.logFileMoved(*backup, path)) reportLogFailure();
        return aside;
    }
    aside.outcome = SetAside::kDone;
    aside.backup = *backup;
    return aside;
}

}  // namespace pellam::installer
