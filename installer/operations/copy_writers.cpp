// The copy engine's destination writers: a new file, or more bytes at the
// end of an existing one.

#include "installer/operations/copy_engine.h"
#include "installer/operations/install_operations.h"

#include <cstring>
#include <new>

namespace pellam::installer {

namespace {

bool WriteAll(HANDLE file, const unsigned char* data, DWORD size) {
    // WriteFile can succeed with fewer bytes than asked, as on a full disk, so the count is
    // checked too. An empty write succeeds without touching the handle or the data pointer.
    DWORD written = 0;
    return size == 0 || (WriteFile(file, data, size, &written, nullptr) && written == size);
}

// Where the blocks are gathered, allocated once for the run: one copy
// writes at a time.
unsigned char* PendingBuffer() {
    static const std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[DestinationWriter::kWriteSize]);
    return buffer.get();
}

bool DeleteWritten(const std::string& path) {
    return DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

bool DestinationWriter::write(const unsigned char* data, DWORD size) {
    if (!file_.valid()) return false;
    unsigned char* const pending = PendingBuffer();
    if (!pending || size >= kWriteSize) return flush() && WriteAll(file_.get(), data, size);
    if (pendingSize_ + size > kWriteSize && !flush()) return false;
    std::memcpy(pending + pendingSize_, data, size);
    pendingSize_ += size;
    return true;
}

bool DestinationWriter::flush() {
    const DWORD size = pendingSize_;
    pendingSize_ = 0;
    return !file_.valid() || WriteAll(file_.get(), PendingBuffer(), size);
}

bool DestinationWriter::stamp(const FILETIME& lastWrite) {
    return file_.valid() && flush() && SetFileTime(file_.get(), nullptr, nullptr, &lastWrite);
}

bool DestinationWriter::close() {
    const bool flushed = flush();
    return file_.close() && flushed;
}

bool DestinationWriter::recordAhead(InstallOperations& operations, const std::string& path) {
    const std::pair<const void*, std::string> record(&operations.writer(), path);
    for (const auto& made : recordedAhead_)
        if (made == record) return true;
    if (!logAhead(operations, path)) return false;
    recordedAhead_.push_back(record);
    return true;
}

// Its record went to the log as a new file's: a file that appeared since is
// somebody else's, and stays as it is.
bool CreateWriter::open(const std::string& path) {
    drop();
    file_ = win32::OwnedHandle(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file_.valid();
}

bool CreateWriter::logAhead(InstallOperations& operations, const std::string& path) {
    return operations.writer().logFileCreated(path);
}

bool CreateWriter::discard(const std::string& path) {
    drop();
    file_.close();
    return DeleteWritten(path);
}

bool CreateWriter::complete(InstallOperations& operations, const std::string& path) {
    return operations.writer().logFileCreated(path);
}

bool AppendWriter::open(const std::string& path) {
    drop();
    oldSize_.reset();
    file_ = win32::OwnedHandle(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_.valid()) {
        const DWORD size = SetFilePointer(file_.get(), 0, nullptr, FILE_END);
        // INVALID_SET_FILE_POINTER can also be a real low part of a size, so the last error
        // decides.
        if (size == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
            file_.close();
            return false;
        }
        oldSize_ = size;
        return true;
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    // CREATE_NEW fails if the file has appeared since the first attempt, so its content is not
    // truncated. oldSize_ stays empty, which makes discard() delete the file and complete() log it
    // as created.
    file_ = win32::OwnedHandle(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file_.valid();
}

bool AppendWriter::discard(const std::string& path) {
    drop();
    file_.close();
    if (!oldSize_) return DeleteWritten(path);
    // The file was there before: only the appended part goes.
    win32::OwnedHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() &&
           SetFilePointer(file.get(), static_cast<LONG>(*oldSize_), nullptr, FILE_BEGIN) == *oldSize_ &&
           SetEndOfFile(file.get());
}

// The size the file has before the first byte is appended, or its
// creation. The undo of a size finds the file as the copy left it, appended
// or not; that of a creation succeeds where the file never came.
bool AppendWriter::logAhead(InstallOperations& operations, const std::string& path) {
    // The size from the directory entry: the Windows 95 family lacks
    // GetFileAttributesExA, and the file need not be opened.
    WIN32_FIND_DATAA data{};
    win32::OwnedFind found(FindFirstFileA(path.c_str(), &data));
    if (!found || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return operations.writer().logFileCreated(path);
    return operations.writer().logFileSizeSaved(path, static_cast<std::int32_t>(data.nFileSizeLow));
}

// The file is written in place: its record went ahead of the bytes.
bool AppendWriter::complete(InstallOperations&, const std::string&) { return true; }

}  // namespace pellam::installer
