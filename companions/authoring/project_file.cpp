#include "companions/authoring/project_file.h"

#include "companions/authoring/code_pages.h"
#include "companions/authoring/lower_case.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "core/installer/langset/language_table.h"
#include "core/installer/script/script_events.h"
#include "core/installer/script/user_dialog_layout.h"

namespace pellam::authoring {

namespace {

// Carriage returns are stripped too: the file is opened in binary mode, so lines ending in CR LF
// still carry the CR after getline. Text of blanks alone becomes empty.
std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

const std::set<std::string> kSections = {"settings", "disks", "first-disk", "files", "events",
                                         "screen",   "dialogs", "languages",  "components"};

// A value in double quotes keeps its blanks and may hold \n, \r, \t, \" and \\.
bool Unquote(const std::string& value, std::string& out, std::string& problem) {
    out.clear();
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        out = value;
        return true;
    }
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        if (i + 2 >= value.size()) {
            problem = "a quoted value ends with a lone \"\\\"";
            return false;
        }
        const char next = value[++i];
        if (next == 'n') out += '\n';
        else if (next == 'r') out += '\r';
        else if (next == 't') out += '\t';
        else if (next == '"' || next == '\\') out += next;
        else {
            problem = std::string("unknown escape \"\\") + next + "\" in a quoted value";
            return false;
        }
    }
    return true;
}

// The control types of a user dialog by name, in code order.
const char* const kControlTypes[] = {"label", "picture", "edit", "combo-box", "button", "caption-button", "text-view"};

int LanguageByCodeOrName(const std::string& text) {
    for (int i = 0; i < installer::kLanguageCount; ++i) {
        if (Lower(text) == Lower(installer::LanguageCode(i))) return i;
    }
    return installer::LanguageIndexOfName(text.c_str());
}

class Parser {
public:
    Parser(const std::string& path, Project& project, ProjectError& error)
        : path_(path), project_(project), error_(error) {}

    bool line(int number, const std::string& raw);
    bool finish();

private:
    bool fail(int number, const std::string& reason) {
        error_.text = path_ + ":" + std::to_string(number) + ": " + reason;
        return false;
    }
    bool setting(int number, const std::string& key, const std::string& value);
    bool file(int number, const std::string& value);
    bool number(int line, const std::string& key, const std::string& value, std::int64_t max, std::int64_t& out);
    bool yesNo(int line, const std::string& key, const std::string& value, bool& out);
    bool whole(int line, const std::string& key, const std::string& value, std::int64_t low, std::int64_t high,
               std::int32_t& out);
    bool scriptLine(int number, const std::string& key, const std::string& rawValue);
    bool eventLine(int number, const std::string& key, const std::string& value);
    bool screenLine(int number, const std::string& key, const std::string& value);
    bool dialogLine(int number, const std::string& key, const std::string& value);
    bool componentLine(int number, const std::string& key, const std::string& value);
    bool languageLine(int number, const std::string& key, const std::string& value);
    // A name or text for the script, in the distribution's code page.
    bool scriptText(int line, std::string written, std::string& out);

    std::string path_;
    Project& project_;
    ProjectError& error_;
    std::string section_;
    std::map<std::string, int>& seenSettings_ = project_.settingLines;
    // Files without their own compression flag take the setting's value.
    std::vector<std::size_t> defaultCompression_;
    // The current script line's value as written.
    std::string written_;
};

bool Parser::line(int number, const std::string& raw) {
    const std::string text = Trim(raw);
    if (text.empty() || text[0] == '#') return true;
    if (text[0] == '[') {
        if (text.back() != ']') return fail(number, "a section line must end with \"]\"");
        section_ = Trim(text.substr(1, text.size() - 2));
        if (kSections.count(section_) == 0) return fail(number, "unknown section [" + section_ + "]");
        if (section_ == "languages" && project_.script.languagesLine == 0) project_.script.languagesLine = number;
        return true;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return fail(number, "expected \"name = value\"");
    const std::string key = Trim(text.substr(0, equals));
    const std::string value = Trim(text.substr(equals + 1));
    if (key.empty()) return fail(number, "a name is missing before \"=\"");
    if (section_.empty()) return fail(number, "\"" + key + "\" is outside any section");
    if (section_ == "settings") return setting(number, key, value);
    if (section_ != "disks" && section_ != "first-disk" && section_ != "files") return scriptLine(number, key, value);
    if (section_ == "first-disk") {
        if (key != "copy") return fail(number, "unknown first-disk setting \"" + key + "\" (expected \"copy\")");
        FirstDiskCopy copy;
        copy.line = number;
        const std::size_t bar = value.find('|');
        copy.source = Trim(value.substr(0, bar));
        if (copy.source.empty()) return fail(number, "copy needs a file");
        const std::string flag = bar == std::string::npos ? std::string() : Trim(value.substr(bar + 1));
        if (!flag.empty() && flag != "optional") {
            return fail(number, "unknown copy flag \"" + flag + "\" (expected \"optional\")");
        }
        copy.optional = flag == "optional";
        project_.firstDiskCopies.push_back(std::move(copy));
        return true;
    }
    if (section_ == "disks") {
        if (key != "label") return fail(number, "unknown disk setting \"" + key + "\" (expected \"label\")");
        if (value.empty()) return fail(number, "a disk label must not be empty");
        std::string label;
        if (!scriptText(number, value, label)) return false;
        project_.diskLabels.push_back(label);
        project_.diskLabelLines.push_back(number);
        return true;
    }
    if (key != "file") return fail(number, "unknown file setting \"" + key + "\" (expected \"file\")");
    return file(number, value);
}

// `written` is a copy: `out` may be the string it came from.
bool Parser::scriptText(int line, std::string written, std::string& out) {
    const ProjectSettings& s = project_.settings;
    if (!s.utf8) {
        out = written;
        return true;
    }
    std::string missing;
    if (Utf8ToCodePage(written, s.codePage, out, missing)) return true;
    return fail(line, "\"" + written + "\" holds \"" + missing + "\", which code page " + std::to_string(s.codePage) +
                          " cannot hold (code-page = ... in [settings] chooses another)");
}

bool Parser::number(int line, const std::string& key, const std::string& value, std::int64_t max, std::int64_t& out) {
    // Digits alone are allowed, which rules out signs and blanks, and the limit of 12 characters
    // keeps std::stoll from overflowing. Leading zeros count towards the 12.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 12) {
        return fail(line, key + " must be a whole number of bytes, not \"" + value + "\"");
    }
    out = std::stoll(value);
    if (out > max) return fail(line, key + " is larger than " + std::to_string(max));
    return true;
}

bool Parser::yesNo(int line, const std::string& key, const std::string& value, bool& out) {
    if (value == "yes" || value == "no") {
        out = value == "yes";
        return true;
    }
    return fail(line, key + " must be \"yes\" or \"no\", not \"" + value + "\"");
}

bool Parser::setting(int line, const std::string& key, const std::string& value) {
    if (seenSettings_.count(key) != 0) {
        return fail(line, "\"" + key + "\" is already set on line " + std::to_string(seenSettings_[key]));
    }
    seenSettings_[key] = line;
    ProjectSettings& s = project_.settings;
    constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();
    if (key == "product") {
        if (!scriptText(line, value, s.product)) return false;
    } else if (key == "code-page") {
        // Read before the other lines (ReadProjectText); here only checked.
        std::int32_t page = 0;
        if (!whole(line, key, value, 1250, 1258, page)) return false;
    } else if (key == "packaging") {
        if (value == "packages") {
            s.packages = true;
        } else if (value == "files") {
            s.packages = false;
        } else {
            return fail(line, "packaging must be \"packages\" or \"files\", not \"" + value + "\"");
        }
    } else if (key == "bootstrap") {
        if (value.empty()) return fail(line, "bootstrap needs a program file");
        s.bootstrap = value;
    } else if (key == "disk-size") {
        return number(line, key, value, kMaxSize, s.diskSize);
    } else if (key == "first-disk-reserve") {
        return number(line, key, value, kMaxSize, s.firstDiskReserve);
    } else if (key == "compress") {
        return yesNo(line, key, value, s.compress);
    } else if (key == "level") {
        std::int64_t level = 0;
        if (!number(line, key, value, 9, level)) return false;
        if (level < 1) return fail(line, "level must be 1 to 9");
        s.level = static_cast<int>(level);
    } else if (key == "script-version") {
        std::int32_t version = 0;
        if (!whole(line, key, value, 300, 302, version)) return false;
        project_.script.version = version;
    } else if (key == "script-width") {
        if (value != "16" && value != "32") return fail(line, "script-width must be 16 or 32, not \"" + value + "\"");
        project_.script.narrow = value == "16";
    } else if (key == "copy-pacing") {
        return whole(line, key, value, 0, 32767, project_.script.copyPacingMillis);
    } else if (key == "groups-flag") {
        return whole(line, key, value, 0, 32767, project_.script.groupsFlag);
    } else if (key == "3d-controls") {
        return yesNo(line, key, value, project_.script.use3DControls);
    } else if (key == "event-mode") {
        return whole(line, key, value, 0, 2, project_.script.eventMode);
    } else if (key == "dry-run") {
        return yesNo(line, key, value, project_.script.dryRun);
    } else if (key == "uninstall-mode") {
        return whole(line, key, value, 0, 32767, project_.script.uninstallMode);
    } else {
        return fail(line, "unknown setting \"" + key + "\"");
    }
    return true;
}

bool Parser::whole(int line, const std::string& key, const std::string& value, std::int64_t low, std::int64_t high,
                   std::int32_t& out) {
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 6 ||
        std::stoll(value) < low || std::stoll(value) > high) {
        return fail(line, key + " must be a whole number from " + std::to_string(low) + " to " +
                              std::to_string(high) + ", not \"" + value + "\"");
    }
    out = static_cast<std::int32_t>(std::stoll(value));
    return true;
}

// The install script's sections: each line is a field of the record the
// latest "event =", "title =", "dialog =", "control =" or "component =" line
// began.
bool Parser::scriptLine(int number, const std::string& key, const std::string& rawValue) {
    std::string written, value, problem;
    if (!Unquote(rawValue, written, problem)) return fail(number, problem);
    if (!scriptText(number, written, value)) return false;
    written_ = written;
    if (section_ == "events") return eventLine(number, key, value);
    if (section_ == "screen") return screenLine(number, key, value);
    if (section_ == "dialogs") return dialogLine(number, key, value);
    if (section_ == "components") return componentLine(number, key, value);
    return languageLine(number, key, value);
}

bool Parser::eventLine(int number, const std::string& key, const std::string& value) {
    auto& events = project_.script.events;
    if (key == "event") {
        EventBlock block;
        block.kind = value;
        block.line = number;
        bool known = false;
        for (installer::EventKind kind : installer::AllEventKinds()) {
            const auto code = static_cast<std::int32_t>(kind);
            if (value == installer::EventKindName(code)) {
                block.code = code;
                known = true;
            }
        }
        if (!known) return fail(number, "unknown event kind \"" + value + "\"");
        events.push_back(std::move(block));
        return true;
    }
    if (events.empty()) return fail(number, "\"" + key + "\" needs an \"event = <kind>\" line before it");
    // The condition reads as what it is for.
    const std::string path = key == "when" ? "condition" : key;
    events.back().fields.push_back({path, key, value, written_, number});
    return true;
}

bool Parser::screenLine(int number, const std::string& key, const std::string& value) {
    ScriptSections& script = project_.script;
    if (key == "title") {
        script.screen.push_back({"titles[" + std::to_string(script.titleCount++) + "].text", key, value, written_, number});
        return true;
    }
    const std::string prefix =
        script.titleCount == 0 ? std::string() : "titles[" + std::to_string(script.titleCount - 1) + "].";
    script.screen.push_back({prefix + key, key, value, written_, number});
    return true;
}

bool Parser::dialogLine(int number, const std::string& key, const std::string& value) {
    ScriptSections& script = project_.script;
    auto& counts = script.controlCounts;
    const std::string dialog = counts.empty() ? std::string() : "dialogs[" + std::to_string(counts.size() - 1) + "].";
    if (key == "dialog") {
        counts.push_back(0);
        script.dialogs.push_back({"dialogs[" + std::to_string(counts.size() - 1) + "].dialogName", key, value, written_, number});
        return true;
    }
    if (key == "control") {
        if (counts.empty()) return fail(number, "\"control\" needs a \"dialog = <name>\" line before it");
        if (counts.back() == installer::kUserDialogMaxControls) {
            return fail(number, "a user dialog shows at most " + std::to_string(installer::kUserDialogMaxControls) +
                                    " controls");
        }
        std::string type = value;
        for (std::size_t i = 0; i < std::size(kControlTypes); ++i) {
            if (value == kControlTypes[i]) type = std::to_string(i);
        }
        script.dialogs.push_back({dialog + "controls[" + std::to_string(counts.back()++) + "].controlType", key, type,
                                  type, number});
        return true;
    }
    const std::string prefix =
        counts.empty() || counts.back() == 0 ? dialog : dialog + "controls[" + std::to_string(counts.back() - 1) + "].";
    script.dialogs.push_back({prefix + key, key, value, written_, number});
    return true;
}

bool Parser::componentLine(int number, const std::string& key, const std::string& value) {
    ScriptSections& script = project_.script;
    if (key == "component") {
        script.components.push_back(
            {"components[" + std::to_string(script.componentCount++) + "].componentText", key, value, written_, number});
        return true;
    }
    if (script.componentCount == 0) {
        return fail(number, "\"" + key + "\" needs a \"component = <text>\" line before it");
    }
    script.components.push_back(
        {"components[" + std::to_string(script.componentCount - 1) + "]." + key, key, value, written_, number});
    return true;
}

bool Parser::languageLine(int number, const std::string& key, const std::string& value) {
    ScriptSections& script = project_.script;
    if (key != "offer" && key != "default") {
        return fail(number, "unknown language setting \"" + key + "\" (expected \"offer\" or \"default\")");
    }
    const int index = LanguageByCodeOrName(value);
    if (index < 0) return fail(number, "unknown language \"" + value + "\"");
    if (key == "default") {
        if (script.defaultLanguage.line != 0) {
            return fail(number, "the default language is already set on line " +
                                    std::to_string(script.defaultLanguage.line));
        }
        script.defaultLanguage = {index, number};
        return true;
    }
    for (const LanguageOffer& offer : script.offers) {
        if (offer.index == index) return fail(number, "\"" + value + "\" is offered already on line " + std::to_string(offer.line));
    }
    script.offers.push_back({index, number});
    return true;
}

bool Parser::file(int line, const std::string& value) {
    ProjectEntry entry;
    entry.line = line;
    const std::size_t bar = value.find('|');
    entry.source = Trim(value.substr(0, bar));
    if (entry.source.empty()) return fail(line, "a file line needs the file's path");
    std::istringstream flags(bar == std::string::npos ? std::string() : value.substr(bar + 1));
    bool compressionSet = false;
    for (std::string flag; flags >> flag;) {
        if (flag == "compressed" || flag == "stored") {
            if (compressionSet) return fail(line, "\"compressed\" and \"stored\" exclude each other");
            compressionSet = true;
            entry.compressed = flag == "compressed";
        } else if (flag == "auxiliary") {
            entry.auxiliary = true;
        } else if (flag.rfind("name=", 0) == 0) {
            entry.fileName = flag.substr(5);
        } else if (flag.rfind("project-path=", 0) == 0) {
            entry.projectPath = flag.substr(13);
        } else {
            return fail(line, "unknown file flag \"" + flag + "\"");
        }
    }
    if (entry.fileName.empty()) entry.fileName = std::filesystem::path(entry.source).filename().string();
    if (entry.fileName.empty() || entry.fileName.find_first_of("\\/:") != std::string::npos) {
        return fail(line, "\"" + entry.fileName + "\" is not a file name");
    }
    // Windows finds a file on a disk by the name the script holds; this
    // system's file names are UTF-8 where they are not Windows'.
#ifdef _WIN32
    if (!scriptText(line, entry.fileName, entry.fileName)) return false;
    entry.diskName = entry.fileName;
#else
    entry.diskName = entry.fileName;
    if (!scriptText(line, entry.diskName, entry.fileName)) return false;
#endif
    if (entry.fileName.size() > 259) return fail(line, "the file name is longer than 259 characters");
    if (entry.projectPath.empty()) {
        entry.projectPath = entry.source;
        for (char& c : entry.projectPath) {
            if (c == '/') c = '\\';
        }
    }
    if (!scriptText(line, entry.projectPath, entry.projectPath)) return false;
    if (entry.projectPath.size() > 259) return fail(line, "the project path is longer than 259 characters");
    if (!compressionSet) defaultCompression_.push_back(project_.files.size());
    project_.files.push_back(std::move(entry));
    return true;
}

bool Parser::finish() {
    const ProjectSettings& s = project_.settings;
    for (std::size_t index : defaultCompression_) project_.files[index].compressed = s.compress;
    if (s.packages && s.bootstrap.empty()) {
        const auto packaging = seenSettings_.find("packaging");
        const std::string reason = "packaging = packages needs a bootstrap program (bootstrap = ...)";
        if (packaging != seenSettings_.end()) return fail(packaging->second, reason);
        error_.text = path_ + ": " + reason;
        return false;
    }
    if (s.diskSize > 0 && s.firstDiskReserve >= s.diskSize) {
        return fail(seenSettings_["first-disk-reserve"], "first-disk-reserve leaves no room on the first disk");
    }
    if (s.diskSize == 0 && s.firstDiskReserve > 0) {
        return fail(seenSettings_["first-disk-reserve"], "first-disk-reserve needs a disk-size");
    }
    ScriptSections& script = project_.script;
    for (const LanguageOffer& offer : script.offers) {
        if (installer::LanguageSet::FlagCount(script.version) <= offer.index) {
            return fail(offer.line, std::string("the language ") + installer::LanguageCode(offer.index) +
                                        " needs script-version 302");
        }
    }
    if (script.defaultLanguage.line != 0) {
        bool offered = false;
        for (const LanguageOffer& offer : script.offers) offered = offered || offer.index == script.defaultLanguage.index;
        if (!offered) return fail(script.defaultLanguage.line, "the default language is not offered");
    }
    if (project_.files.empty()) {
        error_.text = path_ + ": the project has no files ([files] with file = ...)";
        return false;
    }
    return true;
}

}  // namespace

bool ReadProjectText(const std::string& path, const std::string& text, Project& project, ProjectError& error) {
    project = Project();
    project.path = path;
    project.directory = std::filesystem::path(path).parent_path().string();
    project.settings.utf8 = IsUtf8(text);
    // The code page the names are written in, before any name is read.
    {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const std::string trimmed = Trim(line);
            const std::size_t equals = trimmed.find('=');
            if (equals == std::string::npos || Trim(trimmed.substr(0, equals)) != "code-page") continue;
            const std::string value = Trim(trimmed.substr(equals + 1));
            if (value.size() == 4 && value.find_first_not_of("0123456789") == std::string::npos &&
                KnownCodePage(std::stoi(value))) {
                project.settings.codePage = std::stoi(value);
            }
        }
    }
    Parser parser(path, project, error);
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!parser.line(++number, line)) return false;
    }
    return parser.finish();
}

bool ReadProjectFile(const std::string& path, Project& project, ProjectError& error) {
    // Linux opens a directory and reads nothing from it, which would pass
    // for an empty project.
    std::error_code code;
    if (std::filesystem::is_directory(path, code)) {
        error.text = path + ": this is a directory, not a project file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error.text = path + ": cannot open the project file: " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error.text = path + ": cannot read the project file";
        return false;
    }
    return ReadProjectText(path, text.str(), project, error);
}

}  // namespace pellam::authoring
