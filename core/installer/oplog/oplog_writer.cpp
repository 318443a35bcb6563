/*
 * Writes operation log records, either to a given stream or to a working log file. Each log method
 * packs its arguments into a list of values; StreamOpLogWriter builds a record from them, stamps
 * the phase and encodes it in memory before writing. FileOpLogWriter adds a flush and remembers in
 * end_ where the last whole record stops. When a write fails, it cuts the file back to end_, so
 * the next record can follow a complete one.
 */
#include "core/installer/oplog/oplog_writer.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>

#include "core/installer/oplog/oplog_kind_description.h"
#include "core/installer/oplog/oplog_placement.h"

namespace pellam::installer {

// Writes the eight bytes of envelope and then the body, stopping at the first failure. By then a
// part may already be in the stream, which is why emit() passes a memory stream.
bool WriteOpLogRecord(OutputStream& out, const OpLogRecord& record) {
    return out.writeInt32(static_cast<std::int32_t>(record.kind())) && out.writeInt32(record.phase) &&
           record.writeBody(out);
}

// ---- the operations: their arguments are the body fields, in file order ----------

bool OpLogWriter::logDirCreated(std::string_view path) { return logRecord(OpLogKind::DirCreated, {path}); }

bool OpLogWriter::logDirRemoved(std::string_view path) { return logRecord(OpLogKind::DirRemoved, {path}); }

bool OpLogWriter::logFileDeleted(std::string_view path) { return logRecord(OpLogKind::FileDeleted, {path}); }

// Both paths have the same type, so only their order tells the old place from the new one.
bool OpLogWriter::logFileMoved(std::string_view from, std::string_view to) {
    return logRecord(OpLogKind::FileMoved, {from, to});
}

bool OpLogWriter::logFileCreated(std::string_view path) { return logRecord(OpLogKind::FileCreated, {path}); }

bool OpLogWriter::logFileSizeSaved(std::string_view path, std::int32_t size) {
    return logRecord(OpLogKind::FileSizeSaved, {path, size});
}

bool OpLogWriter::logAttributesChanged(std::string_view path, std::int32_t oldAttributes,
                                       std::int32_t newAttributes) {
    return logRecord(OpLogKind::AttributesChanged, {path, oldAttributes, newAttributes});
}

bool OpLogWriter::logIniSectionAdded(std::string_view file, std::string_view section) {
    return logRecord(OpLogKind::IniSectionAdded, {file, section});
}

bool OpLogWriter::logIniSectionDeleted(std::string_view file, std::string_view section) {
    return logRecord(OpLogKind::IniSectionDeleted, {file, section});
}

bool OpLogWriter::logIniEntryInserted(std::string_view file, std::string_view section, std::string_view key,
                                      std::int32_t index) {
    return logRecord(OpLogKind::IniEntryInserted, {file, section, key, index});
}

// The old value goes before the index, as in the body; the list must match the field order in the
// kind's description.
bool OpLogWriter::logIniEntryDeleted(std::string_view file, std::string_view section, std::string_view key,
                                     std::string_view oldValue, std::int32_t index) {
    return logRecord(OpLogKind::IniEntryDeleted, {file, section, key, oldValue, index});
}

bool OpLogWriter::logIniEntryChanged(std::string_view file, std::string_view section, std::string_view key,
                                     std::string_view oldValue, std::int32_t index) {
    return logRecord(OpLogKind::IniEntryChanged, {file, section, key, oldValue, index});
}

bool OpLogWriter::logGroupCreated(std::string_view group) { return logRecord(OpLogKind::GroupCreated, {group}); }

bool OpLogWriter::logGroupDeleted(std::string_view group) { return logRecord(OpLogKind::GroupDeleted, {group}); }

bool OpLogWriter::logGroupItemCreated(std::string_view group, std::string_view item) {
    return logRecord(OpLogKind::GroupItemCreated, {group, item});
}

// The list carries the address of the block, which therefore has to stay alive until logRecord
// returns.
bool OpLogWriter::logGroupItemDeleted(std::string_view group, const GroupItemBlock& item) {
    return logRecord(OpLogKind::GroupItemDeleted, {group, &item});
}

// Root and subkey travel as one value because a key is one field of the body. The value names the
// root first, while the file stores the subkey first.
bool OpLogWriter::logRegKeyCreated(std::int32_t root, std::string_view subkey) {
    return logRecord(OpLogKind::RegKeyCreated, {OpLogKeyValue{root, subkey}});
}

bool OpLogWriter::logRegKeyDeleted(std::int32_t root, std::string_view subkey) {
    return logRecord(OpLogKind::RegKeyDeleted, {OpLogKeyValue{root, subkey}});
}

bool OpLogWriter::logRegValueCreated(std::int32_t root, std::string_view subkey, std::string_view valueName) {
    return logRecord(OpLogKind::RegValueCreated, {OpLogKeyValue{root, subkey}, valueName});
}

// Type, size and data describe the value before the change, so the caller has to fetch them before
// overwriting it. Size and pointer form one value, giving four values for four fields.
bool OpLogWriter::logRegValueChanged(std::int32_t root, std::string_view subkey, std::string_view valueName,
                                     std::int32_t oldType, std::int32_t oldSize, const void* oldData) {
    return logRecord(OpLogKind::RegValueChanged,
                     {OpLogKeyValue{root, subkey}, valueName, oldType, OpLogDataValue{oldSize, oldData}});
}

bool OpLogWriter::logRegValueDeleted(std::int32_t root, std::string_view subkey, std::string_view valueName,
                                     std::int32_t type, std::int32_t size, const void* data) {
    return logRecord(OpLogKind::RegValueDeleted,
                     {OpLogKeyValue{root, subkey}, valueName, type, OpLogDataValue{size, data}});
}

bool OpLogWriter::logFontAdded(std::string_view path) { return logRecord(OpLogKind::FontAdded, {path}); }

bool OpLogWriter::logOleServerRegistered(std::string_view path) {
    return logRecord(OpLogKind::OleServerRegistered, {path});
}

bool OpLogWriter::logOpaqueData(std::int32_t identifier, std::int32_t size, const void* data) {
    return logRecord(OpLogKind::OpaqueData, {identifier, OpLogDataValue{size, data}});
}

// ---- writers -----------------------------------------------------------------------

bool StreamOpLogWriter::logRecord(OpLogKind kind, Values values) {
    const OpLogKindDescription* description = OpLogKindDescriptionOf(static_cast<std::int32_t>(kind));
    if (!description) return false;
    std::unique_ptr<OpLogRecord> record = description->create();
    // Values that do not fit the fields end the call here, before any byte is written.
    return description->assign(*record, values) && emit(*record);
}

// The phase comes from the writer at this moment and replaces whatever the record held, so it must
// be set before the operation is logged.
bool StreamOpLogWriter::emit(OpLogRecord& record) {
    if (!out_) return false;
    record.phase = phase();
    // Encoding in memory first means that a record whose encoding fails leaves the log untouched,
    // and a good one goes out in a single call.
    MemoryOutputStream encoded;
    if (!WriteOpLogRecord(encoded, record)) return false;
    return out_->writeBytes(encoded.bytes().data(), encoded.bytes().size());
}

// stream_ is built from file_, so file_ has to be declared before it in the class. The base keeps
// a pointer to the member stream_, so a writer must stay at its address.
FileOpLogWriter::FileOpLogWriter(std::string path, OwnedFile file, long end)
    : path_(std::move(path)), file_(std::move(file)), stream_(file_.get()), end_(end) {
    setStream(&stream_);
}

FileOpLogWriter::~FileOpLogWriter() { close(); }

// Mode "wb" empties a working log already at that path. Any failing step gives nullptr, and the
// buffering has to be set before the first write to the file.
std::unique_ptr<FileOpLogWriter> FileOpLogWriter::Create(const std::string& directory, const OpLogHeader& header) {
    std::string path = OpLogPath(directory, kWorkingOpLogName);
    OwnedFile file(path, "wb");
    if (!file) return nullptr;
    // Unbuffered: each record goes to the file in one write, and what a
    // failed write left in part can be cut off at once, with nothing held
    // back to follow it at the close.
    if (std::setvbuf(file.get(), nullptr, _IONBF, 0) != 0) return nullptr;
    FileOutputStream out(file.get());
    if (!header.writeRecord(out) || std::fflush(file.get()) != 0) return nullptr;
    // The end of the header is the first cut-back point: if the very first record fails, the
    // header alone remains.
    const long end = std::ftell(file.get());
    if (end < 0) return nullptr;
    return std::unique_ptr<FileOpLogWriter>(new FileOpLogWriter(std::move(path), std::move(file), end));
}

// Keeps going after a short write: if 60 of 100 bytes are taken, the next round offers the
// remaining 40. Only a round that writes nothing gives up, and it leaves the reason in lastError_.
bool PersistentFileOutputStream::writeBytes(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        // fwrite does not reset errno on success, so an old value could otherwise be taken for the
        // reason.
        errno = 0;
        const std::size_t written = std::fwrite(bytes, 1, count, file_);
        if (written == count) return true;
        if (written == 0) {
            lastError_ = errno;
            // A write the disk filled inside may come back as nothing written
            // with no reason given (Wine's C library); one byte more tells.
            // Whatever it writes is cut off with the rest of the record.
            std::clearerr(file_);
            errno = 0;
            // The second try replaces the reason only when it fails with one of its own, so a code
            // from the first try is not lost.
            if (std::fwrite(bytes, 1, 1, file_) != 1 && errno != 0) lastError_ = errno;
            std::clearerr(file_);
            return false;
        }
        std::clearerr(file_);
        bytes += written;
        count -= written;
    }
    return true;
}

// A record counts only once it is written, flushed and its end position is known; only then does
// end_ move. With end_ at 120 and a record torn at 140, the file goes back to 120 and the next
// record starts there.
bool FileOpLogWriter::emit(OpLogRecord& record) {
    if (!file_) return false;
    const bool ok = StreamOpLogWriter::emit(record) && std::fflush(file_.get()) == 0;
    if (ok) {
        const long end = std::ftell(file_.get());
        if (end >= 0) {
            end_ = end;
            return true;
        }
    }
    // Asked of the stream, which saved the code at the failing write; errno itself may have
    // changed since.
    const int error = stream_.lastError();
    // A used-up disk quota counts as a full disk where the platform defines that code.
    diskFull_ = error == ENOSPC
#ifdef EDQUOT
                || error == EDQUOT
#endif
        ;
    cutBack();
    return false;
}

// Works on the descriptor beneath the stream, which is sound because the stream is unbuffered and
// holds nothing back.
void FileOpLogWriter::cutBack() {
    std::clearerr(file_.get());
#ifdef _WIN32
    _chsize(_fileno(file_.get()), end_);
#else
    if (::ftruncate(::fileno(file_.get()), static_cast<off_t>(end_)) != 0) {
        // What stays is read as a torn end: the rollback stops before it.
    }
#endif
    // Shortening the file does not move the write position. Without this, the next record would
    // land beyond the new end and leave a gap of zeros before it.
    std::fseek(file_.get(), end_, SEEK_SET);
}

// The stream is detached first because stream_ keeps the raw file pointer, which is dead after the
// close. The destructor also calls this but drops the result, so call it directly to learn whether
// closing failed.
bool FileOpLogWriter::close() {
    setStream(nullptr);
    return file_.close();
}

}  // namespace pellam::installer
