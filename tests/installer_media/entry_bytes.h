#pragma once
// The installed bytes of one disk-map entry, read as the installer reads
// them: through the package reader across the disks and, for a compressed
// entry, the unpacking library's entries.

#include <string>

#include "core/installer/media/disk_map.h"
#include "core/installer/media/package_reader.h"
#include "core/installer/media/unpacking_reader.h"
#include "tests/installer_media/unpack_entries.h"

namespace pellam::test {

// A distribution in one directory: there are no other disks.
class OneDirectory : public installer::DiskSwitcher {
public:
    explicit OneDirectory(std::string directory) : directory_(std::move(directory)) {}
    std::string diskDirectory() override { return directory_; }
    bool switchDisk(int diskIndex) override { return diskIndex == 0; }

private:
    std::string directory_;
};

inline std::string ReadEntryBytes(installer::DiskSwitcher& disks, const installer::DiskMap& map,
                                  const installer::DiskMapEntry& entry, const std::string& baseName, bool& ok) {
    installer::PackageReader package = installer::EntryPackageReader(disks, map, entry, baseName);
    ok = package.open();
    if (!ok) return std::string();
    installer::UnpackingReader unpacking(TestUnpackEntries(), package);
    installer::ByteSource* source = &package;
    if (entry.compressed) {
        ok = unpacking.open();
        source = &unpacking;
    }
    std::string out;
    unsigned char buffer[7000];
    for (int n; ok && (n = source->read(buffer, sizeof buffer)) != 0;) {
        if (n < 0) ok = false;
        else out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    ok = ok && package.status() == installer::PackageReader::kDelivered;
    return out;
}

}  // namespace pellam::test
