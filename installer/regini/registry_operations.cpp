/*
 * Creates, changes, deletes and reads registry keys and values, logging each change once it is
 * made. The old state is read first, because the log record and the undo both depend on it; when a
 * record fails, the undo calls the registry directly, so that it is not logged itself. Setting a
 * value creates the missing keys above it, and deleting a key first deletes its subkeys and
 * values, so that each has its own record. Missing and unreadable are kept apart throughout the
 * changes: deleting what is missing succeeds, while what cannot be read is left alone and
 * reported.
 */
#include "installer/regini/registry_operations.h"

#include "platform/win32/owned_handle.h"

#include <cstdio>

namespace pellam::installer {

namespace {

// Applies to the whole path below the root, not to one key name; a path of 260 characters is
// turned away without asking the registry.
constexpr size_t kMaxSubkeyLength = 259;

// An unknown root number or too long a path answers ERROR_INVALID_PARAMETER. The status matters to
// callers that must tell a missing key from one they may not open, as the empty handle looks the
// same for both.
win32::OwnedKey Open(const RegistryKey& key, REGSAM access, LONG* status = nullptr) {
    HKEY handle = nullptr;
    HKEY root = RegistryRootKey(key.root);
    const LONG result = root && key.subkey.size() <= kMaxSubkeyLength
                            ? RegOpenKeyExA(root, key.subkey.c_str(), 0, access, &handle)
                            : ERROR_INVALID_PARAMETER;
    if (status) *status = result;
    return win32::OwnedKey(result == ERROR_SUCCESS ? handle : nullptr);
}

// What opening a missing key or querying a missing value answers.
bool Missing(LONG status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND; }

// The value, or nothing with the reason in `status`: ERROR_FILE_NOT_FOUND
// when there is no such value, another code when it is there but could not
// be read.
std::optional<RegistryValue> QueryValue(HKEY key, const std::string& name, LONG* status = nullptr) {
    RegistryValue value;
    DWORD size = 0;
    // The first call asks for type and size, the second fetches the data. An empty value skips the
    // second and comes back with no bytes. One that grew in between fails with ERROR_MORE_DATA and
    // counts as unreadable.
    LONG result = RegQueryValueExA(key, name.c_str(), nullptr, &value.type, nullptr, &size);
    if (result == ERROR_SUCCESS && size > 0) {
        value.data.resize(size);
        result = RegQueryValueExA(key, name.c_str(), nullptr, &value.type, value.data.data(), &size);
    }
    if (status) *status = result;
    if (result != ERROR_SUCCESS) return std::nullopt;
    value.data.resize(size);
    return value;
}

// Names of the subkeys or values of an open key.
std::vector<std::string> Names(HKEY key, bool subkeys) {
    // The names are collected in full before a caller deletes anything, since deleting during the
    // enumeration would shift the indexes and skip entries.
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        char name[16384];
        // Set again each round: the call takes the buffer size here and returns the name's length
        // without its terminator.
        DWORD length = sizeof name;
        const LONG result = subkeys ? RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
                                    : RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    return names;
}

}  // namespace

// The log records carry these numbers instead of the handles, so renumbering them would make
// existing records point at another root.
HKEY RegistryRootKey(std::int32_t root) {
    switch (root) {
    case 0: return HKEY_LOCAL_MACHINE;
    case 1: return HKEY_CLASSES_ROOT;
    case 2: return HKEY_CURRENT_USER;
    case 3: return HKEY_USERS;
    case 4: return HKEY_CURRENT_CONFIG;
    default: return nullptr;
    }
}

// The format must hold exactly one %s, for the subkey; a longer message is cut to 399 characters.
bool RegistryOperations::fail(const char* format, const RegistryKey& key) {
    char message[400];
    std::snprintf(message, sizeof message, format, key.subkey.c_str());
    failures_.reportFailure(message);
    return false;
}

bool RegistryOperations::logFailed() {
    failures_.reportLogFailure();
    return false;
}

bool RegistryOperations::keyExists(const RegistryKey& key) const {
    // A key this user may not read is there all the same.
    LONG status = ERROR_SUCCESS;
    // ERROR_INVALID_PARAMETER is Open's own answer to a bad root or path. It counts as absent, so
    // createKey goes on to its checks and reports the failure.
    return Open(key, KEY_READ, &status).valid() || (!Missing(status) && status != ERROR_INVALID_PARAMETER);
}

bool RegistryOperations::createKey(const RegistryKey& key) {
    if (keyExists(key)) return true;
    HKEY root = RegistryRootKey(key.root);
    if (!root || key.subkey.empty() || key.subkey.size() > kMaxSubkeyLength)
        return fail("Unable to create registration key %s", key);
    // Parents are created one level at a time, because RegCreateKeyExA would make all missing
    // levels at once and leave only the last one logged. With only "A" there, "A\B\C" logs "A\B"
    // and then "A\B\C".
    const size_t slash = key.subkey.rfind('\\');
    if (slash != std::string::npos && slash > 0 && !createKey({key.root, key.subkey.substr(0, slash)})) return false;
    HKEY created = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(root, key.subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &created,
                        &disposition) != ERROR_SUCCESS)
        return fail("Unable to create registration key %s", key);
    RegCloseKey(created);
    // A key that was there (but could not be read) is not the installation's.
    if (disposition == REG_OPENED_EXISTING_KEY) return true;
    if (!log_->logRegKeyCreated(key.root, key.subkey)) {
        // The key is new and has no subkeys, which RegDeleteKeyA requires. Parents created by the
        // inner calls keep their records.
        RegDeleteKeyA(root, key.subkey.c_str());
        return logFailed();
    }
    return true;
}

bool RegistryOperations::deleteKey(const RegistryKey& key) {
    // An empty path would name the root itself.
    if (key.subkey.empty()) return fail("Unable to delete registration key %s", key);
    LONG status = ERROR_SUCCESS;
    // The blocks close their handles before anything is deleted: a key with a handle still open is
    // only marked for deletion and lingers until that handle closes.
    std::vector<std::string> subkeys;
    {
        win32::OwnedKey open = Open(key, KEY_READ, &status);
        if (!open) return status == ERROR_FILE_NOT_FOUND ? true : fail("Unable to open registration key %s", key);
        subkeys = Names(open.get(), true);
    }
    for (const std::string& subkey : subkeys)
        if (!deleteKey({key.root, key.subkey + "\\" + subkey})) return false;
    std::vector<std::string> values;
    {
        win32::OwnedKey open = Open(key, KEY_READ, &status);
        if (!open) return fail("Unable to open registration key %s", key);
        values = Names(open.get(), false);
    }
    for (const std::string& value : values)
        if (!deleteValue(key, value)) return false;
    // RegDeleteKeyA refuses a key that still has subkeys, hence the recursion above. The key's own
    // record follows those of its content.
    if (RegDeleteKeyA(RegistryRootKey(key.root), key.subkey.c_str()) != ERROR_SUCCESS)
        return fail("Unable to delete registration key %s", key);
    if (!log_->logRegKeyDeleted(key.root, key.subkey)) {
        // Back, empty: its values come back through their own records.
        HKEY again = nullptr;
        if (RegCreateKeyExA(RegistryRootKey(key.root), key.subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, &again, nullptr) == ERROR_SUCCESS)
            RegCloseKey(again);
        return logFailed();
    }
    return true;
}

bool RegistryOperations::setValue(const RegistryKey& key, const std::string& name, DWORD type, const void* data,
                                  DWORD size) {
    // An old value that is there but cannot be read is not overwritten: the
    // log could not give it back, and the uninstaller would remove a value
    // that was there before the installation.
    std::optional<RegistryValue> old;
    // Three outcomes: the key opens and its old value is read or found missing; the key is missing
    // and gets created; or something is there but unreadable, and the operation stops before
    // changing it.
    LONG status = ERROR_SUCCESS;
    if (win32::OwnedKey query = Open(key, KEY_QUERY_VALUE, &status)) {
        old = QueryValue(query.get(), name, &status);
        if (!old && !Missing(status)) return fail("Unable to set or create registration key %s", key);
    } else if (!Missing(status)) {
        return fail("Unable to set or create registration key %s", key);
    } else if (!createKey(key)) {
        return false;
    }
    win32::OwnedKey open = Open(key, KEY_SET_VALUE);
    if (!open || RegSetValueExA(open.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
        return fail("Unable to set or create registration key %s", key);
    // An overwritten value is logged with its old type, size and bytes: a DWORD 1 replaced by 2
    // records four bytes, 01 00 00 00. A new value needs only its name, as reversing it means
    // deleting it.
    const bool logged = old ? log_->logRegValueChanged(key.root, key.subkey, name, static_cast<std::int32_t>(old->type),
                                                       static_cast<std::int32_t>(old->data.size()), old->data.data())
                            : log_->logRegValueCreated(key.root, key.subkey, name);
    // Undone through the handle still open, not through setValue or deleteValue, which would try
    // to log again.
    if (!logged) {
        if (old)
            RegSetValueExA(open.get(), name.c_str(), 0, old->type, old->data.data(), static_cast<DWORD>(old->data.size()));
        else
            RegDeleteValueA(open.get(), name.c_str());
        return logFailed();
    }
    return true;
}

bool RegistryOperations::setString(const RegistryKey& key, const std::string& name, const std::string& text) {
    // The terminator is stored too, so "abc" takes four bytes.
    return setValue(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool RegistryOperations::deleteValue(const RegistryKey& key, const std::string& name) {
    win32::OwnedKey open = Open(key, KEY_QUERY_VALUE | KEY_SET_VALUE);
    // A missing key has no value to delete, which is success; a key that exists but does not open
    // with both rights is a failure.
    if (!open) return keyExists(key) ? fail("Unable to set or create registration key %s", key) : true;
    LONG status = ERROR_SUCCESS;
    const std::optional<RegistryValue> old = QueryValue(open.get(), name, &status);
    // A value that cannot be read is not deleted: its record could not
    // bring it back.
    if (!old) return Missing(status) ? true : fail("Unable to set or create registration key %s", key);
    if (RegDeleteValueA(open.get(), name.c_str()) != ERROR_SUCCESS)
        return fail("Unable to set or create registration key %s", key);
    if (!log_->logRegValueDeleted(key.root, key.subkey, name, static_cast<std::int32_t>(old->type),
                                  static_cast<std::int32_t>(old->data.size()), old->data.data())) {
        RegSetValueExA(open.get(), name.c_str(), 0, old->type, old->data.data(), static_cast<DWORD>(old->data.size()));
        return logFailed();
    }
    return true;
}

std::optional<RegistryValue> RegistryOperations::readValue(const RegistryKey& key, const std::string& name) const {
    // Missing and unreadable look alike to the caller here. The shared counts take both as 0, and
    // the setValue that follows still refuses to replace an unreadable value.
    win32::OwnedKey open = Open(key, KEY_QUERY_VALUE);
    if (!open) return std::nullopt;
    return QueryValue(open.get(), name);
}

bool RegistryOperations::readString(const RegistryKey& key, const std::string& name, std::string& text) const {
    const auto value = readValue(key, name);
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return false;
    // Registry strings may be stored with or without a terminator, so the text ends at the first
    // zero byte, or at the end of the data if there is none. Variables in a REG_EXPAND_SZ are left
    // unexpanded.
    text.assign(value->data.begin(), value->data.end());
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return true;
}

// Only true is conclusive: false covers an empty key, a missing one and one that could not be
// read.
bool RegistryOperations::keyHasContent(const RegistryKey& key) const {
    win32::OwnedKey open = Open(key, KEY_READ);
    DWORD subkeys = 0, values = 0;
    return open &&
           RegQueryInfoKeyA(open.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys + values > 0;
}

}  // namespace pellam::installer
