#include "wedge/cygwin/path_conversion.h"

#include <windows.h>

#include <vector>

namespace pellam::wedgec {

namespace {

// Not std::wstring: Winelib builds with a 16-bit wchar_t, which the host's
// C++ library was not compiled for.
std::vector<WCHAR> Wide(const std::string& text) {
    int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    // With a length of -1 the count includes the terminating null, so 1 means empty text and 0 a
    // failure. Both give an empty vector, which UnixPathOf turns into nothing.
    if (size <= 1) return {};
    std::vector<WCHAR> wide(static_cast<size_t>(size));
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
    return wide;
}

std::string Narrow(const WCHAR* wide) {
    int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, &text[0], size, nullptr, nullptr);
    // The count included the null, which must not stay in the string.
    text.resize(static_cast<size_t>(size - 1));
    return text;
}

std::vector<std::string> Split(const std::string& list, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = list.find(separator, start);
        // "a;;b" gives "a", "" and "b"; ConvertList then skips the empty part.
        parts.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

template <typename Convert>
std::string ConvertList(const std::string& list, char from, char to, Convert convert) {
    std::string result;
    for (const std::string& entry : Split(list, from)) {
        if (entry.empty()) continue;
        std::optional<std::string> converted = convert(entry);
        if (!converted) continue;
        // Testing the result, not the position, avoids a leading separator when the first entries
        // were skipped.
        if (!result.empty()) result += to;
        result += *converted;
    }
    return result;
}

}  // namespace

std::optional<std::string> UnixPathOf(const std::string& windowsPath) {
    std::vector<WCHAR> wide = Wide(windowsPath);
    if (wide.empty()) return std::nullopt;
    char* unixPath = wine_get_unix_file_name(wide.data());
    if (!unixPath) return std::nullopt;
    std::string result = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

std::optional<std::string> WindowsPathOf(const std::string& unixPath) {
    if (unixPath.empty()) return std::nullopt;
    WCHAR* dosPath = wine_get_dos_file_name(unixPath.c_str());
    if (!dosPath) return std::nullopt;
    std::string result = Narrow(dosPath);
    HeapFree(GetProcessHeap(), 0, dosPath);
    if (result.empty()) return std::nullopt;
    return result;
}

std::string PosixPathList(const std::string& windowsList) { return ConvertList(windowsList, ';', ':', UnixPathOf); }

std::string WindowsPathList(const std::string& posixList) { return ConvertList(posixList, ':', ';', WindowsPathOf); }

}  // namespace pellam::wedgec
