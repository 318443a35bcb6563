/*
 * Classifies drives by type and free space, and carries out the event that looks for a CD-ROM
 * drive. Only a removable drive needs its free space, to tell a floppy disk from a larger medium.
 * The event searches through FirstCdDrive and stores the result in script variables.
 */
#include "core/installer/media/find_cd_drive.h"

#include <cstring>

namespace pellam::installer {

namespace {

bool Named(const char* name) { return name != nullptr && name[0] != '\0'; }

}  // namespace

std::uint32_t FreeUnits(const DriveSpace& space) {
    const std::uint64_t cluster = static_cast<std::uint64_t>(space.bytesPerSector) * space.sectorsPerCluster;
    // With 2048-byte clusters and 20480 free, 2048 / 128 = 16, times 20480 is 327680, and / 80
    // gives 4096, just enough to count as large. The division by 128 comes first, so clusters
    // below 128 bytes count as 0.
    const std::uint64_t units = cluster / 128u * space.freeClusters / 80u;
    return units > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(units);
}

DriveClass ClassifyDrive(DriveQuery& drives, char letter) {
    switch (drives.driveType(letter)) {
        case kDriveFixed:
            return kClassFixed;
        case kDriveRemote:
            return kClassNetwork;
        case kDriveCdRom:
            return kClassCdRom;
        case kDriveRemovable: {
            DriveSpace space;
            // A drive whose space cannot be read falls through to the floppy class.
            if (drives.driveSpace(letter, space) && FreeUnits(space) >= kFloppyFreeUnits) return kClassLargeRemovable;
            return kClassFloppyOrOther;
        }
        default:
            return kClassFloppyOrOther;
    }
}

std::string FirstCdDrive(DriveQuery& drives) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (drives.driveType(letter) == kDriveCdRom) return std::string(1, letter) + ":";
    }
    return std::string();
}

bool FindCdDriveEvent(ExpressionServices& services, DriveQuery& drives, const char* existsVariable,
                      const char* rootVariable) {
    std::int32_t* exists = nullptr;
    char* root = nullptr;
    // Both variables are resolved before either is written, so a bad second name leaves the first
    // variable unchanged.
    if (Named(existsVariable) && (exists = services.intVariable(existsVariable)) == nullptr) return false;
    if (Named(rootVariable) && (root = services.stringVariable(rootVariable)) == nullptr) return false;
    const std::string drive = FirstCdDrive(drives);
    if (exists != nullptr) *exists = drive.empty() ? 0 : 1;
    // "x:" or "" always fits a string variable.
    if (root != nullptr) std::memcpy(root, drive.c_str(), drive.size() + 1);
    return true;
}

}  // namespace pellam::installer
