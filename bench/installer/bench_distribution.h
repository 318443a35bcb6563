#pragma once
// cvmain's side of the installer benchmarks: a distribution of a tree made
// by cvauthor (packages, compressed, no copy pacing) whose script copies
// the whole tree into one directory, and cvmain run on it as the bootstrap
// starts it, unattended.

#include <string>
#include <vector>

#include "bench/installer/bench_tree.h"

namespace pellam::bench {

struct Installation {
    std::string product;
    std::string destination;     // where the tree goes
    bool withUninstaller = false;  // automatic uninstall mode, cvmove.exe with it
};

// A file of the build tree (PELLAM_BUILD_DIR), by its path below it.
std::string BuildFile(const std::string& relative);

// The tree lies in `scratch`\tree: writes the project file beside it and
// runs cvauthor.exe, with the programs on the disks stripped of their
// debugging data as the product's disks carry them; the distribution's directory, or empty with `error` set.
std::string MakeDistribution(const std::string& scratch, const std::vector<TreeFile>& plan,
                             const Installation& installation, std::string& error);

struct CvmainRun {
    bool finished = false;
    int exitCode = -1;
    int result = -1;  // "r" of the control file
    double seconds = 0;
};

// What the bootstrap does, timed: a fresh installer directory below
// `scratch` with the installer's files from the first disk, "cvmain.ini"
// (with "unattended" and the log), cvmain.exe run there until it ends, the
// directory removed.
CvmainRun InstallWithCvmain(const std::string& distribution, const std::string& scratch, const std::string& log);
// Whether the run installed: it ended with 0 and result 0; if not, says so
// on stderr as `program` does, with the unattended log.
bool Installed(const CvmainRun& run, const std::string& log, const char* program);

}  // namespace pellam::bench
