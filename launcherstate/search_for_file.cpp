#include "launcherstate/search_for_file.h"

#include <windows.h>

#include <vector>

namespace pellam::launcher {

std::optional<std::string> SearchForFile(const std::optional<std::string>& searchPath, const std::string& fileName) {
    const char* path = searchPath ? searchPath->c_str() : nullptr;
    std::vector<char> buffer(MAX_PATH, '\0');
    // A few rounds at most: the result can grow between two searches when
    // the file system changes under us.
    for (int attempt = 0; attempt < 4; ++attempt) {
        char* filePart = nullptr;
        DWORD length = SearchPathA(path, fileName.c_str(), nullptr, static_cast<DWORD>(buffer.size()),
                                   buffer.data(), &filePart);
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) return std::string(buffer.data(), length);
        buffer.assign(length, '\0');  // the reported size includes the NUL
    }
    return std::nullopt;
}

}  // namespace pellam::launcher
