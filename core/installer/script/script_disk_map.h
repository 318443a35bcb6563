#pragma once
// The disk map of a script's current build (buildDiskMap): the document's
// project files and packaged-file entries as the media's records.

#include "core/installer/media/disk_map.h"
#include "core/installer/script/script_document.h"

namespace pellam::installer {

// False (and an empty map) when the document has no current build or the
// build's entries do not make a map (BuildDiskMap).
bool BuildScriptDiskMap(const ScriptDocument& document, DiskMap& map);

}  // namespace pellam::installer
