#include "core/installer/oplog/oplog_placement.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>

namespace pellam::installer {

const char kWorkingOpLogName[] = "cvlog3.nnn";

namespace {

bool FileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string NumberedOpLogName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "cvlog3.%03d", number);
    return name;
}

std::string OpLogPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    char last = directory.back();
    if (last == '/' || last == '\\') return directory + name;
#ifdef _WIN32
    return directory + "\\" + name;
#else
    return directory + "/" + name;
#endif
}

int FirstMissingOpLogNumber(const std::string& directory) {
    // The logs are taken as a run without gaps: with 000, 001 and 003 present this gives 2, and
    // LastExistingOpLogNumber gives 1 without seeing 003.
    for (int n = 0; n < kOpLogNumberCount; ++n) {
        if (!FileExists(OpLogPath(directory, NumberedOpLogName(n)))) return n;
    }
    return -1;
}

int LastExistingOpLogNumber(const std::string& directory) {
    int first = FirstMissingOpLogNumber(directory);
    // A negative result means no number is missing, so the last is 999. If 000 is missing, 0 - 1
    // gives the -1 that stands for no log.
    if (first < 0) return kOpLogNumberCount - 1;
    return first - 1;
}

bool OpLogHasRecords(const std::string& path) {
    OwnedFile file(path, "rb");
    if (!file) return false;
    FileInputStream in(file.get());
    OpLogHeader header;
    // The header must be consumed first, so that the next byte belongs to a record. One byte is
    // enough here; whether the record is complete is not checked.
    return header.readRecord(in) && in.readByte() >= 0;
}

namespace {

// The size of an existing file, or -1.
long FileSize(std::FILE* file) {
    // The seek also leaves the position at the end of the file, which is where CopyBlocks then
    // writes.
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    return std::ftell(file);
}

// Cuts the file at `path` back to `size` bytes.
bool CutFileBack(const std::string& path, long size) {
    // This mode keeps the contents; "wb" would empty the file before it could be cut.
    OwnedFile file(path, "r+b");
    if (!file) return false;
#ifdef _WIN32
    bool cut = _chsize(_fileno(file.get()), size) == 0;
#else
    bool cut = ::ftruncate(::fileno(file.get()), static_cast<off_t>(size)) == 0;
#endif
    // The close stands first in the condition so that it runs even when the cut failed.
    return file.close() && cut;
}

// Copies `count` bytes from `from` to the end of `to` in blocks of 1024 bytes.
bool CopyBlocks(std::FILE* from, OwnedFile& to, std::size_t count) {
    char block[1024];
    while (count > 0) {
        // 2500 bytes go out as 1024, 1024 and 452. A source that ends early counts as a failure,
        // just like a failed write.
        std::size_t piece = count < sizeof block ? count : sizeof block;
        if (std::fread(block, 1, piece, from) != piece) return false;
        if (std::fwrite(block, 1, piece, to.get()) != piece) return false;
        count -= piece;
    }
    // Buffered bytes may reach the disk only on closing, so a full disk can first show here.
    return to.close();
}

}  // namespace

std::string OpLogAppendResult::describe() const {
    switch (status) {
        case Appended: return std::string();
        case AppendedReadable:
            return "The working log holds records that cannot be read: " + working.describe() + "; " +
                   std::to_string(recordsAppended) + " records before it were appended";
        case NotAppended: break;
    }
    // With these two errors the append stops before the target is opened, so the text leaves out
    // the target's size.
    if (working.error == OpLogError::Unreadable || working.error == OpLogError::BadHeader) {
        return "The working log cannot be read: " + working.describe();
    }
    if (!targetRestored) {
        return "The records could not be appended to the log, and the log could not be cut back to its earlier " +
               std::to_string(targetSize) + " bytes";
    }
    return "The records could not be appended to the log; it keeps its earlier " + std::to_string(targetSize) +
           " bytes";
}

OpLogAppendResult AppendOpLogRecords(const std::string& workingPath, const std::string& targetPath) {
    OpLogAppendResult result;
    OpLogHeader header;
    OpLogRecordList records;
    OpLogReadOptions options;
    options.keepNeverUndo = true;
    result.working = ReadOpLogFile(workingPath, header, records, options);
    if (result.working.error == OpLogError::Unreadable || result.working.error == OpLogError::BadHeader) {
        return result;
    }

    OwnedFile from(workingPath, "rb");
    if (!from || std::fseek(from.get(), static_cast<long>(result.working.headerEnd), SEEK_SET) != 0) {
        return result;
    }
    // Opened for update rather than for appending, so that the old size is
    // known before the first byte goes out.
    OwnedFile to(targetPath, "r+b");
    if (!to) return result;
    long oldSize = FileSize(to.get());
    if (oldSize < 0) return result;
    result.targetSize = static_cast<std::size_t>(oldSize);

    // With headerEnd 40 and completeEnd 300, 260 bytes are copied. A damaged tail lies beyond
    // completeEnd and stays behind, while NeverUndo records lie within the range and go along.
    if (!CopyBlocks(from.get(), to, result.working.completeEnd - result.working.headerEnd)) {
        // Closed before the cut, since bytes still buffered could otherwise be written afterwards
        // and lengthen the file again.
        to.close();
        result.targetRestored = CutFileBack(targetPath, oldSize);
        return result;
    }
    result.recordsAppended = result.working.recordIndex;
    result.status = result.working.ok() ? OpLogAppendResult::Appended : OpLogAppendResult::AppendedReadable;
    return result;
}

bool CutOpLogBack(const std::string& path, std::size_t size) { return CutFileBack(path, static_cast<long>(size)); }

OpLogPlacement PlanOpLogPlacement(const std::string& uninstallDirectory, bool extendsEarlierInstallation) {
    OpLogPlacement placement;
    if (extendsEarlierInstallation) {
        int last = LastExistingOpLogNumber(uninstallDirectory);
        // Without a log numbered 000 there is nothing to extend, and the installation gets a new
        // number like any other.
        if (last >= 0) {
            placement.action = OpLogPlacement::AppendToExisting;
            placement.number = last;
            placement.path = OpLogPath(uninstallDirectory, NumberedOpLogName(last));
            return placement;
        }
    }
    int first = FirstMissingOpLogNumber(uninstallDirectory);
    // The defaults already say NoNumberFree, with number -1 and an empty path.
    if (first < 0) return placement;
    placement.action = OpLogPlacement::NewNumber;
    placement.number = first;
    placement.path = OpLogPath(uninstallDirectory, NumberedOpLogName(first));
    return placement;
}

}  // namespace pellam::installer
