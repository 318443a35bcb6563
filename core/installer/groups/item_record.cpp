#include "core/installer/groups/item_record.h"

#include <cstring>

namespace pellam::installer {

void SetItemText(char* field, std::size_t size, std::string_view text) {
    if (size == 0) return;
    // At least one byte stays for the NUL: "abcdef" in a field of 4 becomes "abc" and a zero. A
    // size of 0 has returned above, as size - 1 would wrap around.
    std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, size - length);
}

GroupItemBlock ToGroupItemBlock(const ItemRecord& item) {
    GroupItemBlock block;
    block.x = item.x;
    block.y = item.y;
    block.hotKey = item.hotkey;
    block.iconIndex = item.iconIndex;
    block.startMinimized = item.minimized;
    // Equal sizes keep the copies here, and the reverse ones in FromGroupItemBlock(), inside both
    // fields.
    static_assert(sizeof block.name == sizeof item.name && sizeof block.commandLine == sizeof item.commandLine &&
                  sizeof block.iconPath == sizeof item.iconPath &&
                  sizeof block.defaultDirectory == sizeof item.workingDirectory);
    std::memcpy(block.name, item.name, sizeof block.name);
    std::memcpy(block.commandLine, item.commandLine, sizeof block.commandLine);
    std::memcpy(block.iconPath, item.iconPath, sizeof block.iconPath);
    std::memcpy(block.defaultDirectory, item.workingDirectory, sizeof block.defaultDirectory);
    return block;
}

ItemRecord FromGroupItemBlock(const GroupItemBlock& block) {
    ItemRecord item;
    item.x = block.x;
    item.y = block.y;
    item.hotkey = block.hotKey;
    item.iconIndex = block.iconIndex;
    item.minimized = block.startMinimized;
    std::memcpy(item.name, block.name, sizeof item.name);
    std::memcpy(item.commandLine, block.commandLine, sizeof item.commandLine);
    std::memcpy(item.iconPath, block.iconPath, sizeof item.iconPath);
    std::memcpy(item.workingDirectory, block.defaultDirectory, sizeof item.workingDirectory);
    return item;
}

}  // namespace pellam::installer
