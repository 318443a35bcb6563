#pragma once
// The installer's path value: a Windows path text of at most 259 characters
// (what fits a 260-byte buffer with its NUL). It has no structure of its
// own; every operation splits the text into drive, directory, name and
// extension the way the C library's path splitting does, and joins it again.
//
// An operation whose result would not fit gives nothing instead of a cut
// path: a cut path names another file.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pellam::installer {

class PathName {
public:
    static constexpr std::size_t kMaxLength = 259;

    PathName() = default;
    // Nothing when the text is longer than kMaxLength or holds a NUL.
    static std::optional<PathName> From(std::string_view text);

    const std::string& text() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    bool empty() const { return text_.empty(); }
    bool operator==(const PathName& other) const { return text_ == other.text_; }
    bool operator!=(const PathName& other) const { return text_ != other.text_; }

private:
    std::string text_;
};

// The four parts of the standard split. "c:\dir\name.ext" gives "c:",
// "\dir\", "name", ".ext"; a network path has no drive and its server and
// share are part of the directory. Both separators count.
struct PathParts {
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;  // with its dot; the dot after the last separator
    static PathParts Split(std::string_view text);
    std::string Joined() const { return drive + directory + name + extension; }
};

// Drive and directory, with one trailing backslash removed: "c:\x.txt" gives
// "c:", "\\srv\share\x" gives "\\srv\share".
PathName directoryOf(const PathName& path);
// Name and extension.
PathName fileNameOf(const PathName& path);
// "c:" for a path with a drive, "\\server\share" for a network path (with
// or without a trailing backslash as asked); empty for a relative path.
std::optional<PathName> rootOf(const PathName& path, bool withBackslash);
// A drive letter and colon, or a server and share, with nothing after them
// but at most one backslash.
bool isRoot(const PathName& path);
// The directory, a backslash unless it ends with one or is empty, the name.
std::optional<PathName> join(const PathName& directory, std::string_view name);
// The path's file name joined to another directory.
std::optional<PathName> replaceDirectory(const PathName& path, const PathName& directory);
// The extension replaced; a leading "." is added when missing, and an empty
// extension leaves the path without one.
std::optional<PathName> withExtension(const PathName& path, std::string_view extension);
PathName withoutExtension(const PathName& path);
// "a.dll" with '_' gives "a.dl_"; a shorter extension gets the character
// appended ("a.h" gives "a.h_", "a" gives "a._"); a longer one has its last
// character replaced.
std::optional<PathName> withLastExtensionChar(const PathName& path, char character);

// The text both comparisons use: separators as backslashes, "." and ".."
// components resolved, doubled and trailing backslashes removed (the two
// leading ones of a network path kept), ASCII letters in lower case.
std::string NormalizedPathText(std::string_view text);
// Whether the path lies below the directory (not the directory itself).
bool isInside(const PathName& path, const PathName& directory);
// Whether the two texts name the same file once normalized. The Windows layer
// makes both absolute first.
bool samePathText(const PathName& a, const PathName& b);

// The name "%s%03d.%03d" for counter n (n / 1000 and n % 1000) after the stem.
std::string UniqueNameCandidate(std::string_view stem, int n);
// The first candidate in the directory for which `exists` is false, counting
// from 0; nothing when all million are taken or the name would not fit.
std::optional<PathName> uniqueName(const PathName& directory, std::string_view stem,
                                   const std::function<bool(const PathName&)>& exists);

}  // namespace pellam::installer
