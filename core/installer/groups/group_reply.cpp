#include "core/installer/groups/group_reply.h"

#include <cstdlib>

namespace pellam::installer {

namespace {

// "%d" as sscanf reads it: leading white space, a sign, digits; 0 when none.
int ReadNumber(const std::string& field) {
    return static_cast<int>(std::strtol(field.c_str(), nullptr, 10));
}

std::vector<std::string_view> SplitLines(std::string_view reply) {
    std::vector<std::string_view> lines;
    while (!reply.empty()) {
        std::size_t end = reply.find('\n');
        std::string_view line = reply.substr(0, end);
        // Program Manager ends its lines with "\r\n".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The views point into the reply, whose text must outlive them.
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        reply.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

std::vector<std::string> SplitGroupReplyLine(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            // A quote only switches the state and is not stored, so "a,b",c gives the two fields
            // a,b and c.
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

std::vector<ItemRecord> ParseGroupReply(std::string_view reply) {
    std::vector<ItemRecord> items;
    std::vector<std::string_view> lines = SplitLines(reply);
    if (lines.empty()) return items;
    std::vector<std::string> group = SplitGroupReplyLine(lines[0]);
    int count = group.size() > 2 ? ReadNumber(group[2]) : 0;
    for (int i = 1; i <= count && static_cast<std::size_t>(i) < lines.size(); ++i) {
        std::vector<std::string> fields = SplitGroupReplyLine(lines[i]);
        // Pads a short line with empty fields, which read as 0 in the number positions, and drops
        // extra ones; the indexes up to 8 are then valid.
        fields.resize(9);
        ItemRecord item;
        SetItemText(item.name, fields[0]);
        SetItemText(item.commandLine, fields[1]);
        SetItemText(item.workingDirectory, fields[2]);
        SetItemText(item.iconPath, fields[3]);
        item.x = ReadNumber(fields[4]);
        item.y = ReadNumber(fields[5]);
        item.iconIndex = ReadNumber(fields[6]);
        item.hotkey = ReadNumber(fields[7]);
        item.minimized = ReadNumber(fields[8]);
        items.push_back(item);
    }
    return items;
}

}  // namespace pellam::installer
