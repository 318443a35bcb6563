/*
 * Turns the system's language setting and an installation's offer into one table index, and that
 * index into a code or name. SystemLanguageIndex gives the wanted index, LanguageSet::read fills
 * the offer from the stream, and ChooseLanguage joins the two. The table, the aliases and the
 * availability flags share one numbering, so a change to one must be carried into the others.
 */
#include "core/installer/langset/language_table.h"

#include <cctype>

#include "core/installer/check/check.h"
#include "core/installer/porttype/porttype.h"

namespace pellam::installer {

const char kDefaultSystemLanguage[] = "enu";

namespace {

struct LanguageEntry {
    const char* code;
    const char* name;
};

// The position is the stored index, so entries may not be reordered, and "enu" must stay at
// kUsEnglishIndex (3). The lookups below read each slot's strings, so kLanguageCount must equal
// the number of rows.
const LanguageEntry kLanguages[kLanguageCount] = {
    {"dan", "Danish"},   {"deu", "German"},     {"eng", "UK English"}, {"enu", "US English"},
    {"esn", "Spanish"},  {"fra", "French"},     {"ita", "Italian"},    {"nld", "Dutch"},
    {"nor", "Norwegian"}, {"sve", "Swedish"},   {"jpn", "Japanese"},   {"fin", "Finish"},
    {"plk", "Polish"},   {"rus", "Russian"},    {"ptg", "Portuguese"},
};

struct LanguageAlias {
    const char* code;
    int index;
};

// Searched in this order after the table's own codes.
const LanguageAlias kAliases[] = {
    {"ena", 2},
    {"enc", 3},
    {"eni", 2}, {"enz", 2}, {"ens", 2},
    {"frb", 5}, {"frc", 5}, {"frl", 5}, {"frs", 5},
    {"dea", 1}, {"dec", 1}, {"del", 1}, {"des", 1},
    {"its", 6},
    {"non", 8},
    {"nlb", 7},
    {"ess", 4}, {"esl", 4}, {"eso", 4}, {"esc", 4}, {"esd", 4}, {"esf", 4}, {"esg", 4},
    {"esm", 4}, {"esa", 4}, {"esz", 4}, {"esr", 4}, {"esp", 4}, {"esy", 4}, {"esv", 4},
    {"ptb", 14},
};

bool EqualNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // The cast keeps characters above 127 from reaching tolower as negative values, which is
        // undefined. Neither pointer may be null.
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) {
            return false;
        }
        if (ca == 0) {
            return true;
        }
    }
}

// The accessors pass their own line, so the report tells which of them got the bad index.
bool ValidIndex(int index, int line) {
    if (index >= 0 && index < kLanguageCount) {
        return true;
    }
    ReportCheckFailure(line, "langset");  // the module's own stem
    return false;
}

}  // namespace

const char* LanguageCode(int index) {
    return ValidIndex(index, __LINE__) ? kLanguages[index].code : "";
}

const char* LanguageName(int index) {
    return ValidIndex(index, __LINE__) ? kLanguages[index].name : "";
}

int LanguageIndexOfName(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    for (int i = 0; i < kLanguageCount; ++i) {
        if (EqualNoCase(kLanguages[i].name, name)) {
            return i;
        }
    }
    return -1;
}

int SystemLanguageIndex(const char* systemLanguage) {
    if (systemLanguage == nullptr) {
        return kUsEnglishIndex;
    }
    for (int i = 0; i < kLanguageCount; ++i) {
        if (EqualNoCase(kLanguages[i].code, systemLanguage)) {
            return i;
        }
    }
    // "ENC" is no table code, but matches the alias "enc" and gives 3; "ptb" gives 14.
    for (const LanguageAlias& alias : kAliases) {
        if (EqualNoCase(alias.code, systemLanguage)) {
            return alias.index;
        }
    }
    return kUsEnglishIndex;
}

bool LanguageSet::offers(int index) const {
    return index >= 0 && index < kLanguageCount && available[index] != 0;
}

bool LanguageSet::read(InputStream& stream) {
    if (!stream.readInt(defaultIndex)) {
        return false;
    }
    const int count = FlagCount(stream.formatVersion());
    for (int i = 0; i < count; ++i) {
        if (!stream.readInt(available[i])) {
            return false;
        }
    }
    // A version 301 stream fills slots 0 to 10. Clearing 11 to 19 keeps flags of an earlier read
    // from surviving in a reused set.
    for (int i = count; i < kMaxFlags; ++i) {
        available[i] = 0;
    }
    return true;
}

LanguageSet LanguageSet::Only(int index) {
    LanguageSet set;
    set.defaultIndex = index;
    if (index >= 0 && index < kMaxFlags) {
        set.available[index] = 1;
    }
    return set;
}

// With Only(7) and system index 3, slot 3 is not flagged, so the default 7 is the answer.
int ChooseLanguage(const LanguageSet& offer, int systemLanguageIndex) {
    return offer.offers(systemLanguageIndex) ? systemLanguageIndex : offer.defaultIndex;
}

}  // namespace pellam::installer
