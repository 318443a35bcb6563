#include "core/launch/java_setting.h"

namespace pellam::launch {

std::optional<std::string> JavaPathFromSetting(std::string_view value) {
    if (!value.empty() && value[0] == '[') return std::nullopt;
    const size_t open = value.rfind('(');
    const size_t close = value.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos) return std::nullopt;
    // "x ()" has its parentheses 1 apart, so nothing is named; "x (a)" has them 2 apart and gives
    // "a".
    if (open >= close || close - open < 2) return std::nullopt;
    return std::string(value.substr(open + 1, close - open - 1));
}

}  // namespace pellam::launch
