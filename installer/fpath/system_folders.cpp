/*
 * Asks Windows for its folders on each call, keeping no result, and returns nothing where an
 * answer is missing or too long. Folder checks and trims the texts of three of the queries, and
 * the common files query falls back on the system directory.
 */
#include "installer/fpath/system_folders.h"

#include "platform/win32/registry.h"

#include <windows.h>
#include <winver.h>

namespace pellam::installer {

namespace {

// A folder text from a call that fills a MAX_PATH buffer, without a trailing
// backslash unless it is a root.
std::optional<PathName> Folder(const char* text, UINT length) {
    // The directory calls return 0 on failure and the needed size when the buffer is too small;
    // this test covers both before the text is read.
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    std::string folder(text, length);
    if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    return PathName::From(folder);
}

}  // namespace

std::optional<PathName> WindowsDirectory() {
    char buffer[MAX_PATH];
    return Folder(buffer, GetWindowsDirectoryA(buffer, MAX_PATH));
}

std::optional<PathName> SystemDirectory() {
    char current[MAX_PATH] = {};
    char destination[MAX_PATH] = {};
    UINT currentLength = MAX_PATH;
    UINT destinationLength = MAX_PATH;
    // The call takes its names as writable strings.
    char probe[] = "98Lx28.$$$";
    char root[] = "c:\\";
    // The result flags are not used, only the destination. The buffers start zeroed, so a call
    // that writes nothing leaves length 0, which Folder turns into nothing.
    VerFindFileA(VFFF_ISSHAREDFILE, probe, nullptr, root, current, &currentLength, destination, &destinationLength);
    destination[MAX_PATH - 1] = '\0';
    return Folder(destination, static_cast<UINT>(strlen(destination)));
}

std::optional<PathName> CommonFilesDirectory() {
    win32::OwnedKey key = win32::OpenRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                                 KEY_QUERY_VALUE);
    // A missing key, a missing value and an empty value all lead to the system directory; a value
    // that Folder refuses gives nothing instead.
    if (key)
        if (auto value = win32::QueryFixedString(key.get(), "CommonFilesDir", MAX_PATH))
            if (!value->empty()) return Folder(value->c_str(), static_cast<UINT>(value->size()));
    return SystemDirectory();
}

std::optional<PathName> InstallerDirectory() {
    char module[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    const auto path = PathName::From(std::string(module, length));
    if (!path) return std::nullopt;
    return directoryOf(*path);
}

}  // namespace pellam::installer
