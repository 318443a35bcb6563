#include "core/installer/unattended/answers_file.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <memory>

#include "core/installer/txtfile/txtfile.h"
#include "core/installer/variables/script_variables.h"

namespace pellam::installer {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char comes first because std::tolower is undefined for a negative char,
    // which a non-ASCII byte can be.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::optional<bool> ParseYesNo(const std::string& text) {
    const std::string lower = Lower(text);
    if (lower == "yes" || lower == "1") return true;
    if (lower == "no" || lower == "0") return false;
    return std::nullopt;
}

std::optional<std::int32_t> ParseInteger(const std::string& text) {
    // Without this test an empty value would pass as 0, since strtol leaves `end` on the
    // terminator when there is nothing to read.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // `end` must have reached the terminator, so "12x" is refused, and so is "0x10", where base 10
    // stops at the x.
    if (*end != '\0' || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// "event 12" with any case and spacing, as "event 12".
std::optional<std::string> EventKey(const std::string& key) {
    const std::string lower = Lower(key);
    if (lower.rfind("event", 0) != 0) return std::nullopt;
    std::size_t digits = 5;
    while (digits < lower.size() && lower[digits] == ' ') ++digits;
    // At least one space and one digit are required: "event12" and "events" stop with `digits` at
    // 5 and are then taken as variable names by the caller.
    if (digits == 5 || digits == lower.size()) return std::nullopt;
    for (std::size_t i = digits; i < lower.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(lower[i]))) return std::nullopt;
    }
    // Going through a number drops extra spaces and leading zeros, so "Event  007" becomes "event
    // 7", the exact text yesNo builds from an index.
    return "event " + std::to_string(std::strtoul(lower.c_str() + digits, nullptr, 10));
}

// None holds until the first header and makes each entry an error; Unknown follows an unrecognised
// header and lets its entries pass silently.
enum class Section { None, Values, Questions, Dialogs, Files, Uninstall, Unknown };

// Parse finds the question for an [uninstall] key by trying these in turn. A new question needs a
// place here, a key in UninstallAnswerKey and a mention in Parse's "known" message; left out here,
// its key is refused as unknown.
constexpr UninstallQuestion kUninstallQuestions[] = {
    UninstallQuestion::NonEmptyDirectory, UninstallQuestion::IniSection, UninstallQuestion::ProgramGroup,
    UninstallQuestion::KeyWithSubkeys, UninstallQuestion::LastSharedFile};

Section SectionNamed(const std::string& name) {
    const std::string lower = Lower(name);
    if (lower == "values") return Section::Values;
    if (lower == "questions") return Section::Questions;
    if (lower == "dialogs") return Section::Dialogs;
    if (lower == "files") return Section::Files;
    if (lower == "uninstall") return Section::Uninstall;
    return Section::Unknown;
}

}  // namespace

AnswersFile AnswersFile::Parse(std::string_view text, std::vector<std::string>& errors) {
    AnswersFile answers;
    Section section = Section::None;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        // For a last line without a newline `end` is the text size, so this goes one past it and
        // ends the loop. A newline at the very end starts no further line.
        start = end + 1;
        ++number;
        // Files with CRLF line ends leave a '\r' here, which would otherwise show up in the quoted
        // text of a "not an entry" message.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const IniLine line = ClassifyIniLine(raw);
        auto fail = [&](const std::string& message) {
            errors.push_back("line " + std::to_string(number) + ": " + message);
        };
        switch (line.kind) {
            case IniLineKind::Blank:
            case IniLineKind::Comment:
                continue;
            case IniLineKind::SectionHeader:
                // The section changes even when the name is unknown, so that entries below a
                // misspelt header are not credited to the section before it.
                section = SectionNamed(line.name);
                if (section == Section::Unknown) {
                    fail("unknown section [" + line.name + "] (known: values, questions, dialogs, files, uninstall)");
                }
                continue;
            case IniLineKind::Other:
                fail("not an entry: \"" + std::string(raw) + "\"");
                continue;
            case IniLineKind::Entry:
                break;
        }
        if (line.key.empty()) {
            fail("an entry without a name");
            continue;
        }
        switch (section) {
            case Section::None:
                fail("\"" + line.key + "\" before the first section");
                break;
            case Section::Unknown:
                break;  // the section was reported once
            case Section::Values:
                // The size limit counts one more than the longest value accepted, so a value of
                // exactly kStringVariableSize characters is already refused.
                if (line.value.size() >= kStringVariableSize) {
                    fail("the value of " + line.key + " is longer than " + std::to_string(kStringVariableSize - 1) +
                         " characters");
                } else if (!answers.values_.emplace(line.key, line.value).second) {
                    fail(line.key + " is given twice");
                }
                break;
            case Section::Questions: {
                const auto answer = ParseYesNo(line.value);
                // A key that is not of the "event N" form is kept as written, because variable
                // names are matched with their case.
                const std::string key = EventKey(line.key).value_or(line.key);
                if (!answer) {
                    // A bad answer is not stored, so a later correct line for the same question
                    // still counts and is not called a repeat.
                    fail("the answer to " + line.key + " is \"" + line.value + "\", not yes or no");
                } else if (!answers.questions_.emplace(key, *answer).second) {
                    fail(line.key + " is answered twice");
                }
                break;
            }
            case Section::Dialogs: {
                const auto result = ParseInteger(line.value);
                if (!result) {
                    // The name is stored in lower case to match dialogResult, while the message
                    // quotes it as the user wrote it.
                    fail("the end value of dialog " + line.key + " is \"" + line.value + "\", not a number");
                } else if (!answers.dialogs_.emplace(Lower(line.key), *result).second) {
                    fail("dialog " + line.key + " is given twice");
                }
                break;
            }
            case Section::Files: {
                const std::string key = Lower(line.key), value = Lower(line.value);
                if (key == "conflict") {
                    // The repeat test comes before the value is looked at: once a choice is set, a
                    // second line is reported even if it says the same. A value that is neither
                    // word leaves the choice unset.
                    if (answers.conflict_) fail("conflict is given twice");
                    else if (value == "keep") answers.conflict_ = VersionConflictChoice::KeepInstalled;
                    else if (value == "replace") answers.conflict_ = VersionConflictChoice::Replace;
                    else fail("conflict is \"" + line.value + "\", not keep or replace");
                } else if (key == "in use") {
                    if (answers.inUse_) fail("in use is given twice");
                    else if (value == "defer") answers.inUse_ = FileInUseAction::Defer;
                    else if (value == "fail") answers.inUse_ = FileInUseAction::Fail;
                    else fail("in use is \"" + line.value + "\", not defer or fail");
                } else {
                    fail("unknown key \"" + line.key + "\" in [files] (known: conflict, in use)");
                }
                break;
            }
            case Section::Uninstall: {
                const std::string key = Lower(line.key);
                // Stays null when no known key matches. Otherwise it points into the static table,
                // so it outlives the loop that sets it.
                const UninstallQuestion* question = nullptr;
                for (const UninstallQuestion& known : kUninstallQuestions) {
                    if (key == UninstallAnswerKey(known)) question = &known;
                }
                const auto answer = ParseYesNo(line.value);
                // The key is judged before the answer, so a line with both wrong gives one
                // message, about the key.
                if (question == nullptr) {
                    fail("unknown key \"" + line.key +
                         "\" in [uninstall] (known: directory, section, group, key, shared file)");
                } else if (!answer) {
                    fail("the answer to " + line.key + " is \"" + line.value + "\", not yes or no");
                } else if (!answers.uninstall_.emplace(*question, *answer).second) {
                    fail(line.key + " is answered twice");
                }
                break;
            }
        }
    }
    return answers;
}

AnswersFile AnswersFile::Load(const std::string& path, std::vector<std::string>& errors) {
    // C streams, not iostreams: these would bring the C++ locale machinery
    // and C runtime functions the Windows 98 family's msvcrt lacks.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        errors.push_back("cannot read the answers file " + path);
        return {};
    }
    std::string text;
    char block[4096];
    // fread returns 0 both at the end of the file and on an error; the ferror test after the loop
    // tells them apart. On an error the part already read is dropped, not parsed, so half a file
    // never supplies answers.
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) text.append(block, got);
    if (std::ferror(file.get())) {
        errors.push_back("cannot read the answers file " + path);
        return {};
    }
    return Parse(text, errors);
}

std::optional<std::string> AnswersFile::value(const std::string& variable) const {
    const auto found = values_.find(variable);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::optional<bool> AnswersFile::yesNo(std::size_t eventIndex, const std::string& variable) const {
    // The event's own entry overrides the variable's: with "event 12 = no" and "X = yes", event 12
    // asking for X gets no, and other events asking for X get yes. An empty variable name skips
    // the second search.
    auto found = questions_.find("event " + std::to_string(eventIndex));
    if (found == questions_.end() && !variable.empty()) found = questions_.find(variable);
    if (found == questions_.end()) return std::nullopt;
    return found->second;
}

std::optional<bool> AnswersFile::uninstallAnswer(UninstallQuestion question) const {
    const auto found = uninstall_.find(question);
    if (found == uninstall_.end()) return std::nullopt;
    return found->second;
}

// These texts are compared with keys already in lower case, so they must be lower case themselves.
const char* UninstallAnswerKey(UninstallQuestion question) {
    switch (question) {
        case UninstallQuestion::NonEmptyDirectory:
            return "directory";
        case UninstallQuestion::IniSection:
            return "section";
        case UninstallQuestion::ProgramGroup:
            return "group";
        case UninstallQuestion::KeyWithSubkeys:
            return "key";
        case UninstallQuestion::LastSharedFile:
            return "shared file";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

std::optional<std::int32_t> AnswersFile::dialogResult(const std::string& dialog) const {
    const auto found = dialogs_.find(Lower(dialog));
    if (found == dialogs_.end()) return std::nullopt;
    return found->second;
}

}  // namespace pellam::installer
