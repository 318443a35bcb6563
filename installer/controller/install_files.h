#pragma once
// The file changes the controller itself makes: directories, copies out of
// the distribution, moves, deletions and backups, each logged through the
// current writer once it is done and reported when it fails.

#include <functional>
#include <string>

#include "installer/media/disk_map.h"
#include "installer/oplog/oplog.h"
#include "installer/media/package_reader.h"
#include "media/unpack_library.h"

namespace pellam::installer {

class InstallFiles {
public:
    using Reporter = std::function<void(const std::string& message)>;

    InstallFiles(OpLogWriter& writer, Reporter report) : writer_(&writer), report_(std::move(report)) {}

    void setWriter(OpLogWriter& writer) { writer_ = &writer; }
    OpLogWriter& writer() { return *writer_; }

    // Creates the directory and any missing parents, each logged.
    bool createDirectory(const std::string& path);
    // Copies a file; a destination that did not exist is logged as created.
    bool copyFile(const std::string& from, const std::string& to);
    // Writes the data of a disk-map entry (unpacked unless `asStored`) to
    // `to`; on any failure the partial file is removed and nothing logged.
    // `packageBaseName` names the packages after the bootstrap ("SETUP").
    bool copyEntry(DiskSwitcher& disks, const std::string& packageBaseName, const DiskMap& map,
                   const DiskMapEntry& entry, UnpackLibrary& unpack, bool asStored, const std::string& to);
    bool moveFile(const std::string& from, const std::string& to);
    bool deleteFile(const std::string& path);
    // A copy beside the file with the extension "bak".
    bool backUpFile(const std::string& path);

private:
    bool fail(const char* format, const std::string& path);

    OpLogWriter* writer_;
    Reporter report_;
};

}  // namespace pellam::installer
