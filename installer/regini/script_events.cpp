/*
 * Runs the script events that read and change registry values and INI entries. An event first
 * expands its texts into fixed stack buffers and returns false if that fails, before anything
 * outside is touched. The changing events then build the data or weigh the entries already there,
 * and pass the work to RegistryOperations or IniOperations. The reading events resolve their
 * target variables before expanding, so an unknown variable name ends them early. A value or entry
 * that is not found is a normal result for them: it is stored in the exists variable, and the
 * event still succeeds.
 */
#include "installer/regini/script_events.h"

#include "core/installer/regini/ini_write_mode.h"
#include "core/installer/regini/registry_data.h"
#include "installer/fpath/file_queries.h"
#include "installer/fpath/system_folders.h"
#include "platform/win32/owned_handle.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace pellam::installer {

// Asked for as the default text, so that an entry that is present but empty can be told from a
// missing one. An empty default would make the two look alike.
const char kIniEntrySentinel[] = "~cv:no-entry~";
// sizeof counts the terminator too, hence 14 for 13 characters.
static_assert(sizeof kIniEntrySentinel == 14, "13 characters");

namespace {

// Path-sized texts and values: a registry path and names are at most 259
// characters; a value text may be as long as a message field.
constexpr std::size_t kPathBuffer = 260;
constexpr std::size_t kValueBuffer = 1024;

// A null and an empty name both mean that the script wants no variable for this result.
bool Named(const char* name) { return name != nullptr && *name != '\0'; }

// The variables named (nullptr for an empty name); false when a name is unknown.
bool Targets(ExpressionServices& services, const char* existsVariable, const char* valueVariable,
             std::int32_t*& exists, char*& value) {
    // Cleared first, so that a variable the script did not name stays nullptr; the events test
    // each pointer before they store through it.
    exists = nullptr;
    value = nullptr;
    if (Named(existsVariable) && (exists = services.intVariable(existsVariable)) == nullptr) return false;
    if (Named(valueVariable) && (value = services.stringVariable(valueVariable)) == nullptr) return false;
    return true;
}

// The terminator needs a byte as well, so a text of exactly kStringVariableSize characters is
// refused. A refused text leaves the variable as it was.
bool StoreText(char* variable, const std::string& text) {
    if (text.size() >= kStringVariableSize) return false;
    std::memcpy(variable, text.c_str(), text.size() + 1);
    return true;
}

// The file whole, as long as it is no larger than a registration value
// takes; `tooLarge` says why there is nothing.
std::optional<std::vector<std::uint8_t>> FileContent(const std::string& path, bool& tooLarge) {
    tooLarge = false;
    // Sharing is for reading only: a file that another process holds open for writing does not
    // open here and counts as unreadable.
    win32::OwnedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> data;
    char block[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), block, sizeof block, &got, nullptr)) return std::nullopt;
        // A successful read of zero bytes is the end of the file. An empty file therefore gives an
        // empty vector, which is content, and not the nullopt of a failure.
        if (got == 0) return data;
        // Checked before the block is appended, so the vector never grows past the limit; a file
        // of exactly kMaxRegistryValueData bytes still passes.
        if (data.size() + got > kMaxRegistryValueData) {
            tooLarge = true;
            return std::nullopt;
        }
        data.insert(data.end(), block, block + got);
    }
}

// False also when the Windows directory is not available or one of the paths cannot be formed.
bool IsWindowsSystemIni(const std::string& file) {
    const auto windows = WindowsDirectory();
    const auto systemIni = windows ? join(*windows, "system.ini") : std::nullopt;
    const auto path = PathName::From(file);
    return systemIni && path && sameFile(*path, *systemIni);
}

}  // namespace

// Key path and value name are expanded for every type, so a bad name text fails the event even
// when only the key is to be created. The other types fill `data` and meet at the one setValue
// call at the end.
bool SetRegistryValueEvent(ExpressionServices& services, RegistryOperations& registry, std::int32_t rootKey,
                           std::int32_t valueType, const char* keyPath, const char* valueName, const char* valueData) {
    char path[kPathBuffer];
    char name[kPathBuffer];
    if (!services.expand(keyPath, path, sizeof path) || !services.expand(valueName, name, sizeof name)) return false;
    const RegistryKey key{rootKey, path};
    std::vector<std::uint8_t> data;
    switch (static_cast<ScriptValueType>(valueType)) {
    case ScriptValueType::KeyOnly:
        return registry.createKey(key);
    case ScriptValueType::String:
    case ScriptValueType::ExpandString:
    case ScriptValueType::MultiString:
    case ScriptValueType::FileContent: {
        char text[kValueBuffer];
        if (!services.expand(valueData, text, sizeof text)) return false;
        // The four text types share the expansion above; for FileContent the expanded text is the
        // path of the file, not the data.
        if (valueType == static_cast<int>(ScriptValueType::MultiString)) {
            data = MultiStringValueData(text);
        } else if (valueType == static_cast<int>(ScriptValueType::FileContent)) {
            bool tooLarge = false;
            auto content = FileContent(text, tooLarge);
            if (!content) {
                if (tooLarge) {
                    services.report("The file %s is larger than a registration value holds (%u bytes)", text,
                                    static_cast<unsigned>(kMaxRegistryValueData));
                } else {
                    services.report("Unable to read file %s", text);
                }
                return false;
            }
            data = std::move(*content);
        } else {
            data = StringValueData(text);
        }
        break;
    }
    case ScriptValueType::Dword: {
        std::int32_t number = 0;
        if (!services.evaluate(valueData, number)) return false;
        // The cast keeps the bit pattern, so an expression that yields -1 is passed on as
        // 4294967295.
        data = DwordValueData(static_cast<std::uint32_t>(number));
        break;
    }
    case ScriptValueType::HexBytes: {
        // A null text stands for an empty one, here and in the report, where %s needs a real
        // string.
        auto bytes = HexListValueData(valueData ? valueData : "");
        if (!bytes) {
            services.report("Bad hexadecimal data %s for registration value %s", valueData ? valueData : "", name);
            return false;
        }
        data = std::move(*bytes);
        break;
    }
    default:
        services.report("Bad registration value type %d", static_cast<int>(valueType));
        return false;
    }
    // The other types are bounded by the text they come from (at most
    // kValueBuffer, or a script text of 65535 characters for type 3).
    return registry.setValue(key, name, StoredRegistryType(valueType), data.data(), static_cast<DWORD>(data.size()));
}

bool ReadRegistryValueEvent(ExpressionServices& services, const RegistryOperations& registry, std::int32_t rootKey,
                            const char* keyPath, const char* valueName, const char* existsVariable,
                            const char* valueVariable) {
    std::int32_t* exists;
    char* value;
    if (!Targets(services, existsVariable, valueVariable, exists, value)) return false;
    char path[kPathBuffer];
    char name[kPathBuffer];
    if (!services.expand(keyPath, path, sizeof path) || !services.expand(valueName, name, sizeof name)) return false;
    const RegistryKey key{rootKey, path};
    std::optional<std::string> text;
    std::string string;
    // The raw read is only the fallback for a value that readString does not deliver as text.
    if (registry.readString(key, name, string)) {
        text = string;
    } else if (const auto raw = registry.readValue(key, name)) {
        text = RegistryValueText(raw->type, raw->data);
    }
    // Dropped before either variable is written, so that both agree: 0 goes with the empty text,
    // never 1 with a text that did not fit.
    if (text && text->size() >= kStringVariableSize) text.reset();
    if (exists) *exists = text ? 1 : 0;
    if (value) StoreText(value, text.value_or(""));
    return true;
}

bool WriteIniEntryEvent(ExpressionServices& services, IniOperations& ini, std::int32_t iniMode, const char* iniFile,
                        const char* section, const char* entry, const char* value, bool& systemIniChanged) {
    char file[kPathBuffer];
    char sectionText[kValueBuffer];
    char key[kValueBuffer];
    char valueText[kValueBuffer];
    if (!services.expand(iniFile, file, sizeof file) || !services.expand(section, sectionText, sizeof sectionText) ||
        !services.expand(entry, key, sizeof key) || !services.expand(value, valueText, sizeof valueText))
        return false;
    // The present values of the key, in index order, are what DecideIniWrite chooses the step
    // from. An entry that cannot be read is left out, so the list may be shorter than `count`.
    std::vector<std::string> existing;
    const int count = ini.countEntries(file, sectionText, key);
    for (int i = 0; i < count; ++i)
        if (auto old = ini.entryValue(file, sectionText, key, i)) existing.push_back(*old);
    bool done = true;
    switch (DecideIniWrite(iniMode, existing, valueText)) {
    // Returns before the system.ini check, because nothing was written.
    case IniWriteStep::Nothing: return true;
    case IniWriteStep::SetFirst: done = ini.setEntry(file, sectionText, key, valueText, 0); break;
    case IniWriteStep::InsertAtEnd: done = ini.insertEntry(file, sectionText, key, valueText, kIniAppendIndex); break;
    case IniWriteStep::Refused:
        services.report("Bad INI write mode %d", static_cast<int>(iniMode));
        return false;
    }
    // Only ever set here, never cleared, so one flag can gather the result of several events.
    if (done && IsWindowsSystemIni(file)) systemIniChanged = true;
    return done;
}

bool ReadIniEntryEvent(ExpressionServices& services, const char* iniDir, const char* iniFile, const char* section,
                       const char* entry, const char* existsVariable, const char* valueVariable) {
    std::int32_t* exists;
    char* value;
    if (!Targets(services, existsVariable, valueVariable, exists, value)) return false;
    char directory[kPathBuffer];
    char name[kPathBuffer];
    char sectionText[kValueBuffer];
    char key[kValueBuffer];
    if (!services.expand(iniDir, directory, sizeof directory) || !services.expand(iniFile, name, sizeof name) ||
        !services.expand(section, sectionText, sizeof sectionText) || !services.expand(entry, key, sizeof key))
        return false;
    const auto directoryPath = PathName::From(directory);
    // When directory and name do not combine into a path, the entry counts as missing and the
    // event still succeeds.
    const auto file = directoryPath ? join(*directoryPath, name) : std::nullopt;
    // The profile function cuts longer values to 255 characters and the terminator.
    char read[256] = {};
    if (file)
        GetPrivateProfileStringA(sectionText, key, kIniEntrySentinel, read, sizeof read, file->c_str());
    const bool found = file && std::strcmp(read, kIniEntrySentinel) != 0;
    if (exists) *exists = found ? 1 : 0;
    if (found && value) StoreText(value, read);
    return true;
}

}  // namespace pellam::installer
