/*
 * Stores, finds and removes one string per log in the product's Uninstall key. Storing uses the
 * product name as given, while finding and removing also try the name without spaces. Names made
 * up of nothing but spaces are turned away before a key is touched.
 */
#include "installer/regini/log_identity_registration.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/registry.h"

namespace pellam::installer {

namespace {

constexpr DWORD kIdentityBuffer = 64;

std::string WithoutSpaces(std::string name) {
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

// The product's key names: as written, and without spaces when that differs.
std::vector<std::string> KeyPaths(const std::string& productName) {
    // The name as written comes first and so wins a lookup. "My App" gives two paths, "MyApp" just
    // one.
    std::vector<std::string> paths{UninstallKeyPath(productName)};
    const std::string bare = WithoutSpaces(productName);
    if (bare != productName && !bare.empty()) paths.push_back(UninstallKeyPath(bare));
    return paths;
}

}  // namespace

std::string UninstallKeyPath(const std::string& productName) {
    return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + productName;
}

bool KeepFileIdentity(const std::string& productName, const std::string& logName, const FileIdentity& identity) {
    // A blank name would be the Uninstall key itself.
    if (WithoutSpaces(productName).empty()) return false;
    win32::OwnedKey key = win32::CreateRegistryKey(HKEY_LOCAL_MACHINE, UninstallKeyPath(productName), KEY_SET_VALUE);
    return key && win32::SetStringValue(key.get(), logName, identity.text()) == ERROR_SUCCESS;
}

std::optional<FileIdentity> KeptFileIdentity(const std::string& productName, const std::string& logName) {
    if (WithoutSpaces(productName).empty()) return std::nullopt;
    for (const std::string& path : KeyPaths(productName)) {
        win32::OwnedKey key = win32::OpenRegistryKey(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE);
        if (!key) continue;
        DWORD type = REG_NONE;
        // Asks for the type alone; a missing value or one that is no REG_SZ moves the search on to
        // the other spelling.
        if (RegQueryValueExA(key.get(), logName.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS ||
            type != REG_SZ)
            continue;
        // The first text read settles the answer, and the other spelling is not consulted after
        // it.
        if (const auto text = win32::QueryFixedString(key.get(), logName, kIdentityBuffer))
            return FileIdentity::Parse(*text);
    }
    return std::nullopt;
}

bool ForgetFileIdentity(const std::string& productName, const std::string& logName) {
    // KeepFileIdentity refuses such a name, so there is nothing to forget.
    if (WithoutSpaces(productName).empty()) return true;
    bool ok = true;
    for (const std::string& path : KeyPaths(productName)) {
        win32::OwnedKey key = win32::OpenRegistryKey(HKEY_LOCAL_MACHINE, path, KEY_SET_VALUE);
        if (!key) continue;
        const LONG status = RegDeleteValueA(key.get(), logName.c_str());
        // A failure is remembered but does not end the loop, so the other spelling's value is
        // still removed.
        ok = ok && (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND);
    }
    return ok;
}

}  // namespace pellam::installer
