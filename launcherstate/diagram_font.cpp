#include "launcherstate/diagram_font.h"

#include "platform/win32/registry.h"

#include <windows.h>

#include <cstring>

namespace pellam::launcher {

namespace {

// Set by the enumeration callback, never reset: the check runs at most once
// per process.
bool g_diagramFontFound = false;

int CALLBACK OnFontFamily(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM) {
    g_diagramFontFound = true;
    return 0;
}

void EnumerateDiagramFont() {
    HDC screen = GetDC(nullptr);
    if (!screen) return;
    LOGFONTA description;
    memset(&description, 0, sizeof description);
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfPitchAndFamily = 0;
    strncpy(description.lfFaceName, kDiagramFontFace, LF_FACESIZE - 1);
    EnumFontFamiliesExA(screen, &description, &OnFontFamily, 0, 0);
    ReleaseDC(nullptr, screen);
}

bool IsWindows95Family() {
    OSVERSIONINFOA version;
    memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

}  // namespace

bool DiagramFontInstalled() {
    EnumerateDiagramFont();
    return g_diagramFontFound;
}

void EnsureDiagramFont(const std::string& sourceFile, const DiagramFontRules& rules) {
    EnumerateDiagramFont();
    if (g_diagramFontFound) return;

    char windows[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    if (length == 0 || length >= sizeof windows) return;
    const std::string target = std::string(windows) + "\\Fonts\\" + kDiagramFontFileName;

    if (!CopyFileA(sourceFile.c_str(), target.c_str(), TRUE)) {
        const DWORD error = GetLastError();
        const bool exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        if (!exists || !rules.existingTargetCounts) return;
    }
    AddFontResourceA(target.c_str());

    const char* keyName = (!rules.keyByPlatform || IsWindows95Family()) ? kFontsKey95 : kFontsKeyNT;
    if (win32::OwnedKey key = win32::OpenRegistryKey(HKEY_LOCAL_MACHINE, keyName, KEY_SET_VALUE))
        win32::SetStringValue(key.get(), kDiagramFontValueName, kDiagramFontFileName);

    // A window that does not answer must not hold up the start.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
}

void EnsureDiagramFontAfterInstall(const std::string& installDirectory) {
    EnsureDiagramFont(installDirectory + "\\data\\" + kDiagramFontFileName, kInstallerFontRules);
}

}  // namespace pellam::launcher
