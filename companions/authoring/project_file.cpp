/*
 * Reads the line-based project text into a Project. ReadProjectFile loads the whole file,
 * ReadProjectText numbers its lines and gives them one by one to a Parser, and the Parser
 * remembers the current section to decide what a "name = value" line means. Checks that concern
 * one line happen there; defaults and checks that need several settings wait for finish(), which
 * must come after the last line. Reading stops at the first fault, so a refused project may be
 * partly filled.
 */
#include "project_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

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

// Sections that the install script's document writer will fill; they are
// named here so that a project using them is told so instead of losing them.
const std::set<std::string> kReservedSections = {"events", "screen", "dialogs", "languages", "components"};

class Parser {
public:
    Parser(const std::string& path, Project& project, ProjectError& error)
        : path_(path), project_(project), error_(error) {}

    bool line(int number, const std::string& raw);
    bool finish();

private:
    // Gives false back so that a check can refuse the line in a single return statement.
    bool fail(int number, const std::string& reason) {
        error_.text = path_ + ":" + std::to_string(number) + ": " + reason;
        return false;
    }
    bool setting(int number, const std::string& key, const std::string& value);
    bool file(int number, const std::string& value);
    bool number(int line, const std::string& key, const std::string& value, std::int64_t max, std::int64_t& out);
    bool yesNo(int line, const std::string& key, const std::string& value, bool& out);

    std::string path_;
    Project& project_;
    ProjectError& error_;
    std::string section_;
    // Line on which each setting was given, used to refuse repeats and to point finish()'s
    // complaints at the right line.
    std::map<std::string, int> seenSettings_;
    // Files without their own compression flag take the setting's value.
    std::vector<std::size_t> defaultCompression_;
};

bool Parser::line(int number, const std::string& raw) {
    const std::string text = Trim(raw);
    // "#" starts a comment only as the first character of a line; later in a line it belongs to
    // the value.
    if (text.empty() || text[0] == '#') return true;
    if (text[0] == '[') {
        // A lone "[" is refused here, so the text has at least two characters and size() - 2 below
        // cannot wrap around.
        if (text.back() != ']') return fail(number, "a section line must end with \"]\"");
        section_ = Trim(text.substr(1, text.size() - 2));
        if (kReservedSections.count(section_) != 0) {
            return fail(number, "section [" + section_ + "] is reserved for the install script and not supported yet");
        }
        if (section_ != "settings" && section_ != "disks" && section_ != "first-disk" && section_ != "files") {
            return fail(number, "unknown section [" + section_ + "]");
        }
        return true;
    }
    // Splits at the first "=", so values may contain more of them: "file = a.txt | name=b.txt" has
    // the name "file" and the value "a.txt | name=b.txt".
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return fail(number, "expected \"name = value\"");
    const std::string key = Trim(text.substr(0, equals));
    const std::string value = Trim(text.substr(equals + 1));
    if (key.empty()) return fail(number, "a name is missing before \"=\"");
    if (section_.empty()) return fail(number, "\"" + key + "\" is outside any section");
    if (section_ == "settings") return setting(number, key, value);
    if (section_ == "first-disk") {
        if (key != "copy") return fail(number, "unknown first-disk setting \"" + key + "\" (expected \"copy\")");
        if (value.empty()) return fail(number, "copy needs a file");
        // Both lists grow together; the packager reads them with the same index.
        project_.firstDiskCopies.push_back(value);
        project_.firstDiskCopyLines.push_back(number);
        return true;
    }
    if (section_ == "disks") {
        if (key != "label") return fail(number, "unknown disk setting \"" + key + "\" (expected \"label\")");
        if (value.empty()) return fail(number, "a disk label must not be empty");
        // Labels go to disks by order: the first label line names disk 1.
        project_.diskLabels.push_back(value);
        return true;
    }
    // The other accepted sections have returned by now, so this line belongs to [files].
    if (key != "file") return fail(number, "unknown file setting \"" + key + "\" (expected \"file\")");
    return file(number, value);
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
    // A repeated setting is refused instead of letting the last one win, and the message names the
    // first line.
    if (seenSettings_.count(key) != 0) {
        return fail(line, "\"" + key + "\" is already set on line " + std::to_string(seenSettings_[key]));
    }
    seenSettings_[key] = line;
    ProjectSettings& s = project_.settings;
    constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();
    if (key == "product") {
        s.product = value;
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
        // number() only bounds the value from above, so 0 passes it and is caught by the next
        // check.
        if (!number(line, key, value, 9, level)) return false;
        if (level < 1) return fail(line, "level must be 1 to 9");
        s.level = static_cast<int>(level);
    } else {
        return fail(line, "unknown setting \"" + key + "\"");
    }
    return true;
}

// Takes "path | flags". "src/a.txt | stored name=b.txt" gives source "src/a.txt", not compressed,
// installed as "b.txt". Flags are split at blanks, so a name or project path given there cannot
// contain one, while the source path may.
bool Parser::file(int line, const std::string& value) {
    ProjectEntry entry;
    entry.line = line;
    const std::size_t bar = value.find('|');
    // Without a bar the position is npos, and substr then takes the whole value.
    entry.source = Trim(value.substr(0, bar));
    if (entry.source.empty()) return fail(line, "a file line needs the file's path");
    std::istringstream flags(bar == std::string::npos ? std::string() : value.substr(bar + 1));
    bool compressionSet = false;
    for (std::string flag; flags >> flag;) {
        if (flag == "compressed" || flag == "stored") {
            // Also refuses the same word twice, since either of them sets the mark.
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
    // The name is joined to a disk directory when packed, so separators and drive colons are
    // refused, whether it came from name= or from the source path.
    if (entry.fileName.empty() || entry.fileName.find_first_of("\\/:") != std::string::npos) {
        return fail(line, "\"" + entry.fileName + "\" is not a file name");
    }
    if (entry.fileName.size() > 259) return fail(line, "the file name is longer than 259 characters");
    if (entry.projectPath.empty()) {
        entry.projectPath = entry.source;
        // "src/a.txt" becomes "src\a.txt"; a path given with project-path= is kept as written.
        for (char& c : entry.projectPath) {
            if (c == '/') c = '\\';
        }
    }
    if (entry.projectPath.size() > 259) return fail(line, "the project path is longer than 259 characters");
    // Taken before the push, when the list's size is still the index this entry will get.
    if (!compressionSet) defaultCompression_.push_back(project_.files.size());
    project_.files.push_back(std::move(entry));
    return true;
}

bool Parser::finish() {
    const ProjectSettings& s = project_.settings;
    // Done only now because "compress" may stand after the [files] section.
    for (std::size_t index : defaultCompression_) project_.files[index].compressed = s.compress;
    // Packages are the default, so this can fail without any "packaging" line; the message then
    // names just the file.
    if (s.packages && s.bootstrap.empty()) {
        const auto packaging = seenSettings_.find("packaging");
        const std::string reason = "packaging = packages needs a bootstrap program (bootstrap = ...)";
        if (packaging != seenSettings_.end()) return fail(packaging->second, reason);
        error_.text = path_ + ": " + reason;
        return false;
    }
    // A reserve equal to the disk size is refused too: of 1000 bytes, at most 999 may be reserved.
    // The reserve is above zero here, so its line is known and the lookup does not insert an empty
    // entry.
    if (s.diskSize > 0 && s.firstDiskReserve >= s.diskSize) {
        return fail(seenSettings_["first-disk-reserve"], "first-disk-reserve leaves no room on the first disk");
    }
    if (s.diskSize == 0 && s.firstDiskReserve > 0) {
        return fail(seenSettings_["first-disk-reserve"], "first-disk-reserve needs a disk-size");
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
    // For a bare file name the directory is empty, and relative sources are then looked up from
    // the working directory.
    project.directory = std::filesystem::path(path).parent_path().string();
    Parser parser(path, project, error);
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Numbers start at 1 and count blank and comment lines, so they match what an editor
        // shows.
        if (!parser.line(++number, line)) return false;
    }
    return parser.finish();
}

bool ReadProjectFile(const std::string& path, Project& project, ProjectError& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error.text = path + ": cannot open the project file: " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file gives empty text, which finish() refuses for want of a bootstrap.
    return ReadProjectText(path, text.str(), project, error);
}

}  // namespace pellam::authoring
