/*
 * Turns what a machine holds into a map of described entries and compares two such maps. The
 * public add methods all go through the private add, which keys an entry by its kind and
 * lower-cased path, so both maps are sorted alike and differencesFrom can merge them in one pass.
 * Two entries count as equal when their descriptions are the same text, so the wording made by
 * DescribeValue and HashBytes decides what shows as a change. SortChanges then works on the
 * finished lines of differencesFrom and recognises expected ones by how they begin.
 */
#include "tests/installer_e2e/machine_snapshot.h"

#include <cstdio>

namespace pellam::test {

namespace {

// Folds A to Z alone, whatever the locale. Bytes from 0x80 up stay as they are, so names that
// differ in the case of an accented letter count as different paths.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string text) {
    for (char& c : text) c = Lower(c);
    return text;
}

// Starts with one empty part, so there is a component even for an empty path. A trailing backslash
// adds an empty last one: "C:\a\" gives "C:", "a" and "".
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts(1);
    for (char c : path) {
        if (c == '\\')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// '*' matches any run of characters, case ignored.
bool GlobMatches(const char* pattern, const char* text) {
    // The pattern's end matches just the text's end, which makes a component match whole and not
    // as a prefix.
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') {
        // Tries the star against each tail of the text, the empty one last, before giving up. So
        // "pellam-test-*" also matches "pellam-test-" with nothing after it.
        for (const char* rest = text;; ++rest) {
            if (GlobMatches(pattern + 1, rest)) return true;
            if (*rest == '\0') return false;
        }
    }
    // The end of the text is tested first, so text + 1 never steps past the terminator.
    return *text != '\0' && Lower(*pattern) == Lower(*text) && GlobMatches(pattern + 1, text + 1);
}

std::string Hex(std::uint64_t value, int digits) {
    // Room for the 16 hex digits of a 64-bit value and the NUL. The digits argument is a minimum
    // width: a longer value is not cut.
    char text[20];
    std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and pass for a control
        // character in the test below.
        const auto byte = static_cast<unsigned char>(c);
        // Doubling the backslash keeps a written-out tab, \x09, apart from data that really holds
        // those four characters.
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            quoted += "\\x" + Hex(byte, 2);
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// A string value's text without the terminating NULs it was stored with.
std::string StoredText(std::string data) {
    while (!data.empty() && data.back() == '\0') data.pop_back();
    // NULs between strings stay, and DescribeValue splits a REG_MULTI_SZ at them. Data that
    // differs just in the number of trailing NULs reads the same.
    return data;
}

// Up to and including this length the bytes are written out; longer data is shown by length and
// hash.
constexpr std::size_t kShownBytes = 64;

// The kinds of entry a listing may hold.
bool KnownKind(const std::string& what) {
    // Has to name each kind that the add methods use; FromListing would refuse a listing with one
    // that is absent here.
    for (const char* kind : {"directory", "file", "key", "value", "ini section", "ini entry"})
        if (what == kind) return true;
    return false;
}

// A path on one line of a listing: tabs and line ends written out.
std::string ListedPath(const std::string& path) {
    // Backslashes are not doubled and FromListing does not undo the escapes: a tab in a path comes
    // back as the four characters \x09. Compare a snapshot read back with another one read back.
    std::string listed;
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20)
            listed += "\\x" + Hex(byte, 2);
        else
            listed += c;
    }
    return listed;
}

}  // namespace

bool PatternCovers(const std::string& pattern, const std::string& path) {
    const auto wanted = Components(pattern), parts = Components(path);
    // A pattern deeper than the path cannot cover it, and the check keeps parts[i] in range below.
    if (wanted.size() > parts.size()) return false;
    // Components of the path beyond the pattern's last are not looked at, which is how everything
    // below a match is covered.
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (!GlobMatches(wanted[i].c_str(), parts[i].c_str())) return false;
    return true;
}

bool SnapshotFilter::excludes(const std::string& path) const {
    for (const Rule& rule : rules)
        if (PatternCovers(rule.pattern, path)) return true;
    return false;
}

std::uint64_t HashBytes(const char* data, std::size_t size, std::uint64_t hash) {
    for (std::size_t i = 0; i < size; ++i) {
        // Without the cast a negative char would be sign-extended and flip the upper bits of the
        // hash too.
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string DescribeValue(std::uint32_t type, const std::string& data) {
    switch (type) {
        case 1:  // REG_SZ
            return "REG_SZ " + Quoted(StoredText(data));
        case 2:  // REG_EXPAND_SZ
            return "REG_EXPAND_SZ " + Quoted(StoredText(data));
        case 4:  // REG_DWORD
            // A DWORD of another length falls through to the byte display at the end, so odd data
            // still shows.
            if (data.size() == 4) {
                std::uint32_t value = 0;
                // The data is little-endian, so the last byte is taken first: 01 02 00 00 becomes
                // 0x00000201.
                for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[i]);
                return "REG_DWORD 0x" + Hex(value, 8);
            }
            break;
        case 7: {  // REG_MULTI_SZ: the strings one after the other
            std::string shown = "REG_MULTI_SZ";
            std::string current;
            const std::string text = StoredText(data);
            // Runs one step past the end to write the last string, whose terminators StoredText
            // has removed. Empty data therefore shows one empty string.
            for (std::size_t i = 0; i <= text.size(); ++i) {
                if (i == text.size() || text[i] == '\0') {
                    shown += " " + Quoted(current);
                    current.clear();
                } else {
                    current += text[i];
                }
            }
            return shown;
        }
        default: break;
    }
    // Indexed by the registry's type number, so the order must stay, including the names of types
    // that returned above.
    const char* names[] = {"REG_NONE", "REG_SZ", "REG_EXPAND_SZ", "REG_BINARY", "REG_DWORD", "REG_DWORD_BIG_ENDIAN",
                           "REG_LINK", "REG_MULTI_SZ"};
    std::string shown = type < 8 ? names[type] : "type " + std::to_string(type);
    // The hash covers all the data, so a change beyond the shown length still changes the
    // description.
    if (data.size() > kShownBytes)
        return shown + " (" + std::to_string(data.size()) + " bytes, hash " +
               Hex(HashBytes(data.data(), data.size()), 16) + ")";
    for (char c : data) shown += " " + Hex(static_cast<unsigned char>(c), 2);
    return shown;
}

void MachineSnapshot::add(const std::string& what, const std::string& path, const std::string& description) {
    // A second add of the same kind and path replaces the first, spelling included. With the kind
    // in the key, a file and a directory of the same path are two entries.
    entries_[what + " " + Lowered(path)] = Entry{what, path, description};
}

void MachineSnapshot::addDirectory(const std::string& path) { add("directory", path, ""); }

void MachineSnapshot::addFile(const std::string& path, std::uint64_t size, std::uint64_t hash) {
    add("file", path, std::to_string(size) + " bytes, hash " + Hex(hash, 16));
}

void MachineSnapshot::addKey(const std::string& path) { add("key", path, ""); }

void MachineSnapshot::addValue(const std::string& keyPath, const std::string& name, std::uint32_t type,
                               const std::string& data) {
    add("value", keyPath + "\\" + (name.empty() ? "(default)" : name), DescribeValue(type, data));
}

void MachineSnapshot::addIniText(const std::string& fileName, const std::string& text) {
    std::string section;
    // Counts by lower-cased path with the section in it, so a key repeated under a second heading
    // of the same name goes on counting. The count starts anew with each call.
    std::map<std::string, int> seen;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Past the newline, or past the end for an unterminated last line; either way the loop
        // ends without an extra empty line.
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line.erase(0, first);
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            // Without a closing bracket the rest of the line is the name; text after a closing
            // bracket is dropped.
            section = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            add("ini section", fileName + " [" + section + "]", "");
            continue;
        }
        const std::size_t equals = line.find('=');
        // Without an equals sign the whole line becomes the key with an empty value, so "x" and
        // "x=" read alike. Comment lines are kept as entries in this way too.
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        std::string path = fileName + " [" + section + "] " + key;
        const int occurrence = seen[Lowered(path)]++;
        // The first occurrence keeps the plain path and the second gets " #2". Without the suffix
        // add would overwrite the earlier one.
        if (occurrence > 0) path += " #" + std::to_string(occurrence + 1);
        add("ini entry", path, Quoted(value));
    }
}

bool MachineSnapshot::has(const std::string& what, const std::string& path) const {
    return entries_.count(what + " " + Lowered(path)) != 0;
}

std::vector<std::string> MachineSnapshot::differencesFrom(const MachineSnapshot& before) const {
    std::vector<std::string> lines;
    auto old = before.entries_.begin();
    auto now = entries_.begin();
    const auto describe = [](const Entry& e) { return e.description.empty() ? "" : ": " + e.description; };
    while (old != before.entries_.end() || now != entries_.end()) {
        // Both maps are in key order, so the smaller key is absent from the other side. The end
        // tests come first because an end iterator must not be read; once one map runs out, the
        // rest of the other is all removed or all added.
        if (now == entries_.end() || (old != before.entries_.end() && old->first < now->first)) {
            lines.push_back("removed " + old->second.what + " " + old->second.path + describe(old->second));
            ++old;
        } else if (old == before.entries_.end() || now->first < old->first) {
            lines.push_back("added " + now->second.what + " " + now->second.path + describe(now->second));
            ++now;
        } else {
            // The keys are equal here, so a path that differs in case alone gives no line.
            if (old->second.description != now->second.description)
                lines.push_back("changed " + now->second.what + " " + now->second.path + ": " +
                                old->second.description + " -> " + now->second.description);
            ++old;
            ++now;
        }
    }
    return lines;
}

std::string MachineSnapshot::listing() const {
    std::string text;
    for (const auto& entry : entries_)
        text += entry.second.what + "\t" + ListedPath(entry.second.path) + "\t" + entry.second.description + "\n";
    return text;
}

bool MachineSnapshot::FromListing(const std::string& text, MachineSnapshot& snapshot, std::string& error) {
    // Earlier contents are dropped even when reading fails; the snapshot then holds the entries
    // before the bad line.
    snapshot = MachineSnapshot();
    std::size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find('\t');
        const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        // A blank line has no tabs and is refused here as well.
        if (second == std::string::npos) {
            error = "line " + std::to_string(number) + ": not \"what<TAB>path<TAB>description\"";
            return false;
        }
        const std::string what = line.substr(0, first);
        // In "key<TAB>HKCU<TAB>" the tabs are at 3 and 8, so the path takes 8 - 3 - 1 = 4
        // characters.
        const std::string path = line.substr(first + 1, second - first - 1);
        if (!KnownKind(what)) {
            error = "line " + std::to_string(number) + ": unknown entry kind \"" + what + "\"";
            return false;
        }
        if (path.empty()) {
            error = "line " + std::to_string(number) + ": no path";
            return false;
        }
        snapshot.add(what, path, line.substr(second + 1));
    }
    return true;
}

// The closing colon ends the path, so "cvmove.exe.bak" does not match. In these three constants
// the text must agree with differencesFrom to the letter, case included.
const LastingChange kSharedHelper{"added file C:\\windows\\cvmove.exe:", "the shared deferred-move helper"};
const LastingChange kFontFile{"added file C:\\windows\\Fonts\\trv10.ttf:", "the diagram font the launcher installed"};
const LastingChange kFontValue{
    "added value HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts\\TRV10 (TrueType):",
    "the diagram font's registration"};

SortedChanges SortChanges(const std::vector<std::string>& changes, const std::vector<LastingChange>& lasting) {
    SortedChanges sorted;
    std::vector<bool> seen(lasting.size(), false);
    for (const std::string& line : changes) {
        const LastingChange* known = nullptr;
        for (std::size_t i = 0; i < lasting.size(); ++i) {
            // Searching backwards from position 0 tests the beginning of the line and nothing
            // else. If several changes match, the last one gives the reason and all count as seen.
            if (line.rfind(lasting[i].line, 0) == 0) {
                known = &lasting[i];
                seen[i] = true;
            }
        }
        if (known)
            sorted.lasting.push_back(line + "  (" + known->reason + ")");
        else
            sorted.residue.push_back(line);
    }
    for (std::size_t i = 0; i < lasting.size(); ++i)
        if (!seen[i]) sorted.missing.push_back(lasting[i].line + " " + lasting[i].reason);
    return sorted;
}

}  // namespace pellam::test
