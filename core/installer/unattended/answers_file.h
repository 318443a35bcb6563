#pragma once
// The answers of an unattended installation, read from a small INI file:
// values for the script's prompts and user dialogs by variable name, the
// yes/no questions by event index or answer variable, the user dialogs'
// end values by dialog name, the copy engine's two questions (the version
// conflict, a file in use) and the uninstaller's questions by their kind.
// The format is in README.md beside
// this file. Lookups answer nothing when the file does not say; what to do
// then is the caller's.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::installer {

enum class VersionConflictChoice { KeepInstalled, Replace };
enum class FileInUseAction { Defer, Fail };

// The uninstaller's questions, each answered yes (remove it) or no (keep it).
enum class UninstallQuestion {
    NonEmptyDirectory,  // a directory the installation made still holds files
    IniSection,         // an INI section it added still holds entries
    ProgramGroup,       // a program group it made still holds items
    KeyWithSubkeys,     // a registry key it made has subkeys
    LastSharedFile,     // a shared file whose count says nothing else uses it
};

class AnswersFile {
public:
    // Parses the text; every line that cannot be used adds one message
    // ("line N: ...") to `errors`, and the lines before and after it still count.
    static AnswersFile Parse(std::string_view text, std::vector<std::string>& errors);
    // The file at `path`; a file that cannot be read adds one message.
    static AnswersFile Load(const std::string& path, std::vector<std::string>& errors);

    // Variable names are case-sensitive, as in the script.
    std::optional<std::string> value(const std::string& variable) const;
    // "event N" first, then the answer variable.
    std::optional<bool> yesNo(std::size_t eventIndex, const std::string& variable) const;
    // Dialog names compare case-insensitively, as the script finds them.
    std::optional<std::int32_t> dialogResult(const std::string& dialog) const;
    std::optional<VersionConflictChoice> versionConflict() const { return conflict_; }
    std::optional<FileInUseAction> fileInUse() const { return inUse_; }
    // True: remove, false: keep.
    std::optional<bool> uninstallAnswer(UninstallQuestion question) const;

private:
    std::map<std::string, std::string> values_;
    std::map<std::string, bool> questions_;          // "event N" or a variable name
    std::map<std::string, std::int32_t> dialogs_;    // lower-case names
    std::optional<VersionConflictChoice> conflict_;
    std::optional<FileInUseAction> inUse_;
    std::map<UninstallQuestion, bool> uninstall_;
};

// The key of [uninstall] that answers `question`: "directory", "section",
// "group", "key", "shared file".
const char* UninstallAnswerKey(UninstallQuestion question);

}  // namespace pellam::installer
