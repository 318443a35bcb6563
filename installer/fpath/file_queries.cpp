/*
 * Answers questions about paths through the ANSI Win32 calls and turns a failed call into an empty
 * result or false. The two time functions share one way of opening, which works for files and
 * directories alike. The backup name is found by probing for the first candidate that does not
 * exist; nothing reserves it, so it is free only at the moment of the test.
 */
#include "installer/fpath/file_queries.h"

#include "core/installer/fpath/search_places.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {

constexpr int kNamedBackups = 1000;

std::string FullPath(const PathName& path) {
    char full[MAX_PATH];
    char* name = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, &name);
    // On success the length excludes the terminator; when the buffer is too small the call returns
    // the size it needs, which is not below MAX_PATH. In both failures the text goes back as
    // given.
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path.text();
}

win32::OwnedHandle OpenForAttributes(const PathName& path, DWORD access) {
    // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened as well.
    return win32::OwnedHandle(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

bool exists(const PathName& path) { return win32::PathExists(path.text()); }

bool isDirectory(const PathName& path) { return win32::IsDirectory(path.text()); }

std::optional<std::uint64_t> fileSize(const PathName& path) {
    // The find functions would answer for the first of several matches.
    if (path.text().find_first_of("*?") != std::string::npos) return std::nullopt;
    WIN32_FIND_DATAA data;
    win32::OwnedFind find(FindFirstFileA(path.c_str(), &data));
    if (!find) return std::nullopt;
    // The high half is widened before the shift, or its bits would be lost: 5 GB arrives as high 1
    // and low 1073741824.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<SYSTEMTIME> fileTime(const PathName& path) {
    win32::OwnedHandle file = OpenForAttributes(path, GENERIC_READ);
    FILETIME written, local;
    SYSTEMTIME time;
    if (!file || !GetFileTime(file.get(), nullptr, nullptr, &written) || !FileTimeToLocalFileTime(&written, &local) ||
        !FileTimeToSystemTime(&local, &time))
        return std::nullopt;
    return time;
}

bool setFileTime(const PathName& path, const SYSTEMTIME& localTime) {
    FILETIME local, written;
    // Both conversions run before the open, so a date the system rejects leaves the file
    // untouched.
    if (!SystemTimeToFileTime(&localTime, &local) || !LocalFileTimeToFileTime(&local, &written)) return false;
    win32::OwnedHandle file = OpenForAttributes(path, GENERIC_WRITE);
    return file && SetFileTime(file.get(), nullptr, nullptr, &written);
}

bool sameFile(const PathName& a, const PathName& b) {
    const auto fullA = PathName::From(FullPath(a));
    const auto fullB = PathName::From(FullPath(b));
    // Only the texts are compared, so neither file has to exist.
    return fullA && fullB && samePathText(*fullA, *fullB);
}

std::optional<PathName> uniqueName(const PathName& directory, std::string_view stem) {
    return uniqueName(directory, stem, [](const PathName& candidate) { return exists(candidate); });
}

std::optional<std::string> BackupNameFor(const std::string& path) {
    const auto name = PathName::From(path);
    if (!name) return std::nullopt;
    // Candidates never get shorter as n grows ("a.txt.cvbak", then "a.txt.cvbak1"), so the first
    // one over the length limit ends the loop.
    for (int n = 0; n < kNamedBackups; ++n) {
        const std::string candidate = path + ".cvbak" + (n == 0 ? std::string() : std::to_string(n));
        if (candidate.size() > PathName::kMaxLength) break;
        if (!win32::PathExists(candidate)) return candidate;
    }
    // Reached when the names are too long or all taken; this form depends on the directory's
    // length, not on the file's.
    const auto fallback = uniqueName(directoryOf(*name), "cvbak");
    if (!fallback) return std::nullopt;
    return fallback->text();
}

std::optional<std::uint32_t> driveFreeUnits(const std::string& root, FreeSpaceCall call) {
    using DiskFreeSpaceEx = BOOL(WINAPI*)(const char*, ULARGE_INTEGER*, ULARGE_INTEGER*, ULARGE_INTEGER*);
    // Looked up once and kept; a null is kept too and sends every later call to the older
    // function.
    static const auto extended = reinterpret_cast<DiskFreeSpaceEx>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetDiskFreeSpaceExA")));
    if (call == FreeSpaceCall::Best && extended != nullptr) {
        // The bytes this user may fill: a quota counts.
        ULARGE_INTEGER available{}, total{}, free{};
        // A failure here is final: the older call is not tried after it.
        if (!extended(root.c_str(), &available, &total, &free)) return std::nullopt;
        return FreeUnitsOfBytes(available.QuadPart);
    }
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (!GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        return std::nullopt;
    return FreeUnits(bytesPerSector, sectorsPerCluster, freeClusters);
}

}  // namespace pellam::installer
