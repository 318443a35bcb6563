#pragma once
// One program-group item as the group service reads and writes it: the
// 1112-byte unit of item listings, laid out as the operation log stores it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/installer/oplog/oplog.h"

namespace pellam::installer {

struct ItemRecord {
    std::int32_t x = 0;          // icon position in the group window
    std::int32_t y = 0;
    std::int32_t hotkey = 0;
    std::int32_t iconIndex = 0;  // index of the icon in the icon file
    std::int32_t minimized = 0;  // 0 or 1: run minimized
    char name[60] = {};
    char commandLine[512] = {};
    char iconPath[260] = {};
    char workingDirectory[260] = {};
};
static_assert(sizeof(ItemRecord) == 1112, "the item record is the log's 1112-byte item block");

// Copies `text` into a NUL-terminated field, cut to the field's size - 1.
void SetItemText(char* field, std::size_t size, std::string_view text);
template <std::size_t N>
void SetItemText(char (&field)[N], std::string_view text) {
    SetItemText(field, N, text);
}
// The text of a field, up to its NUL or the field's end.
template <std::size_t N>
std::string ItemText(const char (&field)[N]) {
    std::size_t length = 0;
    while (length < N && field[length] != '\0') ++length;
    return std::string(field, length);
}

// The item block the log records a deleted item with, and back.
GroupItemBlock ToGroupItemBlock(const ItemRecord& item);
ItemRecord FromGroupItemBlock(const GroupItemBlock& block);

}  // namespace pellam::installer
