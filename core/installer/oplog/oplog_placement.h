#pragma once
// Where logs live: the working file "cvlog3.nnn" while an installation runs,
// then a numbered log "cvlog3.%03d" in the uninstall directory, or the
// records appended to the last numbered log when the installation extends
// an earlier one.

#include <cstddef>
#include <string>

#include "core/installer/oplog/oplog_reader.h"

namespace pellam::installer {

constexpr int kOpLogNumberCount = 1000;
extern const char kWorkingOpLogName[];  // "cvlog3.nnn"
std::string NumberedOpLogName(int number);  // "cvlog3.%03d"
// `directory` joined with `name` (empty directory: `name` alone).
std::string OpLogPath(const std::string& directory, const std::string& name);

// Probing from 000 upward: the first missing number (-1 when all 1000
// exist), and the last existing number before it (-1 when 000 is missing).
int FirstMissingOpLogNumber(const std::string& directory);
int LastExistingOpLogNumber(const std::string& directory);

// True when the working log's header reads and at least one byte follows it.
bool OpLogHasRecords(const std::string& path);

// What appending a working log to an earlier log came to.
struct OpLogAppendResult {
    enum Status {
        Appended,          // every record of the working log is now in the target
        AppendedReadable,  // the records before the working log's damage are in the target; the rest are not
        NotAppended,       // the target is as it was (unless `targetRestored` says otherwise)
    } status = NotAppended;
    OpLogReadResult working;       // the working log as it read; where its damage lies
    std::size_t recordsAppended = 0;
    std::size_t targetSize = 0;    // the target's size before the append
    bool targetRestored = true;    // false: a failed append could not be cut back
    bool ok() const { return status == Appended; }
    // What went wrong, in words, for the installer's report and for tools.
    std::string describe() const;
};

// Appends the records of `workingPath` (every byte after its header) to the
// log `targetPath`, in blocks of 1024 bytes; the target's header stays. Only
// complete records are appended, so a working log cut short cannot damage
// the earlier log; those it holds after the damage are reported, not
// passed over. If writing fails part-way (a full disk), the target is cut
// back to its earlier size: a partial record would make the uninstaller
// refuse the whole log, the earlier installation's records included.
OpLogAppendResult AppendOpLogRecords(const std::string& workingPath, const std::string& targetPath);
// Cuts a log back to `size` bytes (an append taken back).
bool CutOpLogBack(const std::string& path, std::size_t size);

// Where a finished installation's log goes in `uninstallDirectory`.
struct OpLogPlacement {
    enum Action { AppendToExisting, NewNumber, NoNumberFree } action = NoNumberFree;
    int number = -1;
    std::string path;  // the numbered log to append to or to create
};
OpLogPlacement PlanOpLogPlacement(const std::string& uninstallDirectory, bool extendsEarlierInstallation);

}  // namespace pellam::installer
