#include "core/installer/groups/group_names.h"

#include <cctype>

namespace pellam::installer {

std::vector<std::string> SplitGroupNames(std::string_view list) {
    std::vector<std::string> names;
    std::string current;
    for (char c : list) {
        if (c == '\r' || c == '\n') {
            // "\r\n" ends a line twice; the second time current is empty and nothing is added.
            if (!current.empty()) names.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) names.push_back(current);
    return names;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast is needed because tolower is not defined for negative char values.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool GroupListContains(std::string_view list, std::string_view name) {
    for (const std::string& candidate : SplitGroupNames(list)) {
        if (SameNameIgnoringCase(candidate, name)) return true;
    }
    return false;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Read as unsigned so that bytes above 127 pass the control character test instead of counting
    // as negative.
    for (unsigned char c : name) {
        if (c < 0x20) return false;
        switch (c) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

}  // namespace pellam::installer
