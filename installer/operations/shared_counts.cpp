// How many installations share a file: a count per full path under
// SharedDLLs, kept only for files in the system and common-files
// directories.

#include "installer/operations/copy_engine.h"
#include "installer/operations/install_operations.h"

#include "core/installer/fpath/path_name.h"
#include "installer/fpath/system_folders.h"

namespace pellam::installer {

namespace {

const RegistryKey kSharedDlls{0, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"};

// The count and whether it is kept as a DWORD (a 4-byte binary otherwise).
struct SharedCount {
    std::uint32_t count = 0;
    bool dword = false;
};

SharedCount ReadCount(RegistryOperations& registry, const std::string& path) {
    SharedCount result;
    const auto value = registry.readValue(kSharedDlls, path);
    if (!value || value->data.size() != 4 || (value->type != REG_DWORD && value->type != REG_BINARY)) return result;
    result.dword = value->type == REG_DWORD;
    for (int i = 3; i >= 0; --i) result.count = (result.count << 8) | value->data[static_cast<std::size_t>(i)];
    return result;
}

}  // namespace

bool IsSharedFilePlace(const std::string& path) {
    const auto file = PathName::From(path);
    if (!file) return false;
    for (const auto& directory : {SystemDirectory(), CommonFilesDirectory()})
        if (directory && isInside(*file, *directory)) return true;
    return false;
}

bool InstallOperations::incrementSharedCount(const std::string& path) {
    if (!IsSharedFilePlace(path)) return true;
    const SharedCount current = ReadCount(registry_, path);
    const std::uint32_t count = current.count + 1;
    return registry_.setValue(kSharedDlls, path, current.dword ? REG_DWORD : REG_BINARY, &count, sizeof count);
}

bool InstallOperations::decrementSharedCount(const std::string& path) {
    const SharedCount current = ReadCount(registry_, path);
    if (current.count <= 1) return registry_.deleteValue(kSharedDlls, path);
    const std::uint32_t count = current.count - 1;
    return registry_.setValue(kSharedDlls, path, current.dword ? REG_DWORD : REG_BINARY, &count, sizeof count);
}

}  // namespace pellam::installer
