/*
 * Collects the folders this machine must keep and tests a path against them.
 * SystemProtectedFolders asks the shell, the registry, the environment and the directory calls,
 * and leaves out what none of them can name. The listed folders and the path under test both go
 * through LongFullPath, so that they are compared in the same form. The list is built anew for
 * each question.
 */
#include "installer/fpath/protected_folders_win32.h"

#include <windows.h>
#include <shlobj.h>

#include "installer/fpath/system_folders.h"
#include "platform/win32/registry.h"

namespace pellam::installer {

namespace {

// Not in every shell32 of the 98 family: looked up, not imported.
constexpr int kProfileFolder = 0x0028;            // CSIDL_PROFILE
constexpr int kProgramFilesFolder = 0x0026;       // CSIDL_PROGRAM_FILES
constexpr int kProgramFilesX86Folder = 0x002a;    // CSIDL_PROGRAM_FILESX86
constexpr int kDocumentsFolder = 0x0005;          // CSIDL_PERSONAL
constexpr int kSharedDocumentsFolder = 0x002e;    // CSIDL_COMMON_DOCUMENTS

// Three characters are a root such as "c:\", whose backslash belongs to it; "c:\docs\" becomes
// "c:\docs".
std::string Trimmed(std::string folder) {
    while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    return folder;
}

std::string ShellFolder(int id) {
    using GetPath = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);
    HMODULE shell = GetModuleHandleA("shell32.dll");
    // A library loaded here stays loaded, so later calls find it through the handle lookup above.
    if (shell == nullptr) shell = LoadLibraryA("shell32.dll");
    const auto get = shell == nullptr ? nullptr
                                      : reinterpret_cast<GetPath>(reinterpret_cast<void*>(
                                            GetProcAddress(shell, "SHGetSpecialFolderPathA")));
    char path[MAX_PATH] = {};
    // FALSE keeps the shell from creating a folder that is missing: asking for a name must not
    // change the disk.
    if (get == nullptr || !get(nullptr, path, id, FALSE)) return {};
    return Trimmed(path);
}

std::string CurrentVersionValue(const char* name) {
    win32::OwnedKey key = win32::OpenRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                                 KEY_QUERY_VALUE);
    if (!key) return {};
    const auto value = win32::QueryFixedString(key.get(), name, MAX_PATH);
    return value ? Trimmed(*value) : std::string();
}

std::string EnvironmentFolder(const char* name) {
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    // A value that does not fit returns the size it needs, which is not below the buffer's. It is
    // dropped, since a cut path would name another folder.
    return length == 0 || length >= sizeof value ? std::string() : Trimmed(std::string(value, length));
}

std::string ParentFolder(const std::string& folder) {
    const std::size_t slash = folder.find_last_of('\\');
    // A backslash before index 3 leaves only a root as the parent, and a whole drive is not to be
    // listed: "c:\Users" has its last one at 2 and gives nothing, "c:\Users\guest" has it at 8 and
    // gives "c:\Users".
    return slash == std::string::npos || slash < 3 ? std::string() : folder.substr(0, slash);
}

// Full, and long where the path exists: the folders come long from the
// system, a script or a log may give a short name.
std::string LongFullPath(const std::string& path) {
    char full[MAX_PATH + 1] = {};
    char* name = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, &name);
    if (length == 0 || length >= sizeof full) return path;
    using GetLong = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
    // Looked up at run time; a system without the function gets the full path with its short names
    // left as they are.
    const auto getLong = reinterpret_cast<GetLong>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetLongPathNameA")));
    char longer[MAX_PATH + 1] = {};
    const DWORD longLength = getLong == nullptr ? 0 : getLong(full, longer, sizeof longer);
    // The call also returns 0 for a path that does not exist, so such a path stays in its full
    // form.
    return longLength == 0 || longLength >= sizeof longer ? std::string(full, length) : std::string(longer, longLength);
}

void Add(std::vector<ProtectedFolder>& folders, const std::string& path, const char* what) {
    // The helpers return an empty text for a folder they cannot name; dropping it here lets
    // callers pass their results on unchecked.
    if (!path.empty()) folders.push_back({LongFullPath(path), what, false, ""});
}

}  // namespace

std::vector<ProtectedFolder> SystemProtectedFolders() {
    std::vector<ProtectedFolder> folders;
    if (const auto windows = WindowsDirectory()) Add(folders, windows->text(), "the Windows directory");
    char system[MAX_PATH] = {};
    const UINT systemLength = GetSystemDirectoryA(system, sizeof system);
    if (systemLength > 0 && systemLength < sizeof system) Add(folders, system, "the system directory");
    // This may be the same folder as the one above, so the list can hold duplicates.
    if (const auto shared = SystemDirectory()) Add(folders, shared->text(), "the system directory");
    std::string profile = ShellFolder(kProfileFolder);
    if (profile.empty()) profile = EnvironmentFolder("USERPROFILE");
    if (!profile.empty()) {
        // Every user's profile lies beside this one.
        const std::string profiles = ParentFolder(LongFullPath(profile));
        // Added directly, because the profile was made long before its parent was taken and
        // because this entry, unlike those from Add, also carries a text for the folders inside
        // it.
        if (!profiles.empty()) folders.push_back({profiles, "the profiles directory", true, "a user's profile"});
        Add(folders, profile, "your profile");
    }
    Add(folders, ShellFolder(kDocumentsFolder), "your documents folder");
    Add(folders, ShellFolder(kSharedDocumentsFolder), "the shared documents folder");
    std::string programFiles = ShellFolder(kProgramFilesFolder);
    // The registry is asked only when the shell gave nothing.
    if (programFiles.empty()) programFiles = CurrentVersionValue("ProgramFilesDir");
    Add(folders, programFiles, "the Program Files folder");
    Add(folders, ShellFolder(kProgramFilesX86Folder), "the Program Files folder");
    Add(folders, CurrentVersionValue("CommonFilesDir"), "the Common Files folder");
    return folders;
}

std::optional<std::string> RemovalRefusalHere(const std::string& path) {
    const auto refusal = RemovalRefusal(LongFullPath(path), SystemProtectedFolders());
    if (!refusal) return std::nullopt;
    const std::string full = LongFullPath(path);
    // The given text is added only where it differs from the full form, so that a user who wrote
    // "C:\PROGRA~1" recognises it in the message.
    return *refusal + (full == path ? "" : " (given as " + path + ")") + ": it is never removed or emptied.";
}

}  // namespace pellam::installer
