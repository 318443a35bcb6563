#include "installer/deferredmove/short_path.h"

#include "core/installer/fpath/path_name.h"
#include "installer/fpath/file_queries.h"
#include "platform/win32/owned_handle.h"

#include <windows.h>

namespace pellam::installer {

std::string ShortPathForm(const std::string& path) {
    const auto given = PathName::From(path);
    if (!given || isRoot(*given)) return path;
    char full[MAX_PATH];
    char* name = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, &name);
    // When the buffer is too small, GetFullPathNameA returns the size it needs, so a length of
    // MAX_PATH or more means there is no usable text.
    const auto absolute = length > 0 && length < MAX_PATH ? PathName::From(std::string(full, length)) : std::nullopt;
    if (!absolute || !exists(*absolute)) return path;
    if (isRoot(*absolute)) return absolute->text();

    const PathName directory = directoryOf(*absolute);
    const std::string shortDirectory = isRoot(directory) ? directory.text() : ShortPathForm(directory.text());
    std::string last = fileNameOf(*absolute).text();
    WIN32_FIND_DATAA data;
    win32::OwnedFind find(FindFirstFileA(absolute->c_str(), &data));
    // The alternate name is empty when the long name already fits: "C:\Program Files\App.exe" may
    // become "C:\PROGRA~1\App.exe".
    if (find && data.cAlternateFileName[0] != '\0') last = data.cAlternateFileName;
    const auto shortDirectoryPath = PathName::From(shortDirectory);
    const auto joined = shortDirectoryPath ? join(*shortDirectoryPath, last) : std::nullopt;
    return joined ? joined->text() : path;
}

}  // namespace pellam::installer
