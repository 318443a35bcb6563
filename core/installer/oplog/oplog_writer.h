#pragma once
// Writing the operation log: the operations every change reports through,
// the null writer, and the writers to a stream and to the working file.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/installer/oplog/oplog_record.h"
#include "core/installer/oplog/oplog_value.h"
#include "core/installer/porttype/porttype.h"

namespace pellam::installer {

// Envelope and body of one record, as the writer puts it on file.
bool WriteOpLogRecord(OutputStream& out, const OpLogRecord& record);

// The operations every change reports through, in the order of the writer's
// table. Each writes one record carrying the current phase. Paths longer
// than 259 characters and texts longer than 65535 are refused (nothing is
// written, the operation answers false): the reader could not load them.
// Each operation hands its arguments, one per body field, to logRecord.
class OpLogWriter {
public:
    virtual ~OpLogWriter() = default;

    std::int32_t phase() const { return phase_; }
    void setPhase(std::int32_t phase) { phase_ = phase; }
    // Why the last refused record did not reach the log: the disk (or the
    // drive's quota) was full. Only a writer to a file can tell.
    virtual bool lastFailureWasDiskFull() const { return false; }

    virtual bool logDirCreated(std::string_view path);
    virtual bool logDirRemoved(std::string_view path);
    virtual bool logFileDeleted(std::string_view path);
    virtual bool logFileMoved(std::string_view from, std::string_view to);
    virtual bool logFileCreated(std::string_view path);
    virtual bool logFileSizeSaved(std::string_view path, std::int32_t size);
    virtual bool logAttributesChanged(std::string_view path, std::int32_t oldAttributes, std::int32_t newAttributes);
    virtual bool logIniSectionAdded(std::string_view file, std::string_view section);
    virtual bool logIniSectionDeleted(std::string_view file, std::string_view section);
    virtual bool logIniEntryInserted(std::string_view file, std::string_view section, std::string_view key,
                                     std::int32_t index);
    virtual bool logIniEntryDeleted(std::string_view file, std::string_view section, std::string_view key,
                                    std::string_view oldValue, std::int32_t index);
    virtual bool logIniEntryChanged(std::string_view file, std::string_view section, std::string_view key,
                                    std::string_view oldValue, std::int32_t index);
    virtual bool logGroupCreated(std::string_view group);
    virtual bool logGroupDeleted(std::string_view group);
    virtual bool logGroupItemCreated(std::string_view group, std::string_view item);
    virtual bool logGroupItemDeleted(std::string_view group, const GroupItemBlock& item);
    virtual bool logRegKeyCreated(std::int32_t root, std::string_view subkey);
    virtual bool logRegKeyDeleted(std::int32_t root, std::string_view subkey);
    virtual bool logRegValueCreated(std::int32_t root, std::string_view subkey, std::string_view valueName);
    virtual bool logRegValueChanged(std::int32_t root, std::string_view subkey, std::string_view valueName,
                                    std::int32_t oldType, std::int32_t oldSize, const void* oldData);
    virtual bool logRegValueDeleted(std::int32_t root, std::string_view subkey, std::string_view valueName,
                                    std::int32_t type, std::int32_t size, const void* data);
    virtual bool logFontAdded(std::string_view path);
    virtual bool logOleServerRegistered(std::string_view path);
    virtual bool logOpaqueData(std::int32_t identifier, std::int32_t size, const void* data);

protected:
    using Values = std::initializer_list<OpLogValue>;
    // One record of `kind` whose body fields take `values`, in file order.
    virtual bool logRecord(OpLogKind kind, Values values) = 0;

private:
    std::int32_t phase_ = UndoOnUninstall;
};

// Does nothing: attached while nothing is to be logged (before the log is
// open, and while the uninstaller undoes changes).
class NullOpLogWriter : public OpLogWriter {
protected:
    bool logRecord(OpLogKind, Values) override { return true; }
};

// Writes records to an output stream as they come. Each record is encoded
// whole before it reaches the stream, so a refused record leaves no partial
// bytes behind.
class StreamOpLogWriter : public OpLogWriter {
public:
    explicit StreamOpLogWriter(OutputStream& out) : out_(&out) {}

protected:
    StreamOpLogWriter() : out_(nullptr) {}
    bool logRecord(OpLogKind kind, Values values) override;
    // Encodes `record` with the current phase and hands it to the stream.
    virtual bool emit(OpLogRecord& record);
    void setStream(OutputStream* out) { out_ = out; }

private:
    OutputStream* out_;
};

// The installation's log: the working file "cvlog3.nnn" in a directory,
// truncated and given its header at creation; every record goes to the file
// as it is written, so that the log holds every change made so far. A
// record that does not reach the file whole (a full disk) is cut off again,
// so that the log ends with the last complete record.
// The working log's file, written until nothing more goes: a write that
// went out in part (the disk filled inside it) is tried again for the rest,
// so that the C library says why the rest did not go (errno).
class PersistentFileOutputStream : public OutputStream {
public:
    explicit PersistentFileOutputStream(std::FILE* file) : file_(file) {}
    bool writeBytes(const void* data, std::size_t count) override;
    // errno of the write that failed last (0: none failed).
    int lastError() const { return lastError_; }

private:
    std::FILE* file_;
    int lastError_ = 0;
};

class FileOpLogWriter : public StreamOpLogWriter {
public:
    // nullptr when the file cannot be opened or the header cannot be
    // written; the installation then runs without a log.
    static std::unique_ptr<FileOpLogWriter> Create(const std::string& directory, const OpLogHeader& header);
    ~FileOpLogWriter() override;

    const std::string& path() const { return path_; }
    // Closes the file; later records are refused.
    bool close();
    bool lastFailureWasDiskFull() const override { return diskFull_; }

protected:
    bool emit(OpLogRecord& record) override;

private:
    FileOpLogWriter(std::string path, OwnedFile file, long end);
    // Takes a record that went out in part back off the file.
    void cutBack();

    std::string path_;
    OwnedFile file_;
    PersistentFileOutputStream stream_;
    long end_;  // just after the last complete record
    bool diskFull_ = false;
};

}  // namespace pellam::installer
