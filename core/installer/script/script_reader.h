#pragma once
// Reading an install script. The reader refuses a file whose first byte is
// not 0x10 or 0x20, whose version is not 300 to 302, that ends inside a
// field, holds an unknown event kind, a value outside its range, a
// reference to an item that does not exist, a path over 259 characters or
// a negative count. It never reads past the data and never allocates from
// a count it has not seen the items for: lists grow as their items arrive.

#include <string>

#include "core/installer/script/script_document.h"

namespace pellam::installer {

// Reads the whole document (width byte, version, fields). The document is
// emptied first; on failure it holds what was read before the fault.
ScriptFault ReadScript(InputStream& in, const EventFactoryRegistry& factories, ScriptDocument& document);
ScriptFault LoadScriptFile(const std::string& path, const EventFactoryRegistry& factories, ScriptDocument& document);
// Reads the script only as far as its settings (the product's name, say),
// with no event kinds: what a program needs that does not run the script.
// The settings are those ReadScript gives (empty on a failure).
ScriptFault ReadScriptSettings(InputStream& in, ScriptSettings& settings);
ScriptFault LoadScriptSettings(const std::string& path, ScriptSettings& settings);

// The script as the installer finds it: "install.inf", else "setup.inf", in
// the installer's directory, with the factories filled while it is loaded.
class InstallScript {
public:
    using Reporter = void (*)(void* context, const char* message);

    // Reports "install.inf or setup.inf not found" or "Unable to load %s"
    // (with the path) and answers false when the script cannot be had.
    bool load(const std::string& directory, Reporter report, void* context);
    // Destroys the document and empties the factories.
    void unload();

    const ScriptDocument& document() const { return document_; }
    const std::string& path() const { return path_; }
    const ScriptFault& fault() const { return fault_; }

private:
    EventFactoryRegistry factories_;
    ScriptDocument document_;
    std::string path_;
    ScriptFault fault_;
};

}  // namespace pellam::installer
