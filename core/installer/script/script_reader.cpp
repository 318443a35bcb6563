#include "core/installer/script/script_reader.h"

#include <cstdio>

#include "core/installer/oplog/oplog.h"  // OpLogPath: the installer's one way to join a directory and a name
#include "core/installer/script/script_names.h"

namespace pellam::installer {

namespace {

// A file that is there but cannot be opened for reading counts as absent, so load then moves on to
// setup.inf.
bool FileExists(const std::string& path) {
    OwnedFile file(path, "rb");
    return static_cast<bool>(file);
}

}  // namespace

ScriptFault ReadScript(InputStream& in, const EventFactoryRegistry& factories, ScriptDocument& document) {
    document = ScriptDocument();
    ScriptFieldReader reader(in, factories);
    std::uint8_t mark;
    if (!reader.byte("width", mark)) return reader.fault();
    if (mark != kScriptNarrowMark && mark != kScriptWideMark) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "the first byte is 0x%02X, not 0x10 or 0x20", mark);
        reader.fail(ScriptError::BadWidth, "width", reason);
        return reader.fault();
    }
    reader.setNarrow(mark == kScriptNarrowMark);
    std::int32_t version;
    if (!reader.integer("version", version)) return reader.fault();
    if (version < kScriptOldestVersion || version > kScriptNewestVersion) {
        reader.fail(ScriptError::BadVersion, "version",
                    "the version is " + std::to_string(version) + ", not 300, 301 or 302");
        return reader.fault();
    }
    reader.setVersion(version);
    document.narrow = reader.narrow();
    document.version = version;
    ScriptDocument::Fields(reader, document);
    return reader.fault();
}

ScriptFault LoadScriptFile(const std::string& path, const EventFactoryRegistry& factories, ScriptDocument& document) {
    OwnedFile file(path, "rb");
    if (!file) {
        // ReadScript, which empties the document, is never reached on this path, so it is done
        // here.
        document = ScriptDocument();
        ScriptFault fault;
        fault.error = ScriptError::Unreadable;
        fault.reason = "the file cannot be opened";
        return fault;
    }
    FileInputStream in(file.get());
    ScriptFault fault = ReadScript(in, factories, document);
    // To the field reader a failed read looks like data that ends early. The stream knows the
    // difference, so its answer replaces the error and the reason.
    if (!fault.ok() && in.failed()) {
        fault.error = ScriptError::Unreadable;
        fault.reason = "the file cannot be read";
    }
    return fault;
}

bool InstallScript::load(const std::string& directory, Reporter report, void* context) {
    unload();
    factories_.addStandardKinds();
    path_ = OpLogPath(directory, "install.inf");
    if (!FileExists(path_)) {
        path_ = OpLogPath(directory, "setup.inf");
        if (!FileExists(path_)) {
            report(context, "install.inf or setup.inf not found");
            return false;
        }
    }
    fault_ = LoadScriptFile(path_, factories_, document_);
    if (fault_.ok()) fault_ = CheckScriptNames(document_);
    if (!fault_.ok()) {
        document_ = ScriptDocument();
        std::string message = "Unable to load " + path_;
        // A name the installer will not use: the author needs to know which.
        if (fault_.error == ScriptError::BadName) message += "\n" + fault_.where + ": " + fault_.reason;
        report(context, message.c_str());
        return false;
    }
    return true;
}

// path_ and fault_ keep their last values.
void InstallScript::unload() {
    document_ = ScriptDocument();
    factories_.clear();
}

}  // namespace pellam::installer
