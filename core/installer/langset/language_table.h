#pragma once
// The installer's languages: the fixed table whose index scripts and logs
// store, the aliases of the system setting, and the choice between the
// system's language and what an installation offers.

#include <cstddef>
#include <cstdint>

namespace pellam::installer {

class InputStream;

constexpr int kLanguageCount = 15;
constexpr int kUsEnglishIndex = 3;

// The system setting's value when win.ini has none, and its longest length.
extern const char kDefaultSystemLanguage[];  // "enu"
constexpr std::size_t kSystemLanguageMaxLength = 19;

// The three-letter code and the name of a table index. An index outside 0
// to 14 is an internal fault: the check diagnostic is reported and the
// answer is "" (so a module named after it is never found).
const char* LanguageCode(int index);
const char* LanguageName(int index);

// The table index whose name matches case-insensitively, or -1.
int LanguageIndexOfName(const char* name);

// The index a value of win.ini's "Intl" "sLanguage" selects: the table's
// codes first, then the aliases in their order, case-insensitively; no
// match (or nullptr) selects US English.
int SystemLanguageIndex(const char* systemLanguage);

// An installation's offer of languages: a default and one availability flag
// per index. Scripts before format version 302 carry 11 flags, later ones 20
// (slots 15 to 19 are unused).
struct LanguageSet {
    static constexpr int kMaxFlags = 20;
    std::int32_t defaultIndex = kUsEnglishIndex;
    std::int32_t available[kMaxFlags] = {};

    static int FlagCount(int formatVersion) { return formatVersion < 302 ? 11 : 20; }

    // True when index is within the table and flagged as offered.
    bool offers(int index) const;

    // Reads the default and the flags (adaptive ints) in stream order, as
    // many flags as the stream's format version carries. A failed read fails
    // the whole read; the values read before it stay.
    bool read(InputStream& stream);

    // The offer of one language only, default and sole flag alike (the
    // uninstaller speaks the installation's language whatever the system's).
    static LanguageSet Only(int index);
};

// The system language's index when the offer has it, else the offer's default.
int ChooseLanguage(const LanguageSet& offer, int systemLanguageIndex);

}  // namespace pellam::installer
