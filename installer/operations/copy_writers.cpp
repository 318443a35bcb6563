// The copy engine's destination writers: a new file, or more bytes at the
// end of an existing one.

#include "operations/copy_engine.h"
#include "operations/install_operations.h"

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

}  // namespace

bool DestinationWriter::write(const unsigned char* data, DWORD size) {
    if (!file_.valid()) return false;
    if (!pending_) pending_.reset(new (std::nothrow) unsigned char[kWriteSize]);
    // Without a buffer, or with a block of 64 KB or more, the data goes straight to the file.
    // Flushing first keeps the bytes in order.
    if (!pending_ || size >= kWriteSize) return flush() && WriteAll(file_.get(), data, size);
    // With blocks of 31 KB, two gather to 62 KB; a third would make 93 KB, so the 62 KB are
    // written first and the third starts the buffer again.
    if (pendingSize_ + size > kWriteSize && !flush()) return false;
    std::memcpy(pending_.get() + pendingSize_, data, size);
    pendingSize_ += size;
    return true;
}

bool DestinationWriter::flush() {
    const DWORD size = pendingSize_;
    // The count is cleared before the write, so bytes that failed once are not written again by
    // the flush in close().
    pendingSize_ = 0;
    return WriteAll(file_.get(), pending_.get(), size);
}

bool DestinationWriter::close() {
    // The handle is closed even when the flush fails, and either failure makes the result false.
    const bool flushed = !file_.valid() || flush();
    return file_.close() && flushed;
}

bool CreateWriter::open(const std::string& path) {
    drop();
    file_ = win32::OwnedHandle(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file_.valid();
}

void CreateWriter::discard(const std::string& path) {
    drop();
    file_.close();
    DeleteFileA(path.c_str());
}

void CreateWriter::complete(InstallOperations& operations, const std::string& path) {
    operations.writer().logFileCreated(path);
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

void AppendWriter::discard(const std::string& path) {
    drop();
    file_.close();
    if (!oldSize_) {
        DeleteFileA(path.c_str());
        return;
    }
    // The file was there before: only the appended part goes.
    win32::OwnedHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The cut is made only if the pointer really reached the old end: a 1000-byte file that had
    // grown to 1500 goes back to 1000.
    if (file.valid() && SetFilePointer(file.get(), static_cast<LONG>(*oldSize_), nullptr, FILE_BEGIN) == *oldSize_)
        SetEndOfFile(file.get());
}

void AppendWriter::complete(InstallOperations& operations, const std::string& path) {
    if (oldSize_)
        operations.writer().logFileSizeSaved(path, static_cast<std::int32_t>(*oldSize_));
    else
        operations.writer().logFileCreated(path);
}

}  // namespace pellam::installer
