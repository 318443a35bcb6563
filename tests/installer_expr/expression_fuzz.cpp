// Feeds arbitrary texts to the expression parser and evaluator and to the
// text expansion, into a small buffer and into a 256-byte variable.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/installer/expressions/expression_services.h"
#include "core/installer/expressions/variable_events.h"
#include "core/installer/variables/script_variables.h"

namespace {

using namespace pellam::installer;

class QuietHost : public ExpressionHost {
public:
    const char* sourceDirectory() override { return "D:\\dist"; }
    void reportError(const char* message) override {
        // A trap ends the process at once, so libFuzzer records the input that produced an
        // over-long report.
        if (std::strlen(message) > kReportMaxLength) {
            __builtin_trap();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The copy adds a terminating NUL that the raw input lacks; an embedded zero byte ends the
    // text early for C-string readers.
    const std::string text(reinterpret_cast<const char*>(data), size);
    ProductVariables variables;
    std::strcpy(variables.findStringVariable("i"), "C:\\Pellam");
    // Fills 255 bytes and leaves the last as the NUL, so $g expands to the longest value a
    // variable holds. With the integers set below, "minspace / found" is the quotient that
    // overflows 32 bits.
    std::memset(variables.findStringVariable("g"), 'g', kStringVariableSize - 1);
    *variables.findIntVariable("found") = -1;
    *variables.findIntVariable("minspace") = INT32_MIN;
    QuietHost host;
    ExpressionServices services(variables, host);

    std::int32_t value = 0;
    services.evaluate(text.c_str(), value);

    char small[17];
    // Guard byte just past the 16 bytes handed to expand; a change means a write beyond the given
    // size.
    small[16] = 'Z';
    if (services.expand(text.c_str(), small, 16) && std::strlen(small) > 15) {
        __builtin_trap();
    }
    if (small[16] != 'Z') {
        __builtin_trap();
    }
    SetStringEvent(services, "t", text.c_str());
    if (std::strlen(variables.findStringVariable("t")) >= kStringVariableSize) {
        __builtin_trap();
    }
    StringToIntegerEvent(services, "admin", text.c_str());
    SplitPathEvent(services, text.c_str(), "progdir", "value");
    // found is still -1 here, so the index is 1, the second word.
    GetArgumentEvent(services, text.c_str(), "w", "found + 2");
    return 0;
}
