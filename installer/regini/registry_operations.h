#pragma once
// Registry changes of an installation: each is made, reported when it fails,
// and recorded through the current log writer after it succeeded, so that
// the uninstaller can undo it. A change whose record does not reach the log
// is taken back at once and reported as the log's failure. A failed change writes no record; the parts of
// a recursive change done before the failure stay done and logged.

#include "core/installer/oplog/oplog.h"
#include "installer/regini/operation_failures.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellam::installer {

// A root as the log numbers it (0 HKLM, 1 HKCR, 2 HKCU, 3 HKU, 4 HKCC) and a
// subkey path of at most 259 characters. Messages show the subkey only.
struct RegistryKey {
    std::int32_t root = 0;
    std::string subkey;
};

// The predefined key of a root number; nullptr outside 0 to 4.
HKEY RegistryRootKey(std::int32_t root);

struct RegistryValue {
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> data;
};

class RegistryOperations {
public:
    RegistryOperations(OpLogWriter& log, OperationFailures& failures) : log_(&log), failures_(failures) {}

    // The writer later records go to (the null writer while undoing).
    void setLog(OpLogWriter& log) { log_ = &log; }

    // Creates the key and, first, each missing parent; every created key is
    // logged. An existing key is success without a record.
    bool createKey(const RegistryKey& key);
    // Deletes the subkeys (recursively), then the values, then the key, each
    // logged; a missing key is success. Stops at the first failure.
    bool deleteKey(const RegistryKey& key);
    // Writes a value, creating the key when it is missing. Logged as created,
    // or as changed with the old type and data.
    bool setValue(const RegistryKey& key, const std::string& name, DWORD type, const void* data, DWORD size);
    bool setString(const RegistryKey& key, const std::string& name, const std::string& text);
    // Deletes a value, logged with its data; a missing value is success.
    bool deleteValue(const RegistryKey& key, const std::string& name);

    // The value as stored, or nothing when the key or value is missing.
    std::optional<RegistryValue> readValue(const RegistryKey& key, const std::string& name) const;
    // A REG_SZ or REG_EXPAND_SZ value's text.
    bool readString(const RegistryKey& key, const std::string& name, std::string& text) const;
    bool keyHasContent(const RegistryKey& key) const;

private:
    bool fail(const char* format, const RegistryKey& key);
    // The change just made has been taken back: its record did not reach the log.
    bool logFailed();
    bool keyExists(const RegistryKey& key) const;

    OpLogWriter* log_;
    OperationFailures& failures_;
};

}  // namespace pellam::installer
