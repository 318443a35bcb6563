#pragma once
// The operations object: every change an installation makes to files, the
// registry, INI files and program groups goes through it. It makes the change, reports a
// failure in the error box (or, when quiet, only flags it), and records each
// success through the log writer attached now.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/installer/oplog/oplog.h"
#include "installer/groupops/group_operations.h"
#include "installer/operations/copy_questions.h"
#include "installer/regini/ini_operations.h"
#include "installer/regini/operation_failures.h"
#include "installer/regini/registry_operations.h"

namespace pellam::installer {

class InstallOperations : public OperationFailures {
public:
    enum DirectoryResult : int { kDirectoryCreated = 0, kDirectoryExisted = 1, kDirectoryFailed = 2 };

    InstallOperations();
    InstallOperations(const InstallOperations&) = delete;
    InstallOperations& operator=(const InstallOperations&) = delete;

    // ---- state ----
    bool errorOccurred() const { return errorOccurred_ != 0; }
    void clearError() { errorOccurred_ = 0; }
    bool quiet() const { return quiet_ != 0; }
    void setQuiet(bool quiet) { quiet_ = quiet ? 1 : 0; }
    OpLogWriter& writer() { return *writer_; }
    // Swaps the writer; restoreWriter puts the one replaced back.
    void attachWriter(OpLogWriter& writer);
    void restoreWriter();

    // Flags the error and, unless quiet, shows it (wsprintf-style format).
    void reportError(const char* format, ...);
    void reportFailure(const std::string& message) override;
    // Where shown errors go instead of the error box (an unattended run's
    // log); empty: the error box.
    void setErrorDisplay(std::function<void(const std::string&)> display) { errorDisplay_ = std::move(display); }
    // An error the user has already seen.
    void flagError() { errorOccurred_ = 1; }
    // A change was made and its record did not reach the log (the change
    // has been taken back by its operation): says so, on a full disk that
    // the disk is full, and latches the failure. The installation must not
    // go on: no further event runs, and the run fails.
    void reportLogFailure() override;
    bool logFailed() const { return logFailed_; }
    void clearLogFailure() { logFailed_ = false; }

    RegistryOperations& registry() { return registry_; }
    IniOperations& ini() { return ini_; }
    GroupOperations& groups() { return groups_; }

    // What the copy engine asks the user; the installer's dialogs unless
    // another is set (not owned).
    CopyQuestions& questions() { return *questions_; }
    void setQuestions(CopyQuestions& questions) { questions_ = &questions; }

    // ---- file operations ----
    // Missing parents first; each directory created is logged.
    int createDirectory(const std::string& path);
    bool removeDirectory(const std::string& path);
    bool removeTree(const std::string& path);
    bool deleteFile(const std::string& path);
    bool moveFile(const std::string& from, const std::string& to);
    bool copyFile(const std::string& from, const std::string& to);
    bool setAttributes(const std::string& path, DWORD attributes);
    // Free space of the path's drive in units of 10 KB.
    std::optional<std::uint32_t> freeSpace(const std::string& path);
    // 0 enough, 1 not (the message was shown), 2 unknown.
    int checkFreeSpace(const std::string& path, std::uint32_t required);
    bool installFont(const std::string& path);
    bool registerServer(const std::string& path, bool reg);
    bool incrementSharedCount(const std::string& path);
    bool decrementSharedCount(const std::string& path);

private:
    int createDirectoryLogged(const std::string& path, int depth);
    // removeDirectory and removeTree once the path is known to be one that
    // may go.
    bool removeEmptyDirectory(const std::string& path);
    bool removeTreeBelow(const std::string& path);

    std::function<void(const std::string&)> errorDisplay_;
    int errorOccurred_ = 0;
    int quiet_ = 0;
    bool logFailed_ = false;
    NullOpLogWriter nullWriter_;
    OpLogWriter* writer_;
    OpLogWriter* savedWriter_;
    RegistryOperations registry_;
    IniOperations ini_;
    GroupOperations groups_;
    DialogCopyQuestions dialogQuestions_;
    CopyQuestions* questions_;
};

// The attributes cleared and the file deleted, nothing logged; the
// attributes restored when the deletion fails.
bool DeleteFileUnlogged(const std::string& path);

// What a record that did not reach the log is reported as.
extern const char kLogWriteFailed[];          // "The log file could not be written"
extern const char kLogWriteFailedDiskFull[];  // "... the disk is full"


}  // namespace pellam::installer
