#include "controller/install_files.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "win32/owned_handle.h"

namespace pellam::installer {

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool WriteAll(HANDLE file, const unsigned char* data, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(file, data, size, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

bool InstallFiles::fail(const char* format, const std::string& path) {
    char text[600];
    std::snprintf(text, sizeof text, format, path.c_str());
    if (report_) report_(text);
    return false;
}

bool InstallFiles::createDirectory(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 3 && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
    const DWORD attributes = GetFileAttributesA(trimmed.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || fail("Unable to create directory %s", trimmed);
    }
    const std::string parent = Parent(trimmed);
    if (!parent.empty() && parent.size() < trimmed.size() && parent.back() != ':' && !createDirectory(parent)) {
        return false;
    }
    if (!CreateDirectoryA(trimmed.c_str(), nullptr)) return fail("Unable to create directory %s", trimmed);
    writer_->logDirCreated(trimmed);
    return true;
}

bool InstallFiles::copyFile(const std::string& from, const std::string& to) {
    const bool existed = Exists(to);
    if (existed) SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) return fail("Unable to copy %s", from);
    if (!existed) writer_->logFileCreated(to);
    return true;
}

bool InstallFiles::copyEntry(DiskSwitcher& disks, const std::string& packageBaseName, const DiskMap& map,
                             const DiskMapEntry& entry, UnpackLibrary& unpack, bool asStored,
                             const std::string& to) {
    const bool existed = Exists(to);
    if (existed) SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    win32::OwnedHandle file(CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                        nullptr));
    if (!file) return fail("Unable to create %s", to);
    PackageReader package = EntryPackageReader(disks, map, entry, packageBaseName);
    bool ok = package.open();
    std::unique_ptr<UnpackingReader> unpacking;
    ByteSource* source = &package;
    if (ok && entry.compressed && !asStored) {
        unpacking = std::make_unique<UnpackingReader>(unpack, package);
        ok = unpacking->open();
        source = unpacking.get();
    }
    unsigned char block[32 * 1024];
    while (ok) {
        const int got = source->read(block, sizeof block);
        if (got < 0) ok = false;
        if (got <= 0) break;
        ok = WriteAll(file.get(), block, static_cast<DWORD>(got));
    }
    if (unpacking && !unpacking->close()) ok = false;
    package.close();
    if (ok && package.status() != PackageReader::kDelivered && package.status() != PackageReader::kClosed) ok = false;
    file.close();
    if (!ok) {
        DeleteFileA(to.c_str());
        return fail("Unable to copy %s", entry.fileName);
    }
    if (!existed) writer_->logFileCreated(to);
    return true;
}

bool InstallFiles::moveFile(const std::string& from, const std::string& to) {
    if (!MoveFileA(from.c_str(), to.c_str())) {
        if (!CopyFileA(from.c_str(), to.c_str(), TRUE) || !DeleteFileA(from.c_str())) {
            return fail("Unable to move %s", from);
        }
    }
    writer_->logFileMoved(from, to);
    return true;
}

bool InstallFiles::deleteFile(const std::string& path) {
    if (!Exists(path)) return true;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileA(path.c_str())) return fail("Unable to delete %s", path);
    writer_->logFileDeleted(path);
    return true;
}

bool InstallFiles::backUpFile(const std::string& path) {
    if (!Exists(path)) return true;
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("\\/");
    const std::string backup =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path) + ".bak";
    return copyFile(path, backup);
}

}  // namespace pellam::installer
