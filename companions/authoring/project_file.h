#pragma once
// The authoring tool's project file: the settings of the distribution, the
// disk labels and the files with their flags (README.md describes the
// format). A bad file is refused with its name, the line and the reason.

#include <cstdint>
#include <string>
#include <vector>

namespace pellam::authoring {

struct ProjectSettings {
    std::string product;
    // true: the files go into packages after the bootstrap's bytes;
    // false: every file lies on the disks as a file of its own.
    bool packages = true;
    // The bootstrap program (a path relative to the project file).
    std::string bootstrap;
    // Bytes per disk; 0: one directory, no disks.
    std::int64_t diskSize = 0;
    // Bytes of the first disk kept for what lies beside the packages.
    std::int64_t firstDiskReserve = 0;
    bool compress = false;
    int level = 6;
};

struct ProjectEntry {
    std::string source;        // as written, relative to the project file
    std::string fileName;      // the installed name
    std::string projectPath;   // the path the install script keeps (backslashes)
    bool compressed = false;
    bool auxiliary = false;
    int line = 0;
};

struct Project {
    std::string path;          // of the project file
    std::string directory;     // the project file's directory: sources are relative to it
    ProjectSettings settings;
    std::vector<std::string> diskLabels;
    // Files copied as they are onto the first disk beside the packages (the
    // installer and its companions), with the lines that name them.
    std::vector<std::string> firstDiskCopies;
    std::vector<int> firstDiskCopyLines;
    std::vector<ProjectEntry> files;
};

// "<file>:<line>: <reason>", or "<file>: <reason>" for the file as a whole.
struct ProjectError {
    std::string text;
};

bool ReadProjectText(const std::string& path, const std::string& text, Project& project, ProjectError& error);
bool ReadProjectFile(const std::string& path, Project& project, ProjectError& error);

}  // namespace pellam::authoring
