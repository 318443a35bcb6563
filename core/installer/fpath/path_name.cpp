#include "core/installer/fpath/path_name.h"

#include <cstdio>
#include <vector>

namespace pellam::installer {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsNetworkPath(std::string_view text) { return text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1]); }

bool HasDrive(std::string_view text) { return text.size() >= 2 && text[1] == ':'; }

// Parts of a PathName are never longer than the whole.
PathName Shorter(const std::string& text) { return *PathName::From(text); }

// Length of the "\\server\share" part of a network path.
size_t NetworkRootLength(std::string_view text) {
    // For "\\srv\share\x" the server ends at 5 and the share at 11, the result, without the
    // separator behind it. "\\srv" alone gives its full length, 5.
    size_t at = 2;
    while (at < text.size() && !IsSeparator(text[at])) ++at;  // server
    if (at < text.size()) {
        ++at;
        while (at < text.size() && !IsSeparator(text[at])) ++at;  // share
    }
    return at;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<PathName> PathName::From(std::string_view text) {
    // A NUL inside the text would make c_str() name a shorter path than text() does.
    if (text.size() > kMaxLength || text.find('\0') != std::string_view::npos) return std::nullopt;
    PathName path;
    path.text_.assign(text);
    return path;
}

PathParts PathParts::Split(std::string_view text) {
    PathParts parts;
    if (HasDrive(text)) {
        parts.drive.assign(text.substr(0, 2));
        text.remove_prefix(2);
    }
    size_t lastSeparator = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i)
        if (IsSeparator(text[i])) lastSeparator = i;
    const size_t nameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
    parts.directory.assign(text.substr(0, nameStart));
    const std::string_view file = text.substr(nameStart);
    // Sought in the file name alone, so the dot in "c:\a.b\file" starts no extension; "a.tar.gz"
    // gives ".gz". Without a dot, substr up to npos takes the whole name.
    const size_t dot = file.rfind('.');
    parts.name.assign(file.substr(0, dot));
    if (dot != std::string_view::npos) parts.extension.assign(file.substr(dot));
    return parts;
}

PathName directoryOf(const PathName& path) {
    const PathParts parts = PathParts::Split(path.text());
    std::string directory = parts.drive + parts.directory;
    if (!directory.empty() && IsSeparator(directory.back())) directory.pop_back();
    return Shorter(directory);
}

PathName fileNameOf(const PathName& path) {
    const PathParts parts = PathParts::Split(path.text());
    return Shorter(parts.name + parts.extension);
}

std::optional<PathName> rootOf(const PathName& path, bool withBackslash) {
    const std::string& text = path.text();
    std::string root;
    if (HasDrive(text))
        root = text.substr(0, 2);
    else if (IsNetworkPath(text))
        root = text.substr(0, NetworkRootLength(text));
    else
        return PathName();
    // The added backslash can push a root of 259 characters over the limit, hence the optional
    // result; an empty PathName instead means a relative path.
    if (withBackslash) root.push_back('\\');
    return PathName::From(root);
}

bool isRoot(const PathName& path) {
    std::string_view text = path.text();
    size_t rootLength = 0;
    if (HasDrive(text))
        rootLength = 2;
    else if (IsNetworkPath(text))
        rootLength = NetworkRootLength(text);
    else
        return false;
    if (text.size() == rootLength) return true;
    // "c:\" is one longer than its root and ends in a separator; "c:x" has the same length but is
    // no root.
    return text.size() == rootLength + 1 && IsSeparator(text.back());
}

std::optional<PathName> join(const PathName& directory, std::string_view name) {
    std::string text = directory.text();
    // An empty directory gets no backslash, which would turn the relative name into one at the
    // root of the current drive.
    if (!text.empty() && text.back() != '\\') text.push_back('\\');
    text.append(name);
    return PathName::From(text);
}

std::optional<PathName> replaceDirectory(const PathName& path, const PathName& directory) {
    return join(directory, fileNameOf(path).text());
}

std::optional<PathName> withExtension(const PathName& path, std::string_view extension) {
    std::string text = withoutExtension(path).text();
    if (!extension.empty() && extension.front() != '.') text.push_back('.');
    text.append(extension);
    return PathName::From(text);
}

PathName withoutExtension(const PathName& path) {
    const PathParts parts = PathParts::Split(path.text());
    return Shorter(parts.drive + parts.directory + parts.name);
}

std::optional<PathName> withLastExtensionChar(const PathName& path, char character) {
    PathParts parts = PathParts::Split(path.text());
    if (parts.extension.empty()) parts.extension = ".";
    // The size counts the dot, so 4 means three letters: those and longer extensions keep their
    // length, as ".html" to ".htm_".
    if (parts.extension.size() >= 4)
        parts.extension.back() = character;
    else
        parts.extension.push_back(character);
    return PathName::From(parts.Joined());
}

std::string NormalizedPathText(std::string_view text) {
    std::string prefix;
    if (IsNetworkPath(text)) {
        prefix = "\\\\";
        text.remove_prefix(2);
    } else if (HasDrive(text)) {
        prefix = {Lower(text[0]), ':'};
        text.remove_prefix(2);
        // Kept apart because "c:x" is relative to the drive's current directory and "c:\x" is not.
        if (!text.empty() && IsSeparator(text.front())) prefix.push_back('\\');
    } else if (!text.empty() && IsSeparator(text.front())) {
        prefix = "\\";
    }
    std::vector<std::string> components;
    std::string component;
    auto finish = [&] {
        if (component == "..") {
            // A ".." removes the component before it, but not an earlier ".." that was kept:
            // "..\..\a" stays whole. Below a root it has nothing to climb to and is dropped, so
            // "c:\a\..\..\b" gives "c:\b".
            if (!components.empty() && components.back() != "..")
                components.pop_back();
            else if (prefix.empty() || prefix.back() != '\\')
                components.push_back(component);  // a relative path keeps what it cannot resolve
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        component.clear();
    };
    for (char c : text) {
        if (IsSeparator(c))
            finish();
        else
            component.push_back(Lower(c));
    }
    finish();
    std::string normalized = prefix;
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0) normalized.push_back('\\');
        normalized += components[i];
    }
    return normalized;
}

bool isInside(const PathName& path, const PathName& directory) {
    const std::string inner = NormalizedPathText(path.text());
    std::string outer = NormalizedPathText(directory.text());
    if (outer.empty()) return false;
    // The closing backslash makes the match stop at a component border: "c:\ab" is not inside
    // "c:\a". The size test rules out the directory itself.
    if (outer.back() != '\\') outer.push_back('\\');
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0;
}

bool samePathText(const PathName& a, const PathName& b) {
    return NormalizedPathText(a.text()) == NormalizedPathText(b.text());
}

std::string UniqueNameCandidate(std::string_view stem, int n) {
    char counter[16];
    // For n = 12345 the parts are 12 and 345, giving "012.345".
    std::snprintf(counter, sizeof counter, "%03d.%03d", (n / 1000) % 1000, n % 1000);
    return std::string(stem) + counter;
}

std::optional<PathName> uniqueName(const PathName& directory, std::string_view stem,
                                   const std::function<bool(const PathName&)>& exists) {
    for (int n = 0; n < 1000000; ++n) {
        const std::optional<PathName> candidate = join(directory, UniqueNameCandidate(stem, n));
        // The counter takes 7 characters for each n in this range, so if one name is too long, the
        // later ones are too.
        if (!candidate) return std::nullopt;
        if (!exists(*candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace pellam::installer
