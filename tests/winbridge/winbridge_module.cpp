#include "tests/winbridge/winbridge_module.h"

#include <cstring>

namespace pellam::test {
namespace {

template <typename T>
T* At(HMODULE module, DWORD rva) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

IMAGE_DATA_DIRECTORY Directory(HMODULE module, int index) {
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(module);
    auto* nt = At<IMAGE_NT_HEADERS32>(module, static_cast<DWORD>(dos->e_lfanew));
    return nt->OptionalHeader.DataDirectory[index];
}

}  // namespace

WinbridgeModule::WinbridgeModule(const std::string& path) {
    module = LoadLibraryA(path.c_str());
    if (!module) {
        error = "LoadLibrary " + path + " failed with " + std::to_string(GetLastError());
        return;
    }
    // The number after @ is the size of the arguments in bytes: three of 4 bytes make 12 here,
    // five make 20 below.
    getEnv = reinterpret_cast<GetEnvFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "_Java_nativ_W32Native_getEnv@12")));
    getRegStringValue = reinterpret_cast<GetRegStringValueFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "_Java_nativ_W32Native_getRegStringValue@20")));
    if (!getEnv || !getRegStringValue) error = "a decorated JNI name is missing from " + path;
}

WinbridgeModule::~WinbridgeModule() {
    if (module) FreeLibrary(module);
}

std::vector<std::string> ExportedNames(HMODULE module) {
    std::vector<std::string> names;
    IMAGE_DATA_DIRECTORY dir = Directory(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (dir.VirtualAddress == 0) return names;
    auto* exports = At<IMAGE_EXPORT_DIRECTORY>(module, dir.VirtualAddress);
    auto* nameRvas = At<DWORD>(module, exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.push_back(At<const char>(module, nameRvas[i]));
    return names;
}

std::vector<std::string> ImportedDlls(HMODULE module) {
    std::vector<std::string> names;
    IMAGE_DATA_DIRECTORY dir = Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (dir.VirtualAddress == 0) return names;
    // The descriptor array carries no count; an entry whose Name is 0 ends it.
    for (auto* desc = At<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); desc->Name != 0; ++desc)
        names.push_back(At<const char>(module, desc->Name));
    return names;
}

ImportPatch::ImportPatch(HMODULE module, const char* dll, const char* function, void* replacement) {
    IMAGE_DATA_DIRECTORY dir = Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (dir.VirtualAddress == 0) return;
    for (auto* desc = At<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); desc->Name != 0; ++desc) {
        // The loader overwrites FirstThunk with addresses, so the function names can only be read
        // from the original thunks.
        if (_stricmp(At<const char>(module, desc->Name), dll) != 0 || desc->OriginalFirstThunk == 0) continue;
        auto* names = At<IMAGE_THUNK_DATA32>(module, desc->OriginalFirstThunk);
        auto* slots = At<IMAGE_THUNK_DATA32>(module, desc->FirstThunk);
        // The two arrays run in parallel: the nth name belongs to the nth address, so both
        // pointers must advance together, also past skipped entries.
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL32(names->u1.Ordinal)) continue;
            auto* byName = At<IMAGE_IMPORT_BY_NAME>(module, names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            void** slot = reinterpret_cast<void**>(&slots->u1.Function);
            DWORD old = 0;
            // The slot may lie in a read-only page. If it cannot be made writable, slot_ stays
            // null, applied() is false and the destructor does nothing.
            if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return;
            original_ = *slot;
            *slot = replacement;
            VirtualProtect(slot, sizeof *slot, old, &old);
            slot_ = slot;
            return;
        }
    }
}

ImportPatch::~ImportPatch() {
    if (!slot_) return;
    DWORD old = 0;
    VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &old);
    *slot_ = original_;
    VirtualProtect(slot_, sizeof *slot_, old, &old);
}

}  // namespace pellam::test
