#pragma once
// The authoring tool's project file: the settings of the distribution, the
// disk labels, the files with their flags, and the install script's events,
// screen, user dialogs, languages and components (README.md describes the
// format). A bad file is refused with its name, the line and the reason.

#include <cstdint>
#include <map>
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
    // The Windows ANSI code page of the names and texts the install script
    // holds. A project file in UTF-8 is written in it; one that is not UTF-8
    // is taken as it is.
    int codePage = 1252;
    bool utf8 = false;  // the project file is UTF-8 (ASCII is)
};

// One "name = value" line of the install script's sections, with the
// field's path in the record it fills ("titles[0].x" in [screen]).
struct ScriptFieldLine {
    std::string path;
    std::string name;     // as written
    std::string value;    // unquoted, in the distribution's code page
    std::string written;  // unquoted, as the project file has it
    int line = 0;
};

// An event of [events]: its kind by name and its fields.
struct EventBlock {
    std::string kind;
    std::int32_t code = 0;
    int line = 0;
    std::vector<ScriptFieldLine> fields;
};

struct LanguageOffer {
    int index = 0;  // in the installer's language table
    int line = 0;
};

// What the project says of the install script beyond the packaging.
struct ScriptSections {
    int version = 302;
    bool narrow = false;  // 16-bit adaptive ints
    std::int32_t copyPacingMillis = 0;
    std::int32_t groupsFlag = 0;
    bool use3DControls = false;
    std::int32_t eventMode = 0;
    std::int32_t uninstallMode = 0;
    // Run the events once over Pellam's variables before writing.
    bool dryRun = true;

    std::vector<EventBlock> events;
    std::vector<ScriptFieldLine> screen;  // paths below the install screen
    std::size_t titleCount = 0;
    std::vector<ScriptFieldLine> dialogs;  // paths below the user-dialog list
    std::vector<std::size_t> controlCounts;  // per dialog
    std::vector<ScriptFieldLine> components;  // paths "components[i]. ..."
    std::size_t componentCount = 0;
    std::vector<LanguageOffer> offers;
    LanguageOffer defaultLanguage{-1, 0};
    int languagesLine = 0;  // of the [languages] section, 0 when there is none
};

struct FirstDiskCopy {
    std::string source;     // as written, relative to the project file
    bool optional = false;  // left out, with a note, while it does not exist
    int line = 0;
};

struct ProjectEntry {
    std::string source;        // as written, relative to the project file
    std::string fileName;      // the installed name, in the distribution's code page
    std::string diskName;      // the name of its file on a disk, as this system's file names spell it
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
    std::vector<int> diskLabelLines;  // the line of each label
    // Files copied as they are onto the first disk beside the packages (the
    // installer and its companions).
    std::vector<FirstDiskCopy> firstDiskCopies;
    std::vector<ProjectEntry> files;
    ScriptSections script;
    // The line of every setting that was given.
    std::map<std::string, int> settingLines;
};

// "<file>:<line>: <reason>", or "<file>: <reason>" for the file as a whole.
struct ProjectError {
    std::string text;
};

bool ReadProjectText(const std::string& path, const std::string& text, Project& project, ProjectError& error);
bool ReadProjectFile(const std::string& path, Project& project, ProjectError& error);

}  // namespace pellam::authoring
