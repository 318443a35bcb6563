#pragma once
// The install script a project describes: its events, install screen, user
// dialogs, languages and components from the project file, its project
// files and build from what the packaging wrote to the disks. Encoded by
// the install script's one writer; a field it refuses, or an event that
// would not run (script_dry_run.h), is reported with the project file's line.

#include <cstdint>
#include <string>
#include <vector>

#include "companions/authoring/packager.h"
#include "companions/authoring/project_file.h"
#include "core/installer/script/script_document.h"

namespace pellam::authoring {

// The document, or false with "<file>:<line>: <reason>" in `error`.
bool BuildScript(const Project& project, const Distribution& distribution, installer::ScriptDocument& document,
                 std::string& error);

// The bytes of "install.inf", or false with the reason as above.
bool EncodeScript(const Project& project, const Distribution& distribution, std::vector<std::uint8_t>& bytes,
                  std::string& error);

// Checks the script's sections before anything is packaged: the files are
// counted, their sizes and places not yet known.
bool CheckScript(const Project& project, std::string& error);

// The whole distribution: the script checked, the disks written, then
// "install.inf" beside the first package.
bool MakeInstallation(const Project& project, const std::string& outputDirectory, Distribution& distribution,
                      std::string& error);

}  // namespace pellam::authoring
