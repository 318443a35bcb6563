#pragma once
// The distribution's files the controller copies out itself, before the
// events run and while it installs the uninstaller: the auxiliary files and
// the uninstaller's referenced files, written whole and logged once done
// (the events' copies go through the copy engine with its rules).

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

    // Writes the data of a disk-map entry (unpacked unless `asStored`) to
    // `to`; on any failure the partial file is removed and nothing logged.
    // `packageBaseName` names the packages after the bootstrap ("SETUP").
    bool copyEntry(DiskSwitcher& disks, const std::string& packageBaseName, const DiskMap& map,
                   const DiskMapEntry& entry, UnpackLibrary& unpack, bool asStored, const std::string& to);

private:
    bool fail(const char* format, const std::string& path);

    OpLogWriter* writer_;
    Reporter report_;
};

}  // namespace pellam::installer
