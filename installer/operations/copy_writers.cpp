// The copy engine's destination writers: a new file, or more bytes at the
// end of an existing one.

#include "operations/copy_engine.h"
#include "operations/install_operations.h"

namespace pellam::installer {

bool DestinationWriter::write(const unsigned char* data, DWORD size) {
    DWORD written = 0;
    return file_.valid() && WriteFile(file_.get(), data, size, &written, nullptr) && written == size;
}

bool DestinationWriter::close() { return file_.close(); }

bool CreateWriter::open(const std::string& path) {
    file_ = win32::OwnedHandle(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file_.valid();
}

void CreateWriter::discard(const std::string& path) {
    file_.close();
    DeleteFileA(path.c_str());
}

void CreateWriter::complete(InstallOperations& operations, const std::string& path) {
    operations.writer().logFileCreated(path);
}

bool AppendWriter::open(const std::string& path) {
    oldSize_.reset();
    file_ = win32::OwnedHandle(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_.valid()) {
        const DWORD size = SetFilePointer(file_.get(), 0, nullptr, FILE_END);
        if (size == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
            file_.close();
            return false;
        }
        oldSize_ = size;
        return true;
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    file_ = win32::OwnedHandle(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file_.valid();
}

void AppendWriter::discard(const std::string& path) {
    file_.close();
    if (!oldSize_) {
        DeleteFileA(path.c_str());
        return;
    }
    // The file was there before: only the appended part goes.
    win32::OwnedHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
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
