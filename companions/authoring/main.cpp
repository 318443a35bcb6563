// cvauthor: makes an installation's distribution from a project file.
//   cvauthor <project file> <output directory>
// Prints where every file went; a bad project file is refused with its name,
// line and reason, and the exit status is 1.
#include <cstdio>
#include <string>

#include "companions/authoring/code_pages.h"
#include "companions/authoring/packager.h"
#include "companions/authoring/project_file.h"
#include "companions/authoring/script_builder.h"

namespace {

// A name of the script as the project file wrote it: back in UTF-8 when the
// project was (Windows shows the code page's own).
std::string AsWritten(const pellam::authoring::Project& project, const std::string& name) {
#ifndef _WIN32
    std::string text;
    if (project.settings.utf8 && pellam::authoring::CodePageToUtf8(name, project.settings.codePage, text)) return text;
#endif
    (void)project;
    return name;
}

void PrintLayout(const pellam::authoring::Project& project, const pellam::authoring::Distribution& distribution) {
    const auto& build = distribution.build;
    for (std::size_t disk = 0; disk < distribution.diskDirectories.size(); ++disk) {
        std::printf("disk %zu \"%s\": %s\n", disk + 1, AsWritten(project, build.diskLabels[disk]).c_str(),
                    distribution.diskDirectories[disk].c_str());
    }
    for (const auto& entry : build.packagedFiles) {
        const auto& file = distribution.projectFiles[static_cast<std::size_t>(entry.file)];
        std::printf("%s: disk %d, offset %d, %d part%s, %d bytes stored, %d bytes%s%s\n",
                    AsWritten(project, file.fileName).c_str(),
                    entry.diskIndex + 1, entry.dataOffset, entry.partCount, entry.partCount == 1 ? "" : "s",
                    file.storedSize, file.unpackedSize, file.compressed ? ", compressed" : "",
                    file.auxiliary ? ", auxiliary" : "");
    }
    if (!distribution.scriptPath.empty()) std::printf("install script: %s\n", distribution.scriptPath.c_str());
    if (!distribution.checksumPath.empty()) std::printf("checksums: %s\n", distribution.checksumPath.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const char usage[] = "usage: cvauthor <project file> <output directory>\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    pellam::authoring::Project project;
    pellam::authoring::ProjectError projectError;
    if (!pellam::authoring::ReadProjectFile(argv[1], project, projectError)) {
        std::fprintf(stderr, "cvauthor: %s\n", projectError.text.c_str());
        return 1;
    }
    pellam::authoring::Distribution distribution;
    std::string error;
    if (!pellam::authoring::MakeInstallation(project, argv[2], distribution, error)) {
        std::fprintf(stderr, "cvauthor: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& warning : distribution.warnings) {
        std::fprintf(stderr, "cvauthor: warning: %s\n", warning.c_str());
    }
    for (const std::string& missing : distribution.leftOut) {
        std::fprintf(stderr, "cvauthor: note: %s is not there; the first disk goes without it\n", missing.c_str());
    }
    PrintLayout(project, distribution);
    return 0;
}
