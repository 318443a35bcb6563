#include "core/installer/regini/ini_write_mode.h"

#include <algorithm>

namespace pellam::installer {

namespace {

// Folds only A to Z, so other bytes must match exactly. The size test comes first because
// std::equal reads as many characters of b as a has.
bool SameWithoutCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

}  // namespace

IniWriteStep DecideIniWrite(int mode, const std::vector<std::string>& existingValues, std::string_view value) {
    switch (mode) {
    case 0: return IniWriteStep::SetFirst;
    case 1:
        for (const std::string& existing : existingValues)
            if (SameWithoutCase(existing, value)) return IniWriteStep::Nothing;
        return IniWriteStep::InsertAtEnd;
    case 2: return IniWriteStep::InsertAtEnd;
    case 3: return existingValues.empty() ? IniWriteStep::InsertAtEnd : IniWriteStep::Nothing;
    default: return IniWriteStep::Refused;
    }
}

}  // namespace pellam::installer
