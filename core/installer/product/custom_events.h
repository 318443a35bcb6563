#pragma once
// The product's hook for custom events: what Pellam's script asks of the
// installer beyond the generic event kinds, chosen by the event's index in
// the event list. The interpreter calls it for the custom kinds when the
// current build's eventMode is non-zero.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/installer/interpreter/event_interpreter.h"
#include "core/installer/variables/script_variables.h"

namespace pellam::installer {

// The welcome page's text.
extern const char kProductWelcomeText[];
// Variable "i" longer than this is asked for again.
constexpr std::size_t kInstallDirectoryMaxLength = 52;

// The parts of the custom events that need the installer's windows and files.
class ProductActions {
public:
    virtual ~ProductActions() = default;
    // The message page with the welcome text; true for its first button.
    virtual bool showWelcomePage(const char* text) = 0;
    // Makes the file writable if it exists and writes the text into it
    // (created or truncated). Whether that works does not matter.
    virtual void writeAdminFile(const std::string& path, const char* text) = 0;
    // The installer's variant of the diagram font check, from that directory.
    virtual void installDiagramFont(const char* installDirectory) = 0;
};

// Sets the run result to 1, then: index 3 the welcome page (failing for its
// second button); 13 repeats event 12's action while "i" is longer than 52
// characters; 127 writes "admindir" into "<i>\data\admin"; 128 installs
// the diagram font from "i"; any other index succeeds doing nothing.
bool RunProductCustomEvent(std::size_t index, std::int32_t& runResult, ProductVariables& variables,
                           EventInterpreter& interpreter, ProductActions& actions);

}  // namespace pellam::installer
