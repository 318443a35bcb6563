// The authoring tool's project file on arbitrary bytes: it must be read or
// refused with a reason, and a project it reads must build its install
// script (names checked, events run once) or be refused with a reason,
// without fault. Seeds: the example project and Pellam's own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "companions/authoring/project_file.h"
#include "companions/authoring/script_builder.h"
#include "core/installer/check/check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pellam::installer::SetCheckReporter([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    pellam::authoring::Project project;
    pellam::authoring::ProjectError error;
    if (!pellam::authoring::ReadProjectText("p.cvp", text, project, error)) {
        if (error.text.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    std::string why;
    if (!pellam::authoring::CheckScript(project, why) && why.empty()) std::abort();
    return 0;
}
