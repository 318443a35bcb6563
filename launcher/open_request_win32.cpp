#include "launcher/control_shell_app.h"

#include "core/launch/open_request.h"

#include <windows.h>

#include <shlobj.h>

namespace pellam::launcher {

namespace {

// The path as the shell spells it, or nothing when it cannot parse it.
bool CanonicalPath(const std::string& path, std::string* result) {
    WCHAR wide[MAX_PATH] = {};
    // The -1 converts the terminating NUL too, so a path of MAX_PATH or more characters fails
    // here.
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, path.c_str(), -1, wide, MAX_PATH) == 0) return false;
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return false;
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) {
        desktop->Release();
        return false;
    }
    LPITEMIDLIST items = nullptr;
    bool ok = false;
    if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, wide, nullptr, &items, nullptr)) && items) {
        char buffer[MAX_PATH] = {};
        if (SHGetPathFromIDListA(items, buffer)) {
            *result = buffer;
            ok = true;
        }
        // The item list was allocated by the shell, so it goes back through the shell's allocator
        // before that is released.
        allocator->Free(items);
    }
    allocator->Release();
    desktop->Release();
    return ok;
}

}  // namespace

std::string ComposeOpenRequest(const launch::LaunchOptions& options, const std::string& baseDirectory) {
    std::string path = launch::ResolveRequestPath(baseDirectory, options.fileName);
    std::string canonical;
    if (CanonicalPath(path, &canonical)) path = canonical;
    return launch::FormatOpenRequest(options.language, options.lineNumber, path);
}

}  // namespace pellam::launcher
