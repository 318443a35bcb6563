// The version functions cvmain calls, taken from "version.dll" of the
// system directory by its full path, instead of an import the loader
// resolves at start. The system looks for an imported DLL that is not one
// of its known DLLs in the program's own directory first, and version.dll is
// not one of them: a user who may write into an installation directory could
// otherwise have the uninstaller run a DLL of theirs with the rights of the
// administrator who uninstalls.
//
// The callers keep the declarations of <windows.h>; this file defines the
// functions themselves, so the linker takes these and never adds
// version.dll to the import table. It is compiled into every program that
// links the uninstaller.

#include <windows.h>

#include <string>

namespace {

HMODULE SystemVersionLibrary() {
    static HMODULE library = [] {
        char directory[MAX_PATH + 1] = {};
        const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return static_cast<HMODULE>(nullptr);
        std::string path(directory, length);
        if (path.back() != '\\') path += '\\';
        return LoadLibraryA((path + "version.dll").c_str());
    }();
    return library;
}

template <typename Function>
Function Entry(const char* name) {
    HMODULE library = SystemVersionLibrary();
    return library != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)))
                              : nullptr;
}

}  // namespace

extern "C" {

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle) {
    static const auto entry = Entry<decltype(&GetFileVersionInfoSizeA)>("GetFileVersionInfoSizeA");
    if (entry == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return entry(file, handle);
}

WINBOOL WINAPI GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID data) {
    static const auto entry = Entry<decltype(&GetFileVersionInfoA)>("GetFileVersionInfoA");
    if (entry == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return entry(file, handle, size, data);
}

WINBOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
    static const auto entry = Entry<decltype(&VerQueryValueA)>("VerQueryValueA");
    return entry != nullptr ? entry(block, subBlock, buffer, length) : FALSE;
}

DWORD WINAPI VerFindFileA(DWORD flags, LPSTR file, LPSTR windowsDir, LPSTR appDir, LPSTR currentDir,
                          PUINT currentDirLength, LPSTR destinationDir, PUINT destinationDirLength) {
    static const auto entry = Entry<decltype(&VerFindFileA)>("VerFindFileA");
    if (entry != nullptr)
        return entry(flags, file, windowsDir, appDir, currentDir, currentDirLength, destinationDir,
                     destinationDirLength);
    // No answer: the file is to go where it is asked for.
    if (currentDir != nullptr && currentDirLength != nullptr && *currentDirLength > 0) *currentDir = '\0';
    if (destinationDir != nullptr && destinationDirLength != nullptr && *destinationDirLength > 0) {
        lstrcpynA(destinationDir, appDir != nullptr ? appDir : "", static_cast<int>(*destinationDirLength));
    }
    return 0;
}

DWORD WINAPI VerLanguageNameA(DWORD language, LPSTR name, DWORD size) {
    static const auto entry = Entry<decltype(&VerLanguageNameA)>("VerLanguageNameA");
    if (entry != nullptr) return entry(language, name, size);
    if (name != nullptr && size > 0) *name = '\0';
    return 0;
}

}  // extern "C"
