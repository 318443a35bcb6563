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

#include <string>
#include <vector>

#include "installer/media/disk_map.h"
#include "project_file.h"

namespace pellam::authoring {

// What the install script records of the distribution.
struct Distribution {
    installer::MediaBuild build;
    std::vector<installer::MediaProjectFile> projectFiles;
    std::vector<std::string> projectPaths;
    // Where the disks are: the output directory itself, or its disk directories.
    std::vector<std::string> diskDirectories;
};

// False with a reason in `error` (naming the file and the cause). The
// output directory must be empty or absent.
bool MakeDistribution(const Project& project, const std::string& outputDirectory, Distribution& distribution,
                      std::string& error);

}  // namespace pellam::authoring
