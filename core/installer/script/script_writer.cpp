#include "core/installer/script/script_writer.h"

namespace pellam::installer {

ScriptFault WriteScript(OutputStream& out, const ScriptDocument& document) {
    ScriptFieldWriter writer(out);
    // Checked before the first byte goes out, so a refused version leaves the stream untouched.
    if (document.version < kScriptOldestVersion || document.version > kScriptNewestVersion) {
        writer.fail(ScriptError::CannotStore, "version",
                    "the version is " + std::to_string(document.version) + ", not 300, 301 or 302");
        return writer.fault();
    }
    const std::uint8_t mark = document.narrow ? kScriptNarrowMark : kScriptWideMark;
    if (!writer.byte("width", mark)) return writer.fault();
    writer.setNarrow(document.narrow);
    writer.setVersion(document.version);
    if (writer.integer("version", document.version)) ScriptDocument::Fields(writer, document);
    return writer.fault();
}

ScriptFault SaveScriptFile(const std::string& path, const ScriptDocument& document) {
    MemoryOutputStream bytes;
    ScriptFault fault = WriteScript(bytes, document);
    if (!fault.ok()) return fault;
    OwnedFile file(path, "wb");
    const bool written = file && (bytes.bytes().empty() ||
                                  std::fwrite(bytes.bytes().data(), 1, bytes.bytes().size(), file.get()) ==
                                      bytes.bytes().size());
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here after
    // fwrite has succeeded.
    if (!written || !file.close()) {
        fault.error = ScriptError::Unreadable;
        fault.reason = "the file cannot be written";
    }
    return fault;
}

std::vector<std::string> PrintScript(const ScriptDocument& document) {
    ScriptFieldPrinter printer(document.narrow, document.version);
    ScriptDocument::Fields(printer, document);
    std::vector<std::string> lines = printer.lines();
    // A narrow document of version 300 starts with "script width=16 version=300".
    lines.insert(lines.begin(), std::string("script width=") + (document.narrow ? "16" : "32") +
                                    " version=" + std::to_string(document.version));
    return lines;
}

}  // namespace pellam::installer
