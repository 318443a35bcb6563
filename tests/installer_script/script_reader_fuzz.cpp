// The install script reader on arbitrary bytes: it must refuse cleanly, or
// load a document that the writer writes and the reader loads back to the
// same document, whose settings the settings reader alone reads too; the
// interpreter must then run its events against a recording controller
// without fault. The name check judges what it gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/installer/check/check.h"
#include "core/installer/interpreter/event_interpreter.h"
#include "core/installer/script/script_names.h"
#include "core/installer/script/script_reader.h"
#include "core/installer/script/script_writer.h"
#include "tests/installer_script/recording_services.h"

using namespace pellam::installer;

namespace {

const EventFactoryRegistry& Factories() {
    static const EventFactoryRegistry factories = [] {
        EventFactoryRegistry registry;
        registry.addStandardKinds();
        return registry;
    }();
    return factories;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetCheckReporter([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ScriptDocument document;
    MemoryInputStream in(data, size);
    const ScriptFault fault = ReadScript(in, Factories(), document);
    (void)fault.describe();
    (void)PrintScript(document);  // what a failed read left must print too
    // The settings alone read as the whole document has them.
    ScriptSettings settings;
    MemoryInputStream start(data, size);
    const bool settingsRead = ReadScriptSettings(start, settings).ok();
    if (!fault.ok()) return 0;
    if (!settingsRead || settings.productName != document.settings.productName ||
        settings.copyPacingMillis != document.settings.copyPacingMillis ||
        settings.logValueB != document.settings.logValueB)
        std::abort();
    // The names it gives are judged without fault either way.
    (void)CheckScriptNames(document).describe();

    MemoryOutputStream out;
    if (!WriteScript(out, document).ok()) std::abort();
    ScriptDocument again;
    MemoryInputStream back(out.bytes());
    if (!ReadScript(back, Factories(), again).ok()) std::abort();
    if (PrintScript(again) != PrintScript(document)) std::abort();

    ProductVariables variables;
    testing::RecordingHost host;
    ExpressionServices expressions(variables, host);
    testing::RecordingServices services;
    EventInterpreter interpreter(document, expressions, services);
    (void)interpreter.runEvents();
    return 0;
}
