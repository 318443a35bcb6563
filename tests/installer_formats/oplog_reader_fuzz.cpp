// The operation log reader on arbitrary bytes: it must fail cleanly or load
// records that write back to the same records, and their texts must fill in
// whatever the language module's formats ask for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/installer/check/check.h"
#include "core/installer/oplog/oplog.h"

using namespace pellam::installer;

namespace {

std::string Describe(const OpLogRecord& r) {
    std::string text = std::to_string(static_cast<int>(r.kind())) + "/" + std::to_string(r.phase);
    for (const auto& [name, value] : r.describe()) text += " " + name + "=" + value;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetCheckReporter([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    OpLogHeader header;
    OpLogRecordList records;
    MemoryInputStream in(data, size);
    OpLogReadOptions options;
    options.keepNeverUndo = true;
    OpLogReadResult result = ReadOpLog(in, header, records, options);
    if (result.ok() && result.completeEnd != size) std::abort();
    (void)result.describe();

    // Formats that ask for more arguments than any kind has, of both types.
    OpLogTextLookup texts = [](int number) {
        return number % 2 ? std::string("%s|%d|%s|%x|%s|%s|%s|%-300s|%c") : std::string("%d %s %d %s %u %s %s");
    };
    for (const auto& record : records) {
        (void)record->shortText(texts);
        (void)record->detailText(texts);
        (void)OpLogStateText(texts, record->state);
    }

    // What loaded writes back to the same records.
    MemoryOutputStream out;
    if (!header.writeRecord(out)) std::abort();
    for (const auto& record : records) {
        if (!WriteOpLogRecord(out, *record)) std::abort();
    }
    OpLogHeader again;
    OpLogRecordList reread;
    MemoryInputStream back(out.bytes());
    if (!ReadOpLog(back, again, reread, options).ok()) std::abort();
    if (reread.size() != records.size() || again.productName != header.productName) std::abort();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (Describe(*records[i]) != Describe(*reread[i])) std::abort();
    }
    return 0;
}
