#include "move_order.h"

#include "launch/open_request.h"

#include <windows.h>

namespace pellam::cvmove {

namespace {

const char kAbsent[] = "\x01";  // no entry has this value

std::optional<std::string> Entry(const std::string& file, const char* key) {
    char value[MAX_PATH + 2] = {};
    const DWORD length = GetPrivateProfileStringA("x", key, kAbsent, value, sizeof value, file.c_str());
    if (std::string(value, length) == kAbsent) return std::nullopt;
    return std::string(value, length);
}

bool IsFullPath(const std::string& path) {
    const bool network = path.size() > 2 && path[0] == '\\' && path[1] == '\\';
    return (network || launch::IsAbsoluteDrivePath(path)) && path.size() < MAX_PATH &&
           path.find_first_of("*?\"<>|") == std::string::npos;
}

}  // namespace

std::optional<MoveOrder> ReadMoveOrder(const std::string& orderFile, std::string& problem) {
    const auto from = Entry(orderFile, "f");
    const auto to = Entry(orderFile, "t");
    const auto start = Entry(orderFile, "x");
    if (!from || !to || !start) {
        problem = "There is no complete order in " + orderFile + " (section [x] with f, t and x).";
        return std::nullopt;
    }
    if (!IsFullPath(*from)) {
        problem = "The order's file \"" + *from + "\" is not the full path of one file.";
        return std::nullopt;
    }
    if (!to->empty() && !IsFullPath(*to)) {
        problem = "The order's directory \"" + *to + "\" is not a full path.";
        return std::nullopt;
    }
    if (*start != "0" && *start != "1") {
        problem = "The order's start flag \"" + *start + "\" is neither 0 nor 1.";
        return std::nullopt;
    }
    return MoveOrder{*from, *to, *start == "1"};
}

void RemoveMoveOrder(const std::string& orderFile) {
    WritePrivateProfileStringA("x", nullptr, nullptr, orderFile.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, orderFile.c_str());  // flush the system's cache
}

}  // namespace pellam::cvmove
