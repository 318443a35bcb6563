#include "installer/deferredmove/deferred_move.h"

#include "platform/win32/move_file_ex.h"

#include "installer/deferredmove/short_path.h"
#include "installer/fpath/system_folders.h"

#include <windows.h>

namespace pellam::installer {

namespace {

// Falls back to the bare name when the directory is unknown; the profile functions look such a
// name up in the Windows directory themselves.
std::string InWindowsDirectory(const char* name) {
    const auto windows = WindowsDirectory();
    const auto path = windows ? join(*windows, name) : std::nullopt;
    return path ? path->text() : std::string(name);
}

}  // namespace

bool RunsOnWindows95Family() {
    OSVERSIONINFOA version;
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

std::string MoveOrderFile() { return InWindowsDirectory("cvmove.ini"); }

void WriteMoveOrder(const DeferredMove& order) {
    const std::string file = MoveOrderFile();
    const std::string from = ShortPathForm(order.from);
    const std::string to = order.to.empty() ? std::string() : ShortPathForm(order.to);
    WritePrivateProfileStringA("x", "f", from.c_str(), file.c_str());
    // An empty string writes an empty value, whereas a null pointer would remove the key.
    WritePrivateProfileStringA("x", "t", to.c_str(), file.c_str());
    WritePrivateProfileStringA("x", "x", order.start ? "1" : "0", file.c_str());
}

bool WriteMoveOrderAndStartHelper(const DeferredMove& order) {
    // The order must be complete before the helper starts, since the command line carries only the
    // process id.
    WriteMoveOrder(order);
    const std::string command =
        "\"" + InWindowsDirectory("cvmove.exe") + "\" " + std::to_string(GetCurrentProcessId());
    return WinExec(command.c_str(), SW_SHOWNORMAL) > 31;
}

bool ReplaceAtRestart(const std::string& source, const std::string& target) {
    // The NT family never reads "wininit.ini": a refused scheduled move is a
    // move that would never happen.
    if (!RunsOnWindows95Family())
        return win32::MoveFileExIfPresent(source.c_str(), target.c_str(),
                                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
    const std::string wininit = InWindowsDirectory("wininit.ini");
    return WritePrivateProfileStringA("rename", ShortPathForm(target).c_str(), ShortPathForm(source).c_str(),
                                      wininit.c_str()) != 0;
}

}  // namespace pellam::installer
