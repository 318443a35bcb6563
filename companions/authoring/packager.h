#pragma once
// Writes a project's distribution: one directory, or the disk directories
// "disk001", "disk002", ... each holding at most the disk size. With
// packages, disk n's package ("<base>.exe" for the first disk, where the
// data follows the bootstrap program's own bytes, "<base>.%03d" after)
// takes the files' data one after the other, and an entry that reaches the
// end of a disk goes on at the first byte of the next disk's package. With
// files, every file is a file of its own (a compressed one under its name
// ending in "_"), and its further parts are "<name>.001", "<name>.002", ...
// on the following disks.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "companions/authoring/project_file.h"
#include "core/installer/media/disk_map.h"
#include "core/installer/media/file_checksums.h"

namespace pellam::authoring {

// The install script on the first disk, beside the packages.
constexpr const char* kScriptFileName = "install.inf";

// What the install script records of the distribution.
struct Distribution {
    installer::MediaBuild build;
    std::vector<installer::MediaProjectFile> projectFiles;
    std::vector<std::string> projectPaths;
    // Where the disks are: the output directory itself, or its disk directories.
    std::vector<std::string> diskDirectories;
    // Optional first-disk copies that were not there.
    std::vector<std::string> leftOut;
    // What the project asks for that the distribution does not use ("<file>:<line>: ...").
    std::vector<std::string> warnings;
    // The install script written beside the first package (empty: none).
    std::string scriptPath;
    // The CRC-32 of every file, installed and stored, one per packaged
    // file in its order, written as "install.crc" beside the script (when
    // there is one).
    installer::FileChecksums checksums;
    std::string checksumPath;
};

// The install script's bytes for what lies on the disks, or false with a reason.
using ScriptEncoder =
    std::function<bool(const Distribution& distribution, std::vector<std::uint8_t>& bytes, std::string& error)>;

// False with a reason in `error` (naming the file and the cause). The
// output directory must be empty or absent.
// With a script encoder, "install.inf" goes onto the first disk once the
// data is written; it counts against the first disk's size, and so does
// the checksum file "install.crc" written beside it.
bool MakeDistribution(const Project& project, const std::string& outputDirectory, Distribution& distribution,
                      std::string& error, const ScriptEncoder& script = nullptr);

}  // namespace pellam::authoring
