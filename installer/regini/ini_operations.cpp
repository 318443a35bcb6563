/*
 * Edits INI files one entry or section at a time and logs each edit so that it can be reversed. An
 * operation first notes what is there (file, section, old value), then calls the INI engine, then
 * writes its records; if a record fails, it uses those notes to undo the edit with direct engine
 * calls, which log nothing. Setting a missing entry becomes an insertion, and deleting a section
 * runs through the entry deletion. Records go to the writer attached at that moment.
 */
#include "installer/regini/ini_operations.h"

#include "installer/txtfile/ini_file_access_win32.h"

#include "core/installer/fpath/path_name.h"
#include "core/installer/txtfile/txtfile.h"
#include "platform/win32/path_exists.h"

#include <windows.h>

namespace pellam::installer {

IniOperations::IniOperations(OpLogWriter& log, OperationFailures& failures) : log_(&log), failures_(failures) {
    SetIniFileAccess(&Win32IniFileAccess());
}


namespace {

// The file's directory and its missing parents, each logged as created so
// that it goes with the product. False when a record did not reach the log
// (the directory is taken away again); a directory that cannot be made
// shows as the INI change's own failure.
bool CreateDirectoryOf(const std::string& file, OpLogWriter& log, OperationFailures& failures) {
    const auto path = PathName::From(file);
    if (!path) return true;
    const PathName directory = directoryOf(*path);
    if (directory.empty() || isRoot(directory) || win32::PathExists(directory.text()))
        return true;
    // The directory is passed on as if it were a file, so the parents are made first. For
    // "C:\A\B\x.ini" with only "C:\" there, the inner call makes and logs "C:\A", then this one
    // "C:\A\B".
    if (!CreateDirectoryOf(directory.text(), log, failures)) return false;
    if (!CreateDirectoryA(directory.c_str(), nullptr)) return true;
    if (log.logDirCreated(directory.text())) return true;
    // Parents made by the inner calls already have their own records and stay.
    RemoveDirectoryA(directory.c_str());
    failures.reportLogFailure();
    return false;
}

}  // namespace

bool IniOperations::fail(const std::string& message) {
    failures_.reportFailure(message);
    return false;
}

bool IniOperations::logCreatedFile(const std::string& file, bool existed) {
    // Also true when the file is still not there after the change, as there is then nothing to
    // record.
    return existed || !win32::PathExists(file) || log_->logFileCreated(file);
}

bool IniOperations::logFailed() {
    failures_.reportLogFailure();
    return false;
}

void IniOperations::takeBackAdded(const std::string& file, const std::string& section, bool sectionExisted,
                                  bool fileExisted) {
    // The flags must date from before the change: a section or file that was already there holds
    // other content and has to stay.
    if (!sectionExisted) IniDeleteSection(file, section);
    if (!fileExisted) DeleteFileA(file.c_str());
}

int IniOperations::countEntries(const std::string& file, const std::string& section, const std::string& key) const {
    return IniCountEntries(file, section, key.c_str());
}

std::optional<std::string> IniOperations::entryValue(const std::string& file, const std::string& section,
                                                     const std::string& key, int index) const {
    std::string value;
    if (!IniGetEntryValue(file, section, key, index, value)) return std::nullopt;
    return value;
}

bool IniOperations::insertEntry(const std::string& file, const std::string& section, const std::string& key,
                                const std::string& value, int index) {
    if (!CreateDirectoryOf(file, *log_, failures_)) return false;
    // Both "existed" answers have to be taken before the insertion, which may itself create the
    // file and the section.
    const bool fileExisted = win32::PathExists(file);
    const int count = countEntries(file, section, key);
    const bool sectionExisted = count >= 0;
    // With three entries for the key, index 7 becomes 3 (after the last), -2 becomes 0 and 1 stays
    // 1; a count of -1 gives 0. The clamped index is the one logged and undone.
    const int at = count < 0 ? 0 : (index > count ? count : (index < 0 ? 0 : index));
    if (!IniInsertEntry(file, section, key, value, at)) return fail("Unable to insert INI entry " + key);
    // Records run from the outside in, file, section, entry, and the first one that fails stops
    // the rest.
    if (!logCreatedFile(file, fileExisted) || (!sectionExisted && !log_->logIniSectionAdded(file, section)) ||
        !log_->logIniEntryInserted(file, section, key, at)) {
        IniDeleteEntry(file, section, key, at);
        takeBackAdded(file, section, sectionExisted, fileExisted);
        return logFailed();
    }
    return true;
}

bool IniOperations::setEntry(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& value, int index) {
    const std::optional<std::string> old = entryValue(file, section, key, index);
    if (!old) {
        // The requested index is not used here: with two entries and index 5, the new entry
        // becomes index 2.
        const int count = countEntries(file, section, key);
        return insertEntry(file, section, key, value, count < 0 ? 0 : count);
    }
    if (!IniSetEntry(file, section, key, value, index)) return fail("Unable to set INI entry " + key);
    if (!log_->logIniEntryChanged(file, section, key, *old, index)) {
        IniSetEntry(file, section, key, *old, index);
        return logFailed();
    }
    return true;
}

bool IniOperations::deleteEntry(const std::string& file, const std::string& section, const std::string& key,
                                int index) {
    // Read before the deletion, since the record and the undo below both need the old value.
    // Reinserting at the same index also restores the order among entries with the same key.
    const std::optional<std::string> old = entryValue(file, section, key, index);
    if (!old) return true;
    if (!IniDeleteEntry(file, section, key, index)) return fail("Unable to del INI entry " + key);
    if (!log_->logIniEntryDeleted(file, section, key, *old, index)) {
        IniInsertEntry(file, section, key, *old, index);
        return logFailed();
    }
    return true;
}

bool IniOperations::addSection(const std::string& file, const std::string& section) {
    if (!CreateDirectoryOf(file, *log_, failures_)) return false;
    const bool fileExisted = win32::PathExists(file);
    // A null key counts the section's entries whatever their key; 0 means an empty section, which
    // still exists.
    const bool sectionExisted = IniCountEntries(file, section, nullptr) >= 0;
    if (!IniAddSection(file, section)) return fail("Unable to add INI section " + section + " in file " + file);
    if (!logCreatedFile(file, fileExisted) || (!sectionExisted && !log_->logIniSectionAdded(file, section))) {
        takeBackAdded(file, section, sectionExisted, fileExisted);
        return logFailed();
    }
    return true;
}

bool IniOperations::deleteSection(const std::string& file, const std::string& section) {
    // Counted once, as the limit of the loop. Each deletion moves the next entry to position 0, so
    // a=1, b=2, a=3 goes in that order, each as index 0 of its key. An empty section skips the
    // loop but is still deleted and logged.
    const int entries = IniCountEntries(file, section, nullptr);
    if (entries < 0) return true;
    std::string key, value;
    // The first entry is always the first with its key.
    for (int i = 0; i < entries && IniGetEntryByPosition(file, section, 0, key, value); ++i)
        if (!deleteEntry(file, section, key, 0)) return false;
    if (!IniDeleteSection(file, section)) return fail("Unable to del INI section " + section + " in file " + file);
    if (!log_->logIniSectionDeleted(file, section)) {
        // Back, empty: its entries come back through their own records.
        IniAddSection(file, section);
        return logFailed();
    }
    return true;
}

}  // namespace pellam::installer
