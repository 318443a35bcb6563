#include "installer/media/system_drives.h"

#include <windows.h>

namespace pellam::installer {

namespace {

struct DriveRoot {
    explicit DriveRoot(char letter) : text{letter, ':', '\\', '\0'} {}
    char text[4];
};

}  // namespace

DriveType SystemDrives::driveType(char letter) {
    const UINT type = GetDriveTypeA(DriveRoot(letter).text);
    // The cast relies on DriveType having the same numbers as the system's drive types; larger
    // values become kDriveUnknown.
    return type <= DRIVE_RAMDISK ? static_cast<DriveType>(type) : kDriveUnknown;
}

bool SystemDrives::driveSpace(char letter, DriveSpace& space) {
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    // On failure the caller's space is left as it was.
    if (!GetDiskFreeSpaceA(DriveRoot(letter).text, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &totalClusters)) {
        return false;
    }
    space.bytesPerSector = bytesPerSector;
    space.sectorsPerCluster = sectorsPerCluster;
    space.freeClusters = freeClusters;
    return true;
}

}  // namespace pellam::installer
