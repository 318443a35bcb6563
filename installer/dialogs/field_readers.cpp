#include "installer/dialogs/field_readers.h"

#include <cstdio>

namespace pellam::installer {

namespace {

constexpr int kFieldLength = 255;

// One conversion and no second word: "%d%1s" converts exactly once.
template <typename T>
bool ParseOne(const char* text, const char* format, T& value) {
    T parsed{};
    char rest[2];
    // "12" converts one item and passes, "12 x" converts two and fails, and empty text gives EOF.
    // On failure value keeps what it had.
    if (std::sscanf(text, format, &parsed, rest) != 1) return false;
    value = parsed;
    return true;
}

template <typename T>
bool ReadField(HWND dialog, int id, T& value, bool (*parse)(const char*, T&)) {
    char text[kFieldLength + 1] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return parse(text, value);
}

}  // namespace

bool ParseLongField(const char* text, long& value) { return ParseOne(text, "%ld%1s", value); }
bool ParseIntField(const char* text, int& value) { return ParseOne(text, "%d%1s", value); }
// "%u" would take "-1" as the largest number; a sign is no unsigned number.
bool ParseUnsignedField(const char* text, unsigned& value) {
    const char* first = text;
    while (*first == ' ' || *first == '\t') ++first;
    // The sign is looked for behind leading blanks, as sscanf skips them too: "  -5" is refused, "
    // 5" is read.
    if (*first == '-') return false;
    return ParseOne(text, "%u%1s", value);
}

bool ReadLongField(HWND dialog, int id, long& value) { return ReadField(dialog, id, value, ParseLongField); }
bool ReadIntField(HWND dialog, int id, int& value) { return ReadField(dialog, id, value, ParseIntField); }
bool ReadUnsignedField(HWND dialog, int id, unsigned& value) {
    return ReadField(dialog, id, value, ParseUnsignedField);
}

}  // namespace pellam::installer
