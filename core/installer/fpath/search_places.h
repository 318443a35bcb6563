#pragma once
// Where the FindFile event looks besides a directory tree: the directories
// of the PATH variable, and whole drives chosen by their class.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::installer {

// The elements of a PATH value, split at ";", with blanks around them
// removed; empty elements are left out, and a directory named twice (in any
// spelling the normalized form makes equal) is searched once.
std::vector<std::string> SplitSearchPath(std::string_view value);

// What the system says of a drive's root.
enum class DriveType { Unknown, Removable, Fixed, Remote, CdRom, Other };

// The installer's drive classes.
enum class DriveClass : int {
    FloppyOrOther = 0,  // removable with less than 4096 free units, and any other type
    Fixed = 1,
    LargeRemovable = 2,  // removable with at least 4096 free units
    Network = 3,
    CdRom = 4,
};

// The most free units a drive can report: a drive with more free space
// (some 40 TB) reports this many rather than a figure wrapped around 32 bits.
constexpr std::uint32_t kMaxFreeUnits = 0xFFFFFFFFu;

// Free space in units of 128 x 80 bytes (10 KB) from the drive's geometry:
// (bytes per sector x sectors per cluster / 128) x free clusters / 80, in
// this order but in 64 bits, so that a terabyte drive is not reported full;
// saturated at kMaxFreeUnits.
std::uint32_t FreeUnits(std::uint32_t bytesPerSector, std::uint32_t sectorsPerCluster, std::uint32_t freeClusters);
// The same from a count of free bytes (whole units, saturated).
std::uint32_t FreeUnitsOfBytes(std::uint64_t freeBytes);

DriveClass ClassifyDrive(DriveType type, std::uint32_t freeUnits);

// Which drive classes a drive search covers: classes 1 and 2 with `fixed`,
// 3 with `remote`, 4 with `cdRom`, floppy drives never.
bool DriveClassSearched(DriveClass driveClass, bool cdRom, bool fixed, bool remote);

}  // namespace pellam::installer
