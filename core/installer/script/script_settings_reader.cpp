// The script read only as far as its settings, straight from the stream:
// in a file of its own and without the field reader, so that a program that
// needs no more (the bootstrap wants the product's name) links no event kinds.
#include "core/installer/script/script_reader.h"

namespace pellam::installer {

namespace {

// The settings' field list (ScriptSettings::Fields) read from the stream.
struct SettingsStream {
    InputStream& in;
    bool integer(const char*, std::int32_t& value) { return in.readInt(value); }
    bool int32(const char*, std::int32_t& value) { return in.readInt32(value); }
    bool text(const char*, std::string& value) { return in.readString(value); }
};

ScriptFault Fault(ScriptError error, const char* where, const std::string& reason) {
    ScriptFault fault;
    fault.error = error;
    fault.where = where;
    fault.reason = reason;
    return fault;
}

}  // namespace

ScriptFault ReadScriptSettings(InputStream& in, ScriptSettings& settings) {
    settings = ScriptSettings();
    std::uint8_t mark = 0;
    if (!in.readByteValue(mark)) return Fault(ScriptError::EndOfData, "width", "the data ends here");
    if (mark != kScriptNarrowMark && mark != kScriptWideMark)
        return Fault(ScriptError::BadWidth, "width", "not a script's first byte");
    in.setNarrow(mark == kScriptNarrowMark);
    std::int32_t version = 0, marker = 0, stamp = 0;
    if (!in.readInt(version)) return Fault(ScriptError::EndOfData, "version", "the data ends here");
    if (version < kScriptOldestVersion || version > kScriptNewestVersion)
        return Fault(ScriptError::BadVersion, "version", "not a version of 300 to 302");
    in.setFormatVersion(version);
    // The document's marker and its stamp of five values come first.
    bool read = in.readInt(marker);
    for (int i = 0; read && i < 5; ++i) read = in.readInt32(stamp);
    SettingsStream fields{in};
    if (!read || !ScriptSettings::Fields(fields, settings)) {
        settings = ScriptSettings();
        return Fault(ScriptError::EndOfData, "settings", "the data ends here");
    }
    return ScriptFault();
}

ScriptFault LoadScriptSettings(const std::string& path, ScriptSettings& settings) {
    settings = ScriptSettings();
    OwnedFile file(path, "rb");
    if (!file) return Fault(ScriptError::Unreadable, "", "the file cannot be opened");
    FileInputStream in(file.get());
    ScriptFault fault = ReadScriptSettings(in, settings);
    if (!fault.ok() && in.failed()) fault = Fault(ScriptError::Unreadable, "", "the file cannot be read");
    return fault;
}

}  // namespace pellam::installer
