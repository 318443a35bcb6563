#include "tests/installer_ops/pending_renames.h"

#include <windows.h>

#include <vector>

namespace pellam::installer::test {

namespace {
constexpr char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";
constexpr char kValue[] = "PendingFileRenameOperations";
}  // namespace

std::string PendingRenames() {
    HKEY key = nullptr;
    std::string text;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &key) != ERROR_SUCCESS) return text;
    std::vector<char> data(65536);
    DWORD size = static_cast<DWORD>(data.size() - 2);
    if (RegQueryValueExA(key, kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS)
        text.assign(data.data(), size);
    RegCloseKey(key);
    for (char& c : text)
        if (c == '\0') c = '|';
    return text;
}

void ForgetPendingRenames(const std::string& marker) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return;
    std::vector<char> data(65536);
    // The two bytes held back stay zero, so reading the last string stops inside the buffer even
    // if the stored data lacks its terminator.
    DWORD size = static_cast<DWORD>(data.size() - 2);
    if (RegQueryValueExA(key, kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS) {
        // Pairs of source and target; an empty target is a deletion.
        std::vector<std::string> parts;
        for (std::size_t at = 0; at < size;) {
            parts.emplace_back(&data[at]);
            at += parts.back().size() + 1;
        }
        // The zero that ends the whole list reads as one more empty string. It is dropped only
        // when the count is odd, since with an even count an empty last string is the target of a
        // deletion.
        if (parts.size() % 2 == 1 && parts.back().empty()) parts.pop_back();
        std::string kept;
        for (std::size_t i = 0; i < parts.size(); i += 2) {
            if (parts[i].find(marker) != std::string::npos) continue;
            kept += parts[i] + '\0' + (i + 1 < parts.size() ? parts[i + 1] : std::string()) + '\0';
        }
        if (kept.empty()) {
            RegDeleteValueA(key, kValue);
        } else {
            // Each string already has its own zero; this one ends the list, as REG_MULTI_SZ
            // requires.
            kept += '\0';
            RegSetValueExA(key, kValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                           static_cast<DWORD>(kept.size()));
        }
    }
    RegCloseKey(key);
}

}  // namespace pellam::installer::test
