#pragma once
// What a machine holds, as flat entries that two snapshots can be compared
// by: files and directories with size and content hash, registry keys and
// values with type and data, and the lines of win.ini and system.ini. The
// walk itself is Win32 (machine_walk_win32.cpp); building entries, the
// filters and the comparison are plain and tested natively.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pellam::test {

// Paths that the walk leaves out: Wine's and the test's own changes, each
// with the reason it may change (README.md lists them). A pattern is a
// Windows path where '*' stands for any run of characters within one
// component; it leaves out the path it matches and everything below it.
// Case is ignored, as Windows ignores it.
struct SnapshotFilter {
    struct Rule {
        std::string pattern;
        std::string reason;
    };
    std::vector<Rule> rules;

    bool excludes(const std::string& path) const;
};

// True when `pattern` matches `path` or one of its leading components.
bool PatternCovers(const std::string& pattern, const std::string& path);

class MachineSnapshot {
public:
    void addDirectory(const std::string& path);
    void addFile(const std::string& path, std::uint64_t size, std::uint64_t hash);
    void addKey(const std::string& path);
    // A registry value: type as the registry numbers it, data as stored.
    void addValue(const std::string& keyPath, const std::string& name, std::uint32_t type, const std::string& data);
    // The entries of an INI file's text, as "[section] key" with their
    // values; a key that occurs more than once keeps every occurrence.
    void addIniText(const std::string& fileName, const std::string& text);

    std::size_t size() const { return entries_.size(); }
    bool has(const std::string& what, const std::string& path) const;

    // Readable differences from `before` to this one, by kind and then in
    // path order, case ignored:
    // "added file C:\...", "removed key HKCU\...", "changed value
    // HKCU\...\x: REG_SZ "a" -> REG_SZ "b"".
    std::vector<std::string> differencesFrom(const MachineSnapshot& before) const;

    // The entries as text, one a line ("what<TAB>path<TAB>description"),
    // so that a snapshot taken by one process can be compared by another.
    // A control character in a path is written as \xNN.
    std::string listing() const;
    // A listing read back; false with `error` naming the line it cannot read.
    static bool FromListing(const std::string& text, MachineSnapshot& snapshot, std::string& error);

private:
    struct Entry {
        std::string what;  // "file", "directory", "key", "value", "ini entry"
        std::string path;  // as shown
        std::string description;
    };
    void add(const std::string& what, const std::string& path, const std::string& description);

    std::map<std::string, Entry> entries_;  // by what and lower-cased path
};

// A change that stays after an uninstallation by design, known by the
// beginning of its line in `differencesFrom`.
struct LastingChange {
    std::string line;
    std::string reason;
};

// The helper the installer puts into the Windows directory for every later
// uninstallation (it deletes the uninstaller once that has ended, so it
// cannot go with it).
extern const LastingChange kSharedHelper;
// The launcher installs the diagram font into the system at its first
// start; it is the system's from then on, shared with whatever uses it.
extern const LastingChange kFontFile;
extern const LastingChange kFontValue;

// Changes sorted by the lasting ones they may hold.
struct SortedChanges {
    std::vector<std::string> lasting;  // lines of lasting changes, each followed by "  (reason)"
    std::vector<std::string> residue;  // every other line
    std::vector<std::string> missing;  // lasting changes not among them: "line reason"
};
SortedChanges SortChanges(const std::vector<std::string>& changes, const std::vector<LastingChange>& lasting);

// A 64-bit FNV-1a hash, continued from `hash` over the bytes.
std::uint64_t HashBytes(const char* data, std::size_t size, std::uint64_t hash = 14695981039346656037ull);
// "REG_SZ \"text\"", "REG_DWORD 0x00000001", "REG_BINARY 01 02 ..."; long
// data shortened to its length and hash.
std::string DescribeValue(std::uint32_t type, const std::string& data);

}  // namespace pellam::test
