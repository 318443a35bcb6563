#include "wedge/wedge2/debug/export_lookup.h"

#include "wedge/wedge2/debug/console_hooks.h"
#include "wedge/wedge2/debug/target_memory.h"

#include <cstring>
#include <string>
#include <vector>

namespace pellam::wedge2::debug {

namespace {

constexpr size_t kMaxName = 255;

bool SameIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

void Store(ProcessRecord& process, const std::string& name, ULONG_PTR address) {
    if (name == "VirtualAlloc") {
        process.virtualAllocAddress = address;
        return;
    }
    // The index in kConsoleHooks is also the index in hookAddresses, so the hook table must not
    // hold more than kMaxHooks entries.
    for (int i = 0; i < kConsoleHookCount; ++i)
        if (name == kConsoleHooks[i].name) process.hookAddresses[i] = address;
}

// The tables of the export directory, read whole where that works, so the
// names need not be read one by one; an index whose data is not in them
// is read on its own, with its own messages.
struct ExportTables {
    std::vector<DWORD> namePointers;
    std::vector<WORD> ordinals;
    std::vector<DWORD> functions;
    ULONG_PTR namesStart = 0;
    std::vector<char> names;  // the names' area from namesStart

    // Copies a name out of the block without touching the target. False sends the caller to a read
    // of its own: the address lies outside the block, the block is empty, or no terminator comes
    // within 255 bytes. With namesStart 0x9000, rva 0x9010 is looked up at offset 0x10.
    bool nameFromBlock(DWORD rva, std::string& name) const {
        if (rva < namesStart || rva >= namesStart + names.size()) return false;
        const char* at = names.data() + (rva - namesStart);
        size_t room = names.size() - (rva - namesStart);
        const char* end = static_cast<const char*>(memchr(at, 0, room < kMaxName ? room : kMaxName));
        if (!end) return false;
        name.assign(at, end);
        return true;
    }
};

template <typename T>
bool ReadTable(HANDLE target, ULONG_PTR address, DWORD count, std::vector<T>& table) {
    table.resize(count);
    // An empty table counts as read, so it does not force the item-by-item path.
    return count == 0 || ReadTarget(target, address, table.data(), count * sizeof(T), "EXPORT TABLES", false);
}

}  // namespace

void LookUpExports(ProcessRecord& process, ULONG_PTR base) {
    HANDLE target = process.processHandle.get();
    WORD signature = 0;
    if (!ReadTarget(target, base, &signature, 2, "SIGNATURE", false) || signature != 0x5A4D) return;
    DWORD header = 0;
    if (!ReadTarget(target, base + 60, &header, 4, "OS SIGNATURE", false)) return;
    DWORD peSignature = 0;
    if (!ReadTarget(target, base + header, &peSignature, 4, "OFFSET", false) || peSignature != 0x4550) return;
    ULONG_PTR fileHeader = base + header + 4;
    WORD optionalSize = 0;
    if (!ReadTarget(target, fileHeader + 16, &optionalSize, 2, "EXPORTS", false) || optionalSize == 0) return;
    // The offsets are those of the 32-bit PE layout: 4 bytes of signature and 20 of file header
    // come before the optional header. With header 0xF0 it starts at base + 0x108, its directory
    // count at base + 0x164 and the export entry, the first directory, at base + 0x168.
    ULONG_PTR optional = base + header + 24;
    DWORD directoryCount = 0;
    if (!ReadTarget(target, optional + 92, &directoryCount, 4, "DATA DIRECTORY ENTRY COUNT", false) ||
        directoryCount == 0)
        return;
    IMAGE_DATA_DIRECTORY exportEntry{};
    if (!ReadTarget(target, optional + 96, &exportEntry, sizeof exportEntry, "DATA DIRECTORY", false)) return;
    IMAGE_EXPORT_DIRECTORY directory{};
    if (!ReadTarget(target, base + exportEntry.VirtualAddress, &directory, sizeof directory, "EXPORT DIRECTORY",
                    false))
        return;
    std::string libraryName;
    if (!ReadTargetString(target, base + directory.Name, kMaxName, libraryName, "DLL NAME", false)) return;
    if (!SameIgnoringCase(libraryName, "kernel32.dll")) return;

    ExportTables tables;
    bool whole = ReadTable(target, base + directory.AddressOfNames, directory.NumberOfNames, tables.namePointers) &&
                 ReadTable(target, base + directory.AddressOfNameOrdinals, directory.NumberOfNames, tables.ordinals) &&
                 ReadTable(target, base + directory.AddressOfFunctions, directory.NumberOfFunctions, tables.functions);
    if (whole && directory.NumberOfNames > 0) {
        DWORD low = tables.namePointers[0], high = tables.namePointers[0];
        for (DWORD rva : tables.namePointers) {
            if (rva < low) low = rva;
            if (rva > high) high = rva;
        }
        // The names lie together in the image; one read takes them all.
        if (high - low < (1u << 20)) {
            // Room for the last name; without it (the image may end
            // sooner) the last name is read on its own.
            tables.namesStart = low;
            // `high` is where the last name starts, so its length must be added. With low 0x9000
            // and high 0xA000 the first try takes 0x1100 bytes, the second 0x1001.
            for (size_t size : {size_t(high - low) + kMaxName + 1, size_t(high - low) + 1}) {
                tables.names.resize(size);
                if (ReadTarget(target, base + low, tables.names.data(), size, "EXPORT NAMES", false)) break;
                tables.names.clear();
            }
        }
    }

    // Position i is shared by the name and ordinal tables, while the ordinal found there is the
    // index into the function table: if ordinals[3] is 7, name 3 has its address in functions[7].
    // An item that cannot be read costs only its own name.
    for (DWORD i = 0; i < directory.NumberOfNames; ++i) {
        DWORD nameRva = 0;
        if (whole) {
            nameRva = tables.namePointers[i];
        } else if (!ReadTarget(target, base + directory.AddressOfNames + 4 * i, &nameRva, 4, "EXPORT NAME POINTER",
                               true)) {
            continue;
        }
        std::string name;
        if (!tables.nameFromBlock(nameRva, name) &&
            !ReadTargetString(target, base + nameRva, kMaxName, name, "EXPORT NAME", true))
            continue;
        WORD ordinal = 0;
        if (whole) {
            ordinal = tables.ordinals[i];
        } else if (!ReadTarget(target, base + directory.AddressOfNameOrdinals + 2 * i, &ordinal, 2,
                               "FUNCTION POINTER", true)) {
            continue;
        }
        DWORD function = 0;
        if (whole && ordinal < tables.functions.size()) {
            function = tables.functions[ordinal];
        } else if (!ReadTarget(target, base + directory.AddressOfFunctions + 4 * ordinal, &function, 4,
                               "FUNCTION POINTER", true)) {
            continue;
        }
        Store(process, name, base + function);
    }
}

}  // namespace pellam::wedge2::debug
