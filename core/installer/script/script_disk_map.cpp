#include "core/installer/script/script_disk_map.h"

namespace pellam::installer {

bool BuildScriptDiskMap(const ScriptDocument& document, DiskMap& map) {
    // Cleared first, so the early return below cannot leave a previous map behind.
    map = DiskMap();
    const Build* build = document.buildSet.current();
    if (build == nullptr) return false;
    std::vector<MediaProjectFile> files;
    // Every project file is copied in document order, even one this build doesn't package, because
    // entry.file is an index into this list; skipping one would shift later references.
    for (const ProjectFile& file : document.buildSet.projectFiles) {
        MediaProjectFile media;
        media.auxiliary = file.auxiliary != 0;
        media.compressed = file.compressed != 0;
        media.unpackedSize = file.unpackedSize;
        media.storedSize = file.storedSize;
        media.fileName = file.fileName;
        files.push_back(std::move(media));
    }
    MediaBuild media;
    media.packagingMode = build->packagingMode;
    for (const PackagedFileEntry& entry : build->packagedFiles) {
        MediaPackagedFile packaged;
        packaged.diskIndex = entry.diskIndex;
        packaged.partCount = entry.partCount;
        packaged.file = entry.file;
        packaged.dataOffset = entry.dataOffset;
        packaged.fileTime = entry.fileTime;
        media.packagedFiles.push_back(packaged);
    }
    for (const BuildDisk& disk : build->disks) media.diskLabels.push_back(disk.diskLabel);
    return BuildDiskMap(media, files, map);
}

}  // namespace pellam::installer
