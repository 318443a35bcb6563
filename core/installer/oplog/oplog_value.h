#pragma once
// The values a writer's operation hands over, one per body field of the
// record it writes: a path or text, an int32, a registry key, an item
// block, or raw data with its size.

#include <cstdint>
#include <string_view>
#include <variant>

#include "core/installer/oplog/oplog_record.h"

namespace pellam::installer {

struct OpLogKeyValue {
    std::int32_t root;
    std::string_view subkey;
};

struct OpLogDataValue {
    std::int32_t size;
    const void* bytes;
};

using OpLogValue = std::variant<std::string_view, std::int32_t, OpLogKeyValue, const GroupItemBlock*, OpLogDataValue>;

}  // namespace pellam::installer
