#pragma once
// Reading an operation log back: the header, then every record up to the
// end of the data, with where and why a damaged log stops.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/installer/oplog/oplog_record.h"
#include "core/installer/porttype/porttype.h"

namespace pellam::installer {

enum class OpLogError {
    None,
    Unreadable,    // the file cannot be opened or a read error occurred
    BadHeader,     // the header is incomplete or damaged
    UnknownKind,   // a kind code outside 0 to 23
    BadRecord,     // a phase or body cut short or holding a value it cannot
};

struct OpLogReadResult {
    OpLogError error = OpLogError::None;
    std::size_t recordIndex = 0;  // records read before the failure (envelopes)
    std::size_t offset = 0;       // file offset of the failing record or header
    std::int32_t kind = -1;       // kind code of the failing record, if read
    std::size_t headerEnd = 0;    // offset just after the header (when it read)
    std::size_t completeEnd = 0;  // offset just after the last complete record
    bool ok() const { return error == OpLogError::None; }
    // "Log file contains bad data" with where and why, for tools.
    std::string describe() const;
};

struct OpLogReadOptions {
    // Keep NeverUndo records instead of dropping them (for tools that show
    // the whole log; the uninstaller drops them).
    bool keepNeverUndo = false;
};

// What the uninstaller reports for any damaged log.
extern const char kOpLogBadData[];  // "Log file contains bad data"

// Reads the header and every record up to the end of the data. End of data
// exactly between records is the normal end. On failure `records` holds the
// records read before the damage.
OpLogReadResult ReadOpLog(InputStream& in, OpLogHeader& header, OpLogRecordList& records,
                          const OpLogReadOptions& options = {});
OpLogReadResult ReadOpLogFile(const std::string& path, OpLogHeader& header, OpLogRecordList& records,
                              const OpLogReadOptions& options = {});

}  // namespace pellam::installer
