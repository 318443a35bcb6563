// oplogdump LOGFILE
//
// Prints an operation log ("cvlog3.000", the working "cvlog3.nnn") one line
// per record: its number, kind, phase, the state the uninstaller would give
// it, and its fields. Records of phase NeverUndo, which the uninstaller
// drops, are shown too and marked. A damaged log prints what could be read,
// then where the readable part ends, the reason on standard error, and
// exits with status 1. A record of a phase outside 0 to 2, which the reader
// accepts, gets a remark on standard error and leaves the status at 0.

#include <cstdio>
#include <string>
#include <vector>

#include "core/installer/check/check.h"
#include "core/installer/oplog/oplog.h"
#include "core/installer/porttype/porttype.h"

using namespace pellam::installer;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: oplogdump LOGFILE\n");
    return 2;
}

// The reader reports a record whose phase is outside 0 to 2 as a failed
// check, one per such record, before the record's number is known; they are
// held here and replaced by remarks naming the records.
std::vector<std::string>& HeldChecks() {
    static std::vector<std::string> held;
    return held;
}
void HoldCheck(const char* text) { HeldChecks().emplace_back(text); }

// Any other failed check is the reader's own fault, not the log's: shown as it comes.
void PrintCheck(const char* text) { std::fprintf(stderr, "oplogdump: %s\n", text); }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf("usage: oplogdump LOGFILE\n");
        return 0;
    }
    if (argc != 2 || argv[1][0] == '\0' || (argv[1][0] == '-' && argv[1][1] != '\0')) return Usage();
    const std::string path = argv[1];

    if (PathIsADirectory(path)) {
        std::fprintf(stderr, "oplogdump: %s: this is a directory, not a log file\n", path.c_str());
        return 1;
    }
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
        std::fclose(probe);
    } else {
        std::fprintf(stderr, "oplogdump: %s: the file cannot be opened\n", path.c_str());
        return 1;
    }

    OpLogHeader header;
    OpLogRecordList records;
    OpLogReadOptions options;
    options.keepNeverUndo = true;
    SetCheckReporter(HoldCheck);
    OpLogReadResult result = ReadOpLogFile(path, header, records, options);
    SetCheckReporter(PrintCheck);

    if (result.error != OpLogError::BadHeader && result.error != OpLogError::Unreadable) {
        std::printf("header uninstallMode=%ld languageIndex=%ld settingsValueA=%ld settingsValueB=%ld "
                    "undoStepMillis=%ld productName=%s\n",
                    static_cast<long>(header.uninstallMode), static_cast<long>(header.languageIndex),
                    static_cast<long>(header.settingsValueA), static_cast<long>(header.settingsValueB),
                    static_cast<long>(header.undoStepMillis), QuotedForDisplay(header.productName).c_str());
    }
    std::size_t number = 0;
    for (const auto& record : records) {
        ++number;
        const char* phase = OpLogPhaseName(record->phase);
        std::string line = std::to_string(number) + " " + OpLogKindName(static_cast<std::int32_t>(record->kind())) +
                           " phase=" + std::to_string(record->phase) + (phase ? std::string("/") + phase : "/?");
        if (record->phase == NeverUndo) {
            line += " state=dropped";
        } else {
            line += std::string(" state=") + OpLogStateName(record->state);
        }
        for (const auto& [name, value] : record->describe()) line += " " + name + "=" + value;
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);

    std::size_t oddPhases = 0;
    number = 0;
    for (const auto& record : records) {
        ++number;
        if (OpLogPhaseName(record->phase)) continue;
        ++oddPhases;
        std::fprintf(stderr,
                     "oplogdump: %s: remark: record %zu (%s) has the phase %ld, which is not 0, 1 or 2; the log "
                     "reader accepts it, with state=%s\n",
                     path.c_str(), number, OpLogKindName(static_cast<std::int32_t>(record->kind())),
                     static_cast<long>(record->phase), OpLogStateName(record->state));
    }
    for (std::size_t i = oddPhases; i < HeldChecks().size(); ++i) PrintCheck(HeldChecks()[i].c_str());

    if (result.error == OpLogError::Unreadable) {
        // The file opened but a read failed: nothing is known about its data.
        std::fprintf(stderr, "oplogdump: %s: the file cannot be read\n", path.c_str());
        return 1;
    }
    if (!result.ok()) {
        // Where the readable part ends: a rollback of this log undoes what
        // is printed above and stops here.
        if (result.error == OpLogError::BadRecord || result.error == OpLogError::UnknownKind)
            std::printf("%zu records, readable up to offset %zu; the damage starts there\n", records.size(),
                        result.completeEnd);
        std::fprintf(stderr, "oplogdump: %s: %s\n", path.c_str(), result.describe().c_str());
        return 1;
    }
    std::printf("%zu records\n", records.size());
    return 0;
}
