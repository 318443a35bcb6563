#include "companions/cvmove/move_order.h"

#include "core/launch/open_request.h"

#include <windows.h>

namespace pellam::cvmove {

namespace {

const char kAbsent[] = "\x01";  // no entry has this value

// The default value tells a missing key from an empty one: without `t` the result is nullopt, with
// `t=` it is an empty string.
std::optional<std::string> Entry(const std::string& file, const char* key) {
    // Holds up to MAX_PATH + 1 characters, so a path that is too long arrives long enough for
    // IsFullPath to refuse it and is not cut down to one that fits.
    char value[MAX_PATH + 2] = {};
    const DWORD length = GetPrivateProfileStringA("x", key, kAbsent, value, sizeof value, file.c_str());
    if (std::string(value, length) == kAbsent) return std::nullopt;
    return std::string(value, length);
}

// Accepts `C:\App\a.exe` and names that begin with two backslashes. Wildcards are refused, so
// `C:\App\*.exe` cannot stand for several files.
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
    // An empty directory is valid: it means that the file is not to be moved.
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

namespace {

// Nothing but blanks and line ends: the file holds no other section.
bool HoldsNothing(const std::string& file) {
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened counts as holding something, so it is not deleted.
    if (handle == INVALID_HANDLE_VALUE) return false;
    // A file of 4096 bytes or more is taken as not empty without being read; a smaller one fits
    // into the buffer whole.
    bool empty = GetFileSize(handle, nullptr) < 4096;
    char text[4096];
    DWORD got = 0;
    if (empty && ReadFile(handle, text, sizeof text, &got, nullptr)) {
        for (DWORD i = 0; i < got; ++i)
            if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') empty = false;
    }
    CloseHandle(handle);
    return empty;
}

}  // namespace

// Deletes section [x] alone and leaves other sections as they are. The flush has to come before
// HoldsNothing, which reads the file directly and not through the profile functions.
void RemoveMoveOrder(const std::string& orderFile) {
    WritePrivateProfileStringA("x", nullptr, nullptr, orderFile.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, orderFile.c_str());  // flush the system's cache
    // The order file exists for the order: the last one leaves no empty
    // file in the Windows directory.
    if (HoldsNothing(orderFile)) DeleteFileA(orderFile.c_str());
}

}  // namespace pellam::cvmove
