/*
 * Joins the packaged files of a build with the project files they refer to, giving one flat entry
 * per packaged file. BuildDiskMap checks each reference and its numbers before copying, and hands
 * over the map only when it is complete. MapFileEntry later finds an entry by the project file
 * position stored in it.
 */
#include "core/installer/media/disk_map.h"

#include <new>

#include "core/installer/check/check.h"

namespace pellam::installer {

namespace {

bool Plausible(const MediaPackagedFile& packaged, const MediaProjectFile& file) {
    return packaged.diskIndex >= 0 && packaged.partCount >= 1 && packaged.dataOffset >= 0 &&
           file.unpackedSize >= 0 && file.storedSize >= 0;
}

}  // namespace

bool BuildDiskMap(const MediaBuild& build, const std::vector<MediaProjectFile>& projectFiles, DiskMap& map) {
    map = DiskMap();
    try {
        // Filled apart from `map`, so an early return leaves the caller with the empty map set
        // above and not with half of the entries.
        DiskMap built;
        built.packagingMode = build.packagingMode;
        built.entries.reserve(build.packagedFiles.size());
        for (const MediaPackagedFile& packaged : build.packagedFiles) {
            // The sign is tested first, because a negative position cast to size_t would become a
            // huge number.
            if (packaged.file < 0 || static_cast<std::size_t>(packaged.file) >= projectFiles.size()) return false;
            const MediaProjectFile& file = projectFiles[static_cast<std::size_t>(packaged.file)];
            if (!Plausible(packaged, file)) return false;
            DiskMapEntry entry;
            entry.diskIndex = packaged.diskIndex;
            entry.partCount = packaged.partCount;
            entry.dataOffset = packaged.dataOffset;
            entry.fileName = file.fileName;
            entry.auxiliary = file.auxiliary;
            entry.compressed = file.compressed;
            entry.unpackedSize = file.unpackedSize;
            entry.storedSize = file.storedSize;
            entry.fileTime = packaged.fileTime;
            entry.projectFile = packaged.file;
            built.entries.push_back(std::move(entry));
        }
        built.diskLabels = build.diskLabels;
        map = std::move(built);
        return true;
    } catch (const std::bad_alloc&) {
        map = DiskMap();
        return false;
    }
}

const DiskMapEntry* MapFileEntry(const DiskMap& map, std::int32_t projectFile) {
    // Entries keep the build's order, so when two name the same project file the first one is
    // found.
    for (const DiskMapEntry& entry : map.entries) {
        if (entry.projectFile == projectFile) return &entry;
    }
    ReportCheckFailure(__LINE__, __FILE__);
    return nullptr;
}

}  // namespace pellam::installer
