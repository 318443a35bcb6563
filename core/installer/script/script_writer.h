#pragma once
// Writing an install script: the one writer, used by the authoring tool.
// It refuses what the reader would not load back as written: a version
// other than 300 to 302, a value a 16-bit script cannot hold, a field the
// document's version or width has no place for (components in version
// 300, a registry root other than 1 in a 16-bit SetRegistryValue), a
// reference to an item that does not exist, a value outside its range.

#include <string>
#include <vector>

#include "core/installer/script/script_document.h"

namespace pellam::installer {

ScriptFault WriteScript(OutputStream& out, const ScriptDocument& document);
// Nothing is written to the file unless the whole document encodes.
ScriptFault SaveScriptFile(const std::string& path, const ScriptDocument& document);

// The document as readable lines: a header line, then one line per record
// and list item (every event on a line of its own) with its fields.
std::vector<std::string> PrintScript(const ScriptDocument& document);

}  // namespace pellam::installer
