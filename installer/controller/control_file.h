#pragma once
// "cvmain.ini", the file through which the bootstrap hands an installation
// to the installer and receives its result: section "x" with "p" (where the
// bootstrap was started), "sz", "cmdl" (its arguments) and, written back,
// "r" (the result code).
//
// An unattended installation is asked for with keys of the installer's own
// in the same section, read only when present: "unattended" = 1, "answers"
// (the answers file's path, optional) and "log" (the unattended log's path;
// without it "cvunatt.log" beside "cvmain.ini").

#include <string>

namespace pellam::installer {

constexpr const char* kControlFileName = "cvmain.ini";

struct ControlFile {
    std::string sourcePath;    // "p", at most 259 characters
    std::string argumentText;  // "cmdl", at most 511 characters
    int sizeValue = 0;         // "sz"
    bool unattended = false;   // "unattended"
    std::string answersPath;   // "answers"
    std::string logPath;       // "log"
};

// The control file's path in the directory of the running program.
std::string ControlFilePath();

ControlFile ReadControlFile(const std::string& path);
bool WriteInstallResult(const std::string& path, int result);

}  // namespace pellam::installer
