#pragma once
// The file events of the install script: CopyFiles (one plain file, or the
// event's packaged files), MoveFile, DeleteFile, BackUpFile and
// CreateDirectory. Paths arrive expanded.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/installer/interpreter/event_services.h"
#include "core/installer/media/disk_map.h"
#include "core/installer/media/file_checksums.h"
#include "core/installer/media/package_reader.h"
#include "core/installer/script/script_document.h"
#include "installer/media/unpack_library.h"
#include "installer/operations/install_operations.h"

namespace pellam::installer {

class ProgressWindow;

// What a CopyFiles event needs of the running installation.
struct CopyFilesContext {
    // The packaged files: the disk map of the current build, the disks, the
    // packages' base name and the script's project files.
    const DiskMap* diskMap = nullptr;
    DiskSwitcher* disks = nullptr;
    std::string packageBaseName;
    const std::vector<ProjectFile>* projectFiles = nullptr;
    // The distribution's checksums of the disk map's entries (nullptr: it has none).
    const FileChecksums* checksums = nullptr;
    // The progress window (drawn in when shown) and the install screen's
    // cancel request, which packaged copies obey.
    ProgressWindow* progress = nullptr;
    const int* cancelRequested = nullptr;
    // The product version (logValueA, logValueB).
    std::uint32_t productHigh = 0;
    std::uint32_t productLow = 0;
    std::string unpackLibrary = kUnpackLibraryName;
    // The run's unpacking library, loaded from `unpackLibrary` by the first
    // copy that needs it and held for the rest of the run; nullptr: the
    // event loads one for its own copies.
    UnpackLibrary* heldLibrary = nullptr;
    // The controller's retry loop after a failed file: true to try it again.
    std::function<bool()> retryAfterFailure;
    // Called after each file that succeeded (copied or left by its rule)
    // with the tick count at which its copy began: the controller's pacing.
    std::function<void(std::uint32_t startedTicks)> afterFile;
    // Set when a copied file waits for the next restart.
    bool rebootReplacePending = false;
};

bool RunCopyFilesEvent(InstallOperations& operations, const CopyFilesRequest& request, CopyFilesContext& context);
bool RunMoveFileEvent(InstallOperations& operations, const std::string& from, const std::string& to);
bool RunDeleteFileEvent(InstallOperations& operations, const std::string& path);
bool RunBackUpFileEvent(InstallOperations& operations, const std::string& path);
bool RunCreateDirectoryEvent(InstallOperations& operations, const std::string& path);

}  // namespace pellam::installer
