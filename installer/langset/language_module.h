#pragma once
// The language module "cv%s.dll" beside the running program: while it is
// loaded it is the source of the installer's texts, dialog templates, icons
// and bitmaps.

#include <windows.h>

#include <cstddef>
#include <string>

#include "core/installer/langset/language_texts.h"
#include "platform/win32/owned_handle.h"

namespace pellam::installer {

// The value of win.ini's "Intl" "sLanguage" ("enu" when absent; at most 19
// characters) and the table index it selects.
std::string SystemLanguageSetting();
int SystemLanguage();

// The directory of the running program file, without a trailing backslash.
std::string ProgramDirectory();

// "cv%s.dll" for a table index, e.g. "cvenu.dll" ("cv.dll" for a bad index,
// after the check diagnostic).
std::string LanguageModuleName(int index);

class LanguageModule : public TextSource {
public:
    LanguageModule() = default;
    ~LanguageModule() override { free(); }
    LanguageModule(const LanguageModule&) = delete;
    LanguageModule& operator=(const LanguageModule&) = delete;

    // Loads the module of `index` from the program's directory and makes it
    // the source of texts. Fails (and keeps what was loaded before) when the
    // file is missing or cannot be loaded.
    bool load(int index);
    // The same from another directory.
    bool loadFrom(const std::string& directory, int index);

    // Stops using the module as the source of texts and unloads it.
    void free();

    bool loaded() const { return module_.get() != nullptr; }
    HMODULE handle() const { return module_.get(); }
    int index() const { return index_; }

    bool loadText(int number, char* buffer, std::size_t size) override;

private:
    win32::OwnedModule module_;
    int index_ = -1;
};

// Where dialog templates, icons and bitmaps come from: the loaded language
// module, else the program itself.
HINSTANCE ResourceInstance(const LanguageModule& module);

// The same for whichever language module is the current source of texts.
HINSTANCE CurrentResourceInstance();

}  // namespace pellam::installer
