#pragma once
// INI changes of an installation, through the installer's INI engine, which
// addresses one of several entries with the same key by its index. Each
// change is made, reported when it fails, and recorded after it succeeded;
// one whose record does not reach the log is taken back at once.

#include "core/installer/oplog/oplog.h"
#include "installer/regini/operation_failures.h"

#include <optional>
#include <string>

namespace pellam::installer {

class IniOperations {
public:
    // Makes the INI engine replace files with the system's own move, which
    // the C library's rename cannot do over an existing file here.
    IniOperations(OpLogWriter& log, OperationFailures& failures);
    void setLog(OpLogWriter& log) { log_ = &log; }

    // Inserts "key=value" before the index-th entry with the key (the index
    // clamped to their count; 0 when the file or section is missing).
    // Records: the file created, the section added, the entry inserted.
    bool insertEntry(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value, int index);
    // Replaces the index-th entry (logged with its old value), or inserts
    // one after the existing entries.
    bool setEntry(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value, int index);
    // Removes the index-th entry, logged with its value; none is success.
    bool deleteEntry(const std::string& file, const std::string& section, const std::string& key, int index);
    // Adds the section. Records the file and the section only when they
    // were not there: the uninstaller removes what the records name.
    bool addSection(const std::string& file, const std::string& section);
    // Deletes each entry (logged one by one), then the section; a missing
    // section is success.
    bool deleteSection(const std::string& file, const std::string& section);

    // Entries with the key in the section; -1 when the file or section is missing.
    int countEntries(const std::string& file, const std::string& section, const std::string& key) const;
    std::optional<std::string> entryValue(const std::string& file, const std::string& section,
                                          const std::string& key, int index) const;

private:
    bool fail(const std::string& message);
    // False when the file was created and its record did not reach the log.
    bool logCreatedFile(const std::string& file, bool existed);
    // The change just made has been taken back: its record did not reach the log.
    bool logFailed();
    // What an insertion added besides its entry: the section, the file.
    void takeBackAdded(const std::string& file, const std::string& section, bool sectionExisted, bool fileExisted);

    OpLogWriter* log_;
    OperationFailures& failures_;
};

}  // namespace pellam::installer
