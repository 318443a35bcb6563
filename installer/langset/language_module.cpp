#include "installer/langset/language_module.h"

#include <cstring>

#include "core/installer/langset/language_table.h"

namespace pellam::installer {

std::string SystemLanguageSetting() {
    char value[kSystemLanguageMaxLength + 1] = {};
    GetProfileStringA("Intl", "sLanguage", kDefaultSystemLanguage, value, sizeof value);
    return value;
}

int SystemLanguage() { return SystemLanguageIndex(SystemLanguageSetting().c_str()); }

std::string ProgramDirectory() {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A return equal to the buffer size means the path was truncated, so it is treated as a
    // failure.
    if (length == 0 || length >= MAX_PATH) {
        return std::string();
    }
    std::string directory(path, length);
    const std::size_t slash = directory.find_last_of("\\/");
    // "C:\app\setup.exe" becomes "C:\app", and "C:\setup.exe" becomes "C:", to which loadFrom adds
    // the backslash again.
    directory.resize(slash == std::string::npos ? 0 : slash);
    return directory;
}

std::string LanguageModuleName(int index) {
    return std::string("cv") + LanguageCode(index) + ".dll";
}

bool LanguageModule::load(int index) { return loadFrom(ProgramDirectory(), index); }

bool LanguageModule::loadFrom(const std::string& directory, int index) {
    std::string path = directory;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        path += '\\';
    }
    path += LanguageModuleName(index);
    if (path.size() >= MAX_PATH) {
        return false;
    }
    // A missing module must fail quietly, without the system's own box.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(path.c_str());
    SetErrorMode(previousMode);
    if (module == nullptr) {
        return false;
    }
    // The old module goes only after the new one has loaded, so a failed load changes nothing.
    // free() also clears the index and the text source, so both are set after it.
    free();
    module_.reset(module);
    index_ = index;
    SetLanguageTextSource(this);
    return true;
}

void LanguageModule::free() {
    // Another object may have become the source since; its registration must survive.
    if (CurrentLanguageTextSource() == this) {
        SetLanguageTextSource(nullptr);
    }
    module_.reset();
    index_ = -1;
}

bool LanguageModule::loadText(int number, char* buffer, std::size_t size) {
    // String resource ids are 16 bits wide, and a zero size leaves no room for the terminator.
    if (!loaded() || size == 0 || number < 0 || number > 0xFFFF) {
        return false;
    }
    char text[kLanguageTextMaxLength + 1];
    const int length = LoadStringA(module_.get(), static_cast<UINT>(number), text, sizeof text);
    if (length <= 0) {
        return false;
    }
    std::size_t copied = static_cast<std::size_t>(length);
    // A longer text is cut: with size 10, a text of 15 characters yields 9 and the terminator.
    if (copied > size - 1) {
        copied = size - 1;
    }
    std::memcpy(buffer, text, copied);
    buffer[copied] = '\0';
    return true;
}

HINSTANCE ResourceInstance(const LanguageModule& module) {
    return module.loaded() ? module.handle() : GetModuleHandleA(nullptr);
}

HINSTANCE CurrentResourceInstance() {
    // The cast gives null both for no source and for a source that is not a language module.
    const auto* module = dynamic_cast<const LanguageModule*>(CurrentLanguageTextSource());
    return module != nullptr && module->loaded() ? module->handle() : GetModuleHandleA(nullptr);
}

}  // namespace pellam::installer
