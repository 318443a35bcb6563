// The authoring tool's project file reader on arbitrary text: a refusal
// names the file and a line the text has (or the file as a whole), and
// every setting it read was on such a line; reading the same text twice
// answers the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "project_file.h"

using namespace pellam::authoring;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (char c : text) lines += c == '\n';
    const std::string name = "fuzz.cvp";
    Project project;
    ProjectError error;
    const bool read = ReadProjectText(name, text, project, error);
    Project again;
    ProjectError againError;
    Require(ReadProjectText(name, text, again, againError) == read);
    Require(againError.text == error.text);
    if (!read) {
        Require(error.text.rfind(name + ":", 0) == 0);
        const char* after = error.text.c_str() + name.size() + 1;
        if (*after >= '0' && *after <= '9') {
            const long line = std::strtol(after, nullptr, 10);
            Require(line >= 1 && line <= lines);
        }
        return 0;
    }
    for (const auto& [setting, line] : project.settingLines) Require(line >= 1 && line <= lines);
    for (const auto& event : project.script.events) Require(event.line >= 1 && event.line <= lines);
    return 0;
}
