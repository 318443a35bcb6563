#pragma once
// The FindCdDrive event and the drive classes of the distribution medium.
// The drive types come from the system through DriveQuery, which the
// Windows side fills.

#include <cstdint>
#include <string>

#include "core/installer/expressions/expression_services.h"

namespace pellam::installer {

// The system's drive types, in its own numbering.
enum DriveType : int {
    kDriveUnknown = 0,
    kDriveNoRoot = 1,
    kDriveRemovable = 2,
    kDriveFixed = 3,
    kDriveRemote = 4,
    kDriveCdRom = 5,
    kDriveRamDisk = 6,
};

// What the medium is, as the installer tells disk media apart.
enum DriveClass : int {
    kClassFloppyOrOther = 0,
    kClassFixed = 1,
    kClassLargeRemovable = 2,
    kClassNetwork = 3,
    kClassCdRom = 4,
};

// Free space of a drive as the system reports it.
struct DriveSpace {
    std::uint32_t bytesPerSector = 0;
    std::uint32_t sectorsPerCluster = 0;
    std::uint32_t freeClusters = 0;
};

class DriveQuery {
public:
    virtual ~DriveQuery() = default;
    // The type of the root of drive `letter` ('a' to 'z').
    virtual DriveType driveType(char letter) = 0;
    // Free space of drive `letter`; false when it cannot be read.
    virtual bool driveSpace(char letter, DriveSpace& space) = 0;
};

// Free space in units of 128 x 80 bytes, computed in the installer's order
// (bytes per cluster / 128 x free clusters / 80) but without letting a large
// drive's product wrap around 32 bits: the figure saturates instead.
std::uint32_t FreeUnits(const DriveSpace& space);

// A removable drive counts as a floppy disk below this many free units.
constexpr std::uint32_t kFloppyFreeUnits = 4096;

DriveClass ClassifyDrive(DriveQuery& drives, char letter);

// "d:" for the first drive from a to z that is a CD-ROM drive, or "".
std::string FirstCdDrive(DriveQuery& drives);

// existsVariable (if named) receives 1 or 0, rootVariable (if named) the
// drive ("e:") or "". A name that is not a variable of its kind fails the
// event before anything is written; otherwise it succeeds.
bool FindCdDriveEvent(ExpressionServices& services, DriveQuery& drives, const char* existsVariable,
                      const char* rootVariable);

}  // namespace pellam::installer
