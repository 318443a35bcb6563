#include "core/installer/fpath/search_places.h"

#include "core/installer/fpath/path_name.h"

#include <algorithm>
#include <cstdint>

namespace pellam::installer {

std::vector<std::string> SplitSearchPath(std::string_view value) {
    std::vector<std::string> directories;
    std::vector<std::string> seen;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(';', start);
        if (end == std::string_view::npos) end = value.size();
        std::string_view element = value.substr(start, end - start);
        while (!element.empty() && (element.front() == ' ' || element.front() == '\t')) element.remove_prefix(1);
        while (!element.empty() && (element.back() == ' ' || element.back() == '\t')) element.remove_suffix(1);
        if (!element.empty()) {
            std::string normalized = NormalizedPathText(element);
            // Compared in normalized form but returned as written: "C:\Bin;c:/bin/" gives just
            // "C:\Bin".
            if (std::find(seen.begin(), seen.end(), normalized) == seen.end()) {
                seen.push_back(std::move(normalized));
                directories.emplace_back(element);
            }
        }
        // After the last element start becomes size + 1, which ends the loop.
        start = end + 1;
    }
    return directories;
}

namespace {

std::uint32_t Saturated(std::uint64_t units) { return units > kMaxFreeUnits ? kMaxFreeUnits : static_cast<std::uint32_t>(units); }

}  // namespace

std::uint32_t FreeUnits(std::uint32_t bytesPerSector, std::uint32_t sectorsPerCluster, std::uint32_t freeClusters) {
    // The product fits 64 bits for any real drive; a geometry that would
    // overflow even there saturates as well.
    const std::uint64_t perCluster = static_cast<std::uint64_t>(bytesPerSector) * sectorsPerCluster / 128u;
    if (perCluster != 0 && freeClusters > UINT64_MAX / perCluster) return kMaxFreeUnits;
    return Saturated(perCluster * freeClusters / 80u);
}

std::uint32_t FreeUnitsOfBytes(std::uint64_t freeBytes) { return Saturated(freeBytes / (128u * 80u)); }

DriveClass ClassifyDrive(DriveType type, std::uint32_t freeUnits) {
    switch (type) {
    case DriveType::Fixed: return DriveClass::Fixed;
    // 4096 units of 10240 bytes are 40 MB.
    case DriveType::Removable: return freeUnits >= 4096 ? DriveClass::LargeRemovable : DriveClass::FloppyOrOther;
    case DriveType::Remote: return DriveClass::Network;
    case DriveType::CdRom: return DriveClass::CdRom;
    default: return DriveClass::FloppyOrOther;
    }
}

bool DriveClassSearched(DriveClass driveClass, bool cdRom, bool fixed, bool remote) {
    switch (driveClass) {
    case DriveClass::Fixed:
    case DriveClass::LargeRemovable: return fixed;
    case DriveClass::Network: return remote;
    case DriveClass::CdRom: return cdRom;
    default: return false;
    }
}

}  // namespace pellam::installer
