#include "core/installer/script/script_names.h"

#include <cctype>
#include <vector>

#include "core/installer/copyrules/copy_rules.h"
#include "core/installer/script/script_document.h"

namespace pellam::installer {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Characters no Windows file name holds (the separators and ':' aside, which
// the callers treat first).
std::optional<std::string> ReservedCharacter(std::string_view text, std::string_view whole) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) return Quoted(whole) + " holds a control character";
        if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*' || c == ':') {
            return Quoted(whole) + " holds the character \"" + std::string(1, c) + "\", which a file name cannot hold";
        }
    }
    return std::nullopt;
}

// "con", "aux.txt", "COM1 .log": the system opens the device whatever the extension.
bool IsDeviceName(std::string_view name) {
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) c = Lower(c);
    static const char* const kDevices[] = {"con", "prn", "aux", "nul", "clock$", "conin$", "conout$"};
    for (const char* device : kDevices) {
        if (stem == device) return true;
    }
    return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) && stem[3] >= '1' &&
           stem[3] <= '9';
}

// A text split at the script's variable references, as the expansion reads
// them: "$$" and a "$" that starts no name are literal.
struct Piece {
    std::string text;
    bool variable = false;
};

bool NameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::vector<Piece> Pieces(std::string_view text) {
    std::vector<Piece> pieces;
    auto literal = [&](std::string_view part) {
        if (pieces.empty() || pieces.back().variable) pieces.push_back({std::string(), false});
        pieces.back().text += part;
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '$' || i + 1 == text.size()) {
            literal(text.substr(i, 1));
            ++i;
        } else if (text[i + 1] == '$') {
            literal("$");
            i += 2;
        } else if (text[i + 1] == '{') {
            const std::size_t close = text.find('}', i + 2);
            const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
            pieces.push_back({std::string(text.substr(i, end - i)), true});
            i = end;
        } else if (NameStart(text[i + 1])) {
            std::size_t end = i + 2;
            while (end < text.size() && NameChar(text[end])) ++end;
            pieces.push_back({std::string(text.substr(i, end - i)), true});
            i = end;
        } else {
            literal(text.substr(i, 2));
            i += 2;
        }
    }
    return pieces;
}

// One component of a destination: its pieces between two separators.
struct Component {
    std::string literal;  // the script's own characters
    bool variable = false;
};

std::vector<Component> Components(std::string_view text) {
    std::vector<Component> components(1);
    for (const Piece& piece : Pieces(text)) {
        if (piece.variable) {
            components.back().variable = true;
            continue;
        }
        for (const char c : piece.text) {
            if (IsSeparator(c)) components.emplace_back();
            else components.back().literal += c;
        }
    }
    return components;
}

bool IsDrive(const Component& component) {
    return !component.variable && component.literal.size() == 2 && component.literal[1] == ':' &&
           std::isalpha(static_cast<unsigned char>(component.literal[0])) != 0;
}

std::optional<std::string> ComponentsProblem(std::string_view text, const std::vector<Component>& components,
                                             bool relative) {
    for (std::size_t i = 0; i < components.size(); ++i) {
        const Component& component = components[i];
        if (i == 0 && IsDrive(component)) {
            if (relative) return Quoted(text) + " names a drive; it must be a name below its directory";
            continue;
        }
        if (component.variable) {
            if (auto problem = ReservedCharacter(component.literal, text)) return problem;
            continue;
        }
        if (component.literal.empty()) {
            if (i == 0 && relative && components.size() > 1) {
                return Quoted(text) + " begins with a separator; it must be a name below its directory";
            }
            continue;  // a leading, doubled or trailing separator
        }
        if (component.literal == ".") continue;
        if (component.literal == "..") return Quoted(text) + " climbs out of its directory with \"..\"";
        if (auto problem = FileNameProblem(component.literal)) return Quoted(text) + ": " + *problem;
    }
    return std::nullopt;
}

// The components of an expanded path with "." dropped and ".." applied;
// false when a ".." climbs above the first component or a component is one
// the system would read otherwise (only dots and blanks).
bool Resolve(std::string_view path, std::vector<std::string>& out) {
    out.clear();
    std::string part;
    auto take = [&]() {
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (out.size() <= 1) return false;
            out.pop_back();
        } else {
            if (part.find_first_not_of(". ") == std::string::npos) return false;
            for (char& c : part) c = Lower(c);
            out.push_back(part);
        }
        part.clear();
        return true;
    };
    for (const char c : path) {
        if (IsSeparator(c)) {
            if (!take()) return false;
        } else {
            part += c;
        }
    }
    return take();
}

class NameChecker {
public:
    explicit NameChecker(const ScriptDocument& document) : document_(document) {}

    ScriptFault run();

private:
    bool check(const std::string& where, const std::optional<std::string>& problem) {
        if (!problem || !fault_.ok()) return fault_.ok();
        fault_.error = ScriptError::BadName;
        fault_.where = where;
        fault_.reason = *problem;
        return false;
    }
    bool copyFiles(const std::string& where, const events::CopyFilesEvent& event);
    bool uninstaller(const std::string& where, const events::InstallUninstallerEvent& event);

    const ScriptDocument& document_;
    ScriptFault fault_;
};

bool NameChecker::copyFiles(const std::string& where, const events::CopyFilesEvent& event) {
    if (!check(where + ".destDir", DestinationProblem(event.destDir))) return false;
    // A plain-file copy's destination name, or the one every packaged file takes.
    if (!event.destName.empty() && !check(where + ".destName", RelativeDestinationProblem(event.destName))) {
        return false;
    }
    const auto base = WildcardBaseDirectory(event.wildcardSpec);
    if (event.sourceMode == 2 || !base) return true;
    const auto& files = document_.buildSet.projectFiles;
    for (const std::int32_t reference : event.files) {
        if (reference < 0 || static_cast<std::size_t>(reference) >= files.size()) continue;
        const ProjectFile& file = files[static_cast<std::size_t>(reference)];
        const std::string name = PathBelowBase(file.projectPath, *base, file.fileName);
        if (!check(where + ".files", RelativePathProblem(name))) return false;
    }
    return true;
}

bool NameChecker::uninstaller(const std::string& where, const events::InstallUninstallerEvent& event) {
    return check(where + ".targetDir", DestinationProblem(event.targetDir));
}

ScriptFault NameChecker::run() {
    if (!check("settings.productName", ProductNameProblem(document_.settings.productName))) return fault_;
    const auto& files = document_.buildSet.projectFiles;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string where = "buildSet.projectFiles[" + std::to_string(i) + "].fileName";
        if (!check(where, FileNameProblem(files[i].fileName))) return fault_;
    }
    for (std::size_t i = 0; i < document_.events.size(); ++i) {
        const ScriptEvent& event = *document_.events[i];
        const std::string where = "events[" + std::to_string(i) + "]";
        switch (event.kind()) {
        case EventKind::CopyFiles:
            copyFiles(where, static_cast<const events::CopyFilesEvent&>(event));
            break;
        case EventKind::InstallUninstaller:
            uninstaller(where, static_cast<const events::InstallUninstallerEvent&>(event));
            break;
        default:
            break;
        }
        if (!fault_.ok()) return fault_;
    }
    return fault_;
}

}  // namespace

std::optional<std::string> FileNameProblem(std::string_view name) {
    if (name.empty()) return std::string("a file name is empty");
    if (name == "." || name == "..") return Quoted(name) + " is no file name";
    for (const char c : name) {
        if (IsSeparator(c)) return Quoted(name) + " is a path; it must be a file name without a directory";
    }
    if (auto problem = ReservedCharacter(name, name)) return problem;
    if (name.back() == '.' || name.back() == ' ') {
        return Quoted(name) + " ends with \"" + std::string(1, name.back()) + "\", which Windows takes away";
    }
    if (IsDeviceName(name)) return Quoted(name) + " names a device, not a file";
    return std::nullopt;
}

std::optional<std::string> RelativePathProblem(std::string_view path) {
    if (path.empty()) return std::string("a file name is empty");
    if (IsSeparator(path.front())) return Quoted(path) + " begins with a separator; it must be a name below its directory";
    if (path.size() >= 2 && path[1] == ':') return Quoted(path) + " names a drive; it must be a name below its directory";
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") return Quoted(path) + " climbs out of its directory with \"..\"";
        if (auto problem = FileNameProblem(part)) return Quoted(path) + ": " + *problem;
        if (end == path.size()) return std::nullopt;
        start = end + 1;
    }
}

std::optional<std::string> DestinationProblem(std::string_view text) {
    return ComponentsProblem(text, Components(text), false);
}

std::optional<std::string> RelativeDestinationProblem(std::string_view text) {
    return ComponentsProblem(text, Components(text), true);
}

std::optional<std::string> ProductNameProblem(std::string_view name) {
    if (name.find_first_not_of(" \t") == std::string_view::npos) {
        return std::string("the product has no name; its uninstall registration would be the Uninstall key itself");
    }
    if (name.find('\\') != std::string_view::npos) {
        return Quoted(name) + " holds a \"\\\"; its uninstall registration would lie below another key";
    }
    return std::nullopt;
}

std::optional<std::string> DestinationBase(std::string_view text) {
    std::size_t reference = std::string_view::npos;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '$') continue;
        if (text[i + 1] == '$') {
            ++i;
        } else if (text[i + 1] == '{' || NameStart(text[i + 1])) {
            reference = i;
            break;
        }
    }
    if (reference == std::string_view::npos) return std::nullopt;
    if (reference == 0) {
        const Piece first = Pieces(text).front();
        return first.text;
    }
    std::size_t separator = reference;
    while (separator > 0 && !IsSeparator(text[separator - 1])) --separator;
    if (separator == 0) return std::nullopt;  // a variable inside the first name: no directory to stay in
    return std::string(text.substr(0, separator));
}

bool DestinationLeavesBase(std::string_view destination, std::string_view base) {
    std::vector<std::string> to, from;
    if (!Resolve(base, from) || !Resolve(destination, to)) return true;
    if (to.size() < from.size()) return true;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (to[i] != from[i]) return true;
    }
    return false;
}

ScriptFault CheckScriptNames(const ScriptDocument& document) { return NameChecker(document).run(); }

}  // namespace pellam::installer
