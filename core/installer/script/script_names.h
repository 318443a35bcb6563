#pragma once
// The names an install script gives for files and destinations, checked
// before anything is installed: a file name is one plain name (no
// directory, no "..", no device such as "aux" or "com1", with or without an
// extension, no character Windows reserves), a name below a directory is a
// relative path of such names, and a destination's text may take its
// directory from variables but may not climb out of it. The same checks
// serve the installer when it loads a script and the authoring tool when it
// builds one. Each answers why a name is refused, or nothing.

#include <optional>
#include <string>
#include <string_view>

#include "core/installer/script/field_io.h"

namespace pellam::installer {

struct ScriptDocument;

// One file name without a directory.
std::optional<std::string> FileNameProblem(std::string_view name);
// A path below a directory: file names joined by "\" (or "/").
std::optional<std::string> RelativePathProblem(std::string_view path);
// A destination directory as the script gives it, "${i}\bin" or "C:\Tools":
// the parts the script writes itself hold no "..", no device name and no
// reserved character; what variables give is checked once expanded
// (DestinationLeavesBase).
std::optional<std::string> DestinationProblem(std::string_view text);
// A name below a destination (CopyFiles' destName): as DestinationProblem,
// and it must not begin with a drive or a separator.
std::optional<std::string> RelativeDestinationProblem(std::string_view text);
// The product's name: the key of the uninstall registration.
std::optional<std::string> ProductNameProblem(std::string_view name);

// The directory a destination's text builds on, to expand and compare with
// the expanded destination: its leading variable reference ("${i}" of
// "${i}\bin"), or the part before the name that holds its first reference
// ("C:\Apps\" of "C:\Apps\${name}"); nothing for a text without references.
std::optional<std::string> DestinationBase(std::string_view text);
// Whether an expanded destination, with "." and ".." taken as the system
// takes them, lies outside `base` (compared without case, either separator).
bool DestinationLeavesBase(std::string_view destination, std::string_view base);

// Every name the document gives: the product's, the project files', the
// destinations and names of CopyFiles (with the names a wildcard base
// gives), the uninstaller's directory.
// A refusal is a BadName fault with the field's path ("events[3].destDir").
ScriptFault CheckScriptNames(const ScriptDocument& document);

}  // namespace pellam::installer
