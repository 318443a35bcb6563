#include "settings/java_registry_view.h"

#include "launcherstate/pellam_registry.h"
#include "launcherstate/search_for_file.h"
#include "platform/win32/registry.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace pellam::settings {

namespace {
constexpr DWORD kSubkeyNameBufferSize = 1000;
constexpr DWORD kJavaHomeBufferSize = 260;
}  // namespace

std::optional<std::vector<std::string>> Win32JavaRegistryView::subkeys(const std::string& vendorKey) {
    win32::OwnedKey key = win32::OpenRegistryKey(HKEY_LOCAL_MACHINE, vendorKey, KEY_READ);
    // No value means the key could not be opened; a key without subkeys gives an empty list
    // instead.
    if (!key) return std::nullopt;
    std::vector<std::string> names;
    std::vector<char> name(kSubkeyNameBufferSize);
    for (DWORD index = 0;; ++index) {
        std::fill(name.begin(), name.end(), '\0');
        // Reset for each call, because the previous one replaced it with the length of the name it
        // returned.
        DWORD length = kSubkeyNameBufferSize;
        // Any error ends the list, normally the one for no more items, and the names gathered so
        // far are kept.
        if (RegEnumKeyExA(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name.data(), length);
    }
    return names;
}

std::optional<std::string> Win32JavaRegistryView::javaHome(const std::string& vendorKey, const std::string& subkey) {
    win32::OwnedKey key = win32::OpenRegistryKey(HKEY_LOCAL_MACHINE, vendorKey + "\\" + subkey, KEY_READ);
    if (!key) return std::nullopt;
    return launcher::ReadFixedValue(key.get(), "JavaHome", kJavaHomeBufferSize);
}

std::optional<std::string> Win32JavaRegistryView::searchForFile(const std::string& directory,
                                                                const std::string& fileName) {
    auto found = launcher::SearchForFile(directory, fileName);
    if (!found) return std::nullopt;
    return PathForJavaLabel(*found);
}

std::string PathForJavaLabel(const std::string& path) {
    if (launch::JavaLabelKeepsPath(path)) return path;
    DWORD needed = GetShortPathNameA(path.c_str(), nullptr, 0);
    if (needed == 0) return path;
    // The size query counts the NUL, the second call does not: a 10-character short path gives
    // needed 11, a buffer of 12 and then length 10. A length of 12 or more would mean it did not
    // fit.
    std::vector<char> buffer(needed + 1, '\0');
    DWORD length = GetShortPathNameA(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) return path;
    std::string shortPath(buffer.data(), length);
    // A volume may hold no short names, and the result can then be as unsuitable as the original.
    return launch::JavaLabelKeepsPath(shortPath) ? shortPath : path;
}

}  // namespace pellam::settings
