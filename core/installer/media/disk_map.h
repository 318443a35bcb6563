#pragma once
// The disk map: for every packaged file of the current build, where its data
// lies on the distribution disks (first disk, offset in that disk's package,
// number of disks it runs over) and what it is (name, sizes, compression).
// Built once per run from the build and the project files it references.

#include <cstdint>
#include <string>
#include <vector>

#include "core/installer/porttype/fields.h"

namespace pellam::installer {

// What the disk map needs of one project file. The script document keeps
// more; it fills these from its own records.
struct MediaProjectFile {
    bool auxiliary = false;
    bool compressed = false;
    std::int32_t unpackedSize = 0;
    std::int32_t storedSize = 0;
    std::string fileName;
};

// What the disk map needs of one packaged-file entry of a build; `file` is
// the position of the referenced project file in the project file list.
struct MediaPackagedFile {
    std::int32_t diskIndex = 0;
    std::int32_t partCount = 1;
    std::int32_t file = 0;
    std::int32_t dataOffset = 0;
    PortableDate fileTime;
};

// What the disk map needs of the current build.
struct MediaBuild {
    std::int32_t packagingMode = 0;
    std::vector<MediaPackagedFile> packagedFiles;
    std::vector<std::string> diskLabels;
};

struct DiskMapEntry {
    std::int32_t diskIndex = 0;
    std::int32_t partCount = 1;
    std::int32_t dataOffset = 0;
    std::string fileName;
    bool auxiliary = false;
    bool compressed = false;
    std::int32_t unpackedSize = 0;
    std::int32_t storedSize = 0;
    PortableDate fileTime;
    // Position of the project file the entry was made from.
    std::int32_t projectFile = 0;

    // Bytes the package holds for this entry: the stored data when
    // compressed, else the file itself.
    std::int32_t packagedSize() const { return compressed ? storedSize : unpackedSize; }
};

struct DiskMap {
    std::int32_t packagingMode = 0;
    std::vector<DiskMapEntry> entries;
    std::vector<std::string> diskLabels;
};

// Replaces `map` with the map of `build`. False (and an empty map) when an
// entry names no project file, has no part or a negative disk, offset or
// size, or memory runs out.
bool BuildDiskMap(const MediaBuild& build, const std::vector<MediaProjectFile>& projectFiles, DiskMap& map);

// The entry made from project file `projectFile`, or nullptr (an internal
// error, reported as a failed check) when the build packages no such file.
const DiskMapEntry* MapFileEntry(const DiskMap& map, std::int32_t projectFile);

}  // namespace pellam::installer
