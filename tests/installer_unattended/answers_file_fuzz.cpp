// The answers file's reader on arbitrary text: it never fails as a whole,
// every refused line is reported with its own number, what it answers is
// within the format's bounds, and reading the same text twice answers the
// same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/installer/unattended/answers_file.h"

using namespace pellam::installer;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

std::size_t LineCount(std::string_view text) {
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> errors;
    const AnswersFile answers = AnswersFile::Parse(text, errors);
    const std::size_t lines = LineCount(text);
    for (const std::string& error : errors) {
        Require(error.rfind("line ", 0) == 0);
        const std::size_t number = std::strtoul(error.c_str() + 5, nullptr, 10);
        Require(number >= 1 && number <= lines);
    }
    std::vector<std::string> again;
    const AnswersFile second = AnswersFile::Parse(text, again);
    Require(again == errors);
    // Lookups by the names the text may hold, and by none.
    for (const char* name : {"", "i", "group", "progdir", "event 0", "Options", "x"}) {
        const auto value = answers.value(name);
        Require(!value || value->size() <= 255);
        Require(value == second.value(name));
        Require(answers.yesNo(0, name) == second.yesNo(0, name));
        Require(answers.dialogResult(name) == second.dialogResult(name));
    }
    for (UninstallQuestion question : {UninstallQuestion::NonEmptyDirectory, UninstallQuestion::IniSection,
                                       UninstallQuestion::ProgramGroup, UninstallQuestion::KeyWithSubkeys,
                                       UninstallQuestion::LastSharedFile})
        Require(answers.uninstallAnswer(question) == second.uninstallAnswer(question));
    Require(answers.versionConflict() == second.versionConflict());
    Require(answers.fileInUse() == second.fileInUse());
    return 0;
}
