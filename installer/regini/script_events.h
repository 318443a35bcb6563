#pragma once
// The script events that read and change registry values and INI entries.
// Each expands its texts through the variable services; a failed expansion
// or evaluation has been reported by them and fails the event.

#include "core/installer/expressions/expression_services.h"
#include "installer/regini/ini_operations.h"
#include "installer/regini/registry_operations.h"

#include <cstdint>

namespace pellam::installer {

// Value types 0 to 6 (registry_data.h): texts expanded for 0, 1, 4 and 5,
// evaluated for 2, taken raw for 3; type 6 only creates the key.
bool SetRegistryValueEvent(ExpressionServices& services, RegistryOperations& registry, std::int32_t rootKey,
                           std::int32_t valueType, const char* keyPath, const char* valueName, const char* valueData);

// The value as a string, else raw (a 4-byte REG_DWORD as "%u"). The exists
// variable gets 1 or 0, the value variable the text or "". A text longer
// than a string variable holds counts as absent. Always succeeds once the
// texts expanded.
bool ReadRegistryValueEvent(ExpressionServices& services, const RegistryOperations& registry, std::int32_t rootKey,
                            const char* keyPath, const char* valueName, const char* existsVariable,
                            const char* valueVariable);

// Mode 0 to 3 (ini_write_mode.h). `systemIniChanged` is set after a
// successful write to "system.ini" of the Windows directory.
bool WriteIniEntryEvent(ExpressionServices& services, IniOperations& ini, std::int32_t iniMode, const char* iniFile,
                        const char* section, const char* entry, const char* value, bool& systemIniChanged);

// The first entry with the key, read with the system's profile function. The
// exists variable gets 1 or 0; the value variable gets the value only when
// the entry exists.
bool ReadIniEntryEvent(ExpressionServices& services, const char* iniDir, const char* iniFile, const char* section,
                       const char* entry, const char* existsVariable, const char* valueVariable);

// The default text ReadIniEntry asks for, which no real entry holds.
extern const char kIniEntrySentinel[];

}  // namespace pellam::installer
