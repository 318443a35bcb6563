/*
 * Copies one disk-map entry out of the packages into a target file, block by block. Data runs from
 * the package reader, through an unpacking reader when the entry is compressed and not wanted as
 * stored, to the file. One success flag spans opening, reading, writing and closing, and its final
 * value decides whether the target is deleted or kept.
 */
#include "controller/install_files.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "win32/owned_handle.h"

namespace pellam::installer {

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Zero bytes written counts as failure, because the loop would otherwise never end.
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

// Returns false so callers can report and leave in one statement; text beyond 599 characters is
// cut.
bool InstallFiles::fail(const char* format, const std::string& path) {
    char text[600];
    std::snprintf(text, sizeof text, format, path.c_str());
    if (report_) report_(text);
    return false;
}

bool InstallFiles::copyEntry(DiskSwitcher& disks, const std::string& packageBaseName, const DiskMap& map,
                             const DiskMapEntry& entry, UnpackLibrary& unpack, bool asStored,
                             const std::string& to) {
    const bool existed = Exists(to);
    // CREATE_ALWAYS is refused on an existing read-only, hidden or system file, so its attributes
    // are reset first.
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
    // The unpacker reads from the package, so it closes first.
    if (unpacking && !unpacking->close()) ok = false;
    package.close();
    if (ok && package.status() != PackageReader::kDelivered && package.status() != PackageReader::kClosed) ok = false;
    // The handle allows no sharing, so DeleteFileA would fail while it is open.
    file.close();
    if (!ok) {
        DeleteFileA(to.c_str());
        return fail("Unable to copy %s", entry.fileName);
    }
    // An overwritten file is not logged as created.
    if (!existed) writer_->logFileCreated(to);
    return true;
}

}  // namespace pellam::installer
