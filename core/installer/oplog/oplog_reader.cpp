/*
 * Turns an operation log back into a header and a list of records, and tells where a damaged log
 * stops. ReadOpLogFile opens the file and passes a stream to ReadOpLog, which counts bytes as it
 * reads the header and then loops over envelopes and bodies. The result is filled in as the loop
 * goes, so an early return already carries the position reached, and describe() turns it into one
 * line of text.
 */
#include "core/installer/oplog/oplog_reader.h"

#include "core/installer/oplog/oplog_records.h"

namespace pellam::installer {

const char kOpLogBadData[] = "Log file contains bad data";

namespace {

// Counts the bytes taken from another stream, for offsets in reports.
class CountingInputStream : public InputStream {
public:
    explicit CountingInputStream(InputStream& inner) : inner_(inner) {}
    int readByte() override {
        int c = inner_.readByte();
        // The negative return at the end of the data is not a byte, so it must not move the
        // offset.
        if (c >= 0) ++count_;
        return c;
    }
    std::size_t count() const { return count_; }

private:
    InputStream& inner_;
    std::size_t count_ = 0;
};

}  // namespace

std::string OpLogReadResult::describe() const {
    std::string where;
    switch (error) {
        case OpLogError::None: return std::string();
        case OpLogError::Unreadable: return std::string(kOpLogBadData) + ": the file cannot be read";
        case OpLogError::BadHeader:
            return std::string(kOpLogBadData) + ": the header is incomplete or damaged";
        case OpLogError::UnknownKind:
            // recordIndex starts at 0 and the text counts from 1: after two records were read, the
            // failing one is called record 3.
            return std::string(kOpLogBadData) + ": record " + std::to_string(recordIndex + 1) + " at offset " +
                   std::to_string(offset) + " has the unknown kind " + std::to_string(kind);
        case OpLogError::BadRecord: {
            const char* name = OpLogKindName(kind);
            return std::string(kOpLogBadData) + ": record " + std::to_string(recordIndex + 1) + " at offset " +
                   std::to_string(offset) + (name ? std::string(" (") + name + ")" : std::string()) +
                   " is cut short or damaged";
        }
    }
    return std::string(kOpLogBadData);
}

OpLogReadResult ReadOpLog(InputStream& source, OpLogHeader& header, OpLogRecordList& records,
                          const OpLogReadOptions& options) {
    OpLogReadResult result;
    CountingInputStream in(source);
    // Must come before the header is read, since its integers are 4 bytes wide too.
    in.setNarrow(false);
    if (!header.readRecord(in)) {
        result.error = OpLogError::BadHeader;
        return result;
    }
    result.headerEnd = result.completeEnd = in.count();
    for (;;) {
        // Taken before the kind code, so a failure is reported at the first byte of the record's
        // envelope.
        result.offset = in.count();
        // The first byte is read alone to tell two ends apart: no byte at all is a normal end,
        // while one to three bytes of a kind code are a torn record.
        int first = in.readByte();
        if (first < 0) break;  // end of the data between records: the normal end
        std::uint8_t rest[3];
        if (!in.readBytes(rest, 3)) {
            result.error = OpLogError::BadRecord;
            return result;
        }
        // Lowest byte first: 13 00 00 00 in hex gives 19, RegValueChanged. The shifts are done
        // unsigned so that a high last byte does not shift into a sign bit.
        std::int32_t kind = static_cast<std::int32_t>(static_cast<std::uint32_t>(first) |
                                                      (static_cast<std::uint32_t>(rest[0]) << 8) |
                                                      (static_cast<std::uint32_t>(rest[1]) << 16) |
                                                      (static_cast<std::uint32_t>(rest[2]) << 24));
        result.kind = kind;
        std::unique_ptr<OpLogRecord> record = CreateOpLogRecord(kind);
        if (!record) {
            result.error = OpLogError::UnknownKind;
            return result;
        }
        if (!in.readInt32(record->phase) || !record->readBody(in)) {
            result.error = OpLogError::BadRecord;
            return result;
        }
        record->initialiseState();
        // Counted before the phase is looked at, so dropped NeverUndo records still move the index
        // and completeEnd.
        ++result.recordIndex;
        result.completeEnd = in.count();
        if (record->phase == NeverUndo && !options.keepNeverUndo) continue;
        records.push_back(std::move(record));
    }
    // No record failed, so the kind of the last good one is cleared.
    result.kind = -1;
    return result;
}

OpLogReadResult ReadOpLogFile(const std::string& path, OpLogHeader& header, OpLogRecordList& records,
                              const OpLogReadOptions& options) {
    OwnedFile file(path, "rb");
    if (!file) {
        OpLogReadResult result;
        result.error = OpLogError::Unreadable;
        return result;
    }
    FileInputStream in(file.get());
    OpLogReadResult result = ReadOpLog(in, header, records, options);
    // ReadOpLog sees a read error only as missing bytes, and between two records that would pass
    // for the normal end. This check overrides whatever it concluded.
    if (in.failed()) result.error = OpLogError::Unreadable;
    return result;
}

}  // namespace pellam::installer
