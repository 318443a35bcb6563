#pragma once
// The installer's files on the first disk, beside the bootstrap: cvmain.exe
// and what it loads or starts from its own directory.

#include <string>

namespace pellam::bootstrap {

constexpr const char* kInstallerProgram = "cvmain.exe";

// Copies every file of `from` that the installer runs with into `to`:
// "cvmain.exe", "cvmain.ico", "cvmove.exe", "cv*.dll" (the language modules
// and "cvunpack.dll"), "cv*.hlp", "install.inf" and "setup.inf". False (and
// the reason) when one of them cannot be copied.
bool CopyInstallerFiles(const std::string& from, const std::string& to, std::string& problem);

}  // namespace pellam::bootstrap
