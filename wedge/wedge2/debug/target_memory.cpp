#include "wedge/wedge2/debug/target_memory.h"

#include "wedge/common/error_stream.h"

#include <algorithm>

namespace pellam::wedge2::debug {

namespace {

// Widens the reporting of reads only; failed writes are reported whatever it holds.
bool g_verbose = false;

struct Texts {
    const char* noAnswer;
    const char* notCommitted;
    const char* accessFailed;
};

const Texts kRead{"\n ----Pellam wedge2 error: read subprocess memory failed on virtual query (%s)\n        Zero return from query.\n",
                  "\n ----Pellam wedge2 error: read subprocess memory failed on virtual query (%s)\n        memory state is %ld.\n",
                  "\n ----Pellam wedge2 error: read process memory failed (%s).\n"};
const Texts kWrite{"\n ----Pellam wedge2 error: write subprocess memory failed on virtual query (%s)\n        Zero return from query.\n",
                   "\n ----Pellam wedge2 error: write subprocess memory failed on virtual query (%s)\n        memory state is %ld.\n",
                   "\n ----Pellam wedge2 error: write process memory failed (%s).\n"};
const char* const kProtectFailed = "\n ----Pellam wedge2 warning: could not change memory protection (%s).\n";
const char* const kRestoreFailed = "\n ----Pellam wedge2 warning: could not restore memory protection (%s).\n";

// One of the texts above with the label (and the memory state) filled in.
std::string Filled(const char* format, const char* label, long state = 0) {
    // The markers are replaced by hand, not by a printf call, so a text without %ld simply leaves
    // `state` unused.
    std::string text = format;
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, label);
    at = text.find("%ld");
    if (at != std::string::npos) text.replace(at, 3, std::to_string(state));
    return text;
}

enum class Direction { Read, Write };

bool ReadPlain(HANDLE process, ULONG_PTR address, void* data, size_t size) {
    SIZE_T got = 0;
    // A partial transfer counts as a failure, so callers need not handle short data.
    return ReadProcessMemory(process, reinterpret_cast<void*>(address), data, size, &got) && got == size;
}

bool WritePlain(HANDLE process, ULONG_PTR address, const void* data, size_t size) {
    SIZE_T put = 0;
    return WriteProcessMemory(process, reinterpret_cast<void*>(address), data, size, &put) && put == size;
}

// The region at `address` must be committed. When its protection does not
// allow the access, the range is given one that does for the length of the
// access. `access` does the reading or writing.
template <typename Access>
bool Accessed(HANDLE process, ULONG_PTR address, size_t size, const char* label, bool report, Direction direction,
              Access access) {
    const Texts& texts = direction == Direction::Read ? kRead : kWrite;
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQueryEx(process, reinterpret_cast<void*>(address), &region, sizeof region) == 0) {
        if (report) wedge::Print(Filled(texts.noAnswer, label));
        return false;
    }
    if (region.State != MEM_COMMIT) {
        if (report) wedge::Print(Filled(texts.notCommitted, label, static_cast<long>(region.State)));
        return false;
    }
    // The mask drops modifier bits such as PAGE_GUARD (0x100) and leaves the basic protection.
    // Only plain read-only and read-write count as readable here: PAGE_EXECUTE_READ is 0x20, and
    // 0x20 & 0x06 is 0, so such a code page is changed for a read as well as for a write.
    DWORD protection = region.Protect & 0xFF;
    bool change = direction == Direction::Read ? (protection & (PAGE_READONLY | PAGE_READWRITE)) == 0
                                               : (protection & PAGE_READWRITE) == 0;
    DWORD old = 0;
    if (change &&
        !VirtualProtectEx(process, reinterpret_cast<void*>(address), size,
                          direction == Direction::Read ? PAGE_READONLY : PAGE_READWRITE, &old)) {
        if (report) wedge::Print(Filled(kProtectFailed, label));
        // The access is still tried under the old protection, and clearing `change` keeps the
        // restore below from using an `old` that was not filled in.
        change = false;
    }
    bool done = access();
    if (!done && report) wedge::Print(Filled(texts.accessFailed, label));
    // VirtualProtectEx fails without a place for the previous protection, so one is given although
    // its value is not needed.
    DWORD ignored = 0;
    if (change && !VirtualProtectEx(process, reinterpret_cast<void*>(address), size, old, &ignored) && report)
        wedge::Print(Filled(kRestoreFailed, label));
    // Written bytes may be code, such as a breakpoint, and the processor must not run a stale
    // copy.
    if (done && direction == Direction::Write)
        FlushInstructionCache(process, reinterpret_cast<void*>(address), size);
    return done;
}

}  // namespace

void SetVerboseMemoryReports(bool verbose) { g_verbose = verbose; }

bool ReadTarget(HANDLE process, ULONG_PTR address, void* data, size_t size, const char* label, bool alwaysReport) {
    return Accessed(process, address, size, label, alwaysReport || g_verbose, Direction::Read,
                    [&] { return ReadPlain(process, address, data, size); });
}

bool WriteTarget(HANDLE process, ULONG_PTR address, const void* data, size_t size, const char* label) {
    return Accessed(process, address, size, label, true, Direction::Write,
                    [&] { return WritePlain(process, address, data, size); });
}

bool ReadKnownTarget(HANDLE process, ULONG_PTR address, void* data, size_t size, const char* label,
                     bool alwaysReport) {
    return ReadPlain(process, address, data, size) || ReadTarget(process, address, data, size, label, alwaysReport);
}

bool WriteKnownTarget(HANDLE process, ULONG_PTR address, const void* data, size_t size, const char* label) {
    // The fallback does its own flush, so only the plain path needs the one below.
    if (!WritePlain(process, address, data, size)) return WriteTarget(process, address, data, size, label);
    FlushInstructionCache(process, reinterpret_cast<void*>(address), size);
    return true;
}

bool ReadTargetString(HANDLE process, ULONG_PTR address, size_t maxSize, std::string& text, const char* label,
                      bool alwaysReport) {
    text.clear();
    char piece[256];
    while (text.size() < maxSize) {
        // Up to the end of the page, so that a piece never reaches into
        // memory the text does not occupy.
        size_t toPageEnd = 4096 - (address & 4095);
        // With address 0x10FF0 and maxSize 255 the first piece is 16 bytes, up to the page end;
        // the next starts at 0x11000 and takes the remaining 239.
        size_t want = std::min({sizeof piece, toPageEnd, maxSize - text.size()});
        if (!ReadTarget(process, address, piece, want, label, alwaysReport)) return false;
        const char* end = static_cast<const char*>(memchr(piece, 0, want));
        if (end) {
            text.append(piece, static_cast<size_t>(end - piece));
            return true;
        }
        text.append(piece, want);
        address += want;
    }
    // Finding no terminator within maxSize is not a failure: the text is then the first maxSize
    // characters.
    return true;
}

}  // namespace pellam::wedge2::debug
