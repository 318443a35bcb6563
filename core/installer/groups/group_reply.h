#pragma once
// Program Manager's answer to a request for a group: the first line
// describes the group (its field 2 is the item count), each following line
// one item: name, command line, working directory, icon path, x, y, icon
// index, hot key, minimized. Lines end in line feeds; fields are separated
// by commas outside double quotes, and the quotes themselves are dropped.

#include <string>
#include <string_view>
#include <vector>

#include "core/installer/groups/item_record.h"

namespace pellam::installer {

// The fields of one line, as described above.
std::vector<std::string> SplitGroupReplyLine(std::string_view line);

// The items of the reply. A reply that announces more items than it holds
// gives the items it holds; a missing number reads 0.
std::vector<ItemRecord> ParseGroupReply(std::string_view reply);

}  // namespace pellam::installer
