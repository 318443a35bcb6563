#pragma once
// What the WriteIniEntry event does, by its mode, given the values the key
// already has in the section.

#include <string>
#include <string_view>
#include <vector>

namespace pellam::installer {

enum class IniWriteStep {
    Nothing,        // the entry stays as it is
    SetFirst,       // setEntry at index 0 (adds the entry when there is none)
    InsertAtEnd,    // insertEntry after the existing entries
    Refused,        // a mode outside 0 to 3
};

// Insertion index for "after the existing entries"; the INI operations
// clamp it to the count of entries.
constexpr int kIniAppendIndex = 1000;

// Mode 0 set, 1 add unless an entry has the same value (without regard to
// ASCII case), 2 add always, 3 add only when the key has no entry.
IniWriteStep DecideIniWrite(int mode, const std::vector<std::string>& existingValues, std::string_view value);

}  // namespace pellam::installer
