#pragma once
// The installer's own INI file engine. The Windows profile functions cannot
// address one of several entries with the same key in a section (as the
// device lines of system files have), so INI files are edited as text: the
// file is read line by line, each line classified relative to one section,
// and a query observes the lines while an edit copies them, changed, to a
// temporary file that then replaces the file.
//
// Section names and keys compare case-insensitively. Lines are read with a
// limit of 1023 characters (a longer line is split); every line written ends
// with a newline. The occurrence index of an entry counts the entries with
// the same key in the section from 0, as the operation log stores it.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace pellam::installer {

// Longest line the engine reads at once, without its newline.
constexpr std::size_t kIniLineLimit = 1023;

enum class IniLineKind {
    SectionHeader,  // [name], with only whitespace around
    Comment,        // first character that is not whitespace is ';'
    Entry,          // key=value
    Blank,          // only whitespace
    Other,          // anything else
};

struct IniLine {
    IniLineKind kind = IniLineKind::Blank;
    std::string name;   // section header: the name between the brackets
    std::string key;    // entry: text before the first '=', trimmed
    std::string value;  // entry: text after it, trimmed
};

// Classifies one line (given without its newline).
IniLine ClassifyIniLine(std::string_view line);

// ---- queries (the file is only read) -------------------------------------------

// Entries with `key` in the section (any key when `key` is null); -1 when the
// file or the section does not exist; 0 when the file cannot be opened for
// reading and writing or cannot be read.
int IniCountEntries(const std::string& path, std::string_view section, const char* key);
// Non-blank lines of the section, comments included; -1 and 0 as above.
int IniCountLines(const std::string& path, std::string_view section);
// The value of the index-th (from 0) entry with `key` in the section.
bool IniGetEntryValue(const std::string& path, std::string_view section, std::string_view key, int index,
                      std::string& value);
// Key and value of the index-th entry of the section, whatever its key.
bool IniGetEntryByPosition(const std::string& path, std::string_view section, int index, std::string& key,
                           std::string& value);
// The index-th non-blank line of the section.
bool IniGetLineByPosition(const std::string& path, std::string_view section, int index, std::string& line);

// ---- edits (the file is rewritten) ---------------------------------------------
// Each fails, leaving the file as it was, when the file exists but cannot be
// opened for reading and writing, when the temporary file cannot be created
// or written, when reading fails, or when the copy cannot be put in the
// file's place. The copy replaces the file in one step, so that at every
// moment the file holds either its old or its new lines.

// Missing file: created holding the header. Missing section: a blank line
// and the header appended. Present: the file keeps its lines.
bool IniAddSection(const std::string& path, std::string_view section);
// The header and every line of the section are dropped.
bool IniDeleteSection(const std::string& path, std::string_view section);
// The index-th entry with `key` in the section is dropped.
bool IniDeleteEntry(const std::string& path, std::string_view section, std::string_view key, int index);
// Every entry with `key` in the section is dropped.
bool IniDeleteKey(const std::string& path, std::string_view section, std::string_view key);
// The index-th entry with `key` becomes "key=value"; without one, the entry is
// added at the end of the section. Blank lines in the section are dropped and
// one blank line separates it from the next section. A missing section is
// appended after a blank line; a missing file is created.
bool IniSetEntry(const std::string& path, std::string_view section, std::string_view key, std::string_view value,
                 int index);
// "key=value" goes just before the index-th entry with `key`, or at the end
// of the section; otherwise as IniSetEntry.
bool IniInsertEntry(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value, int index);

// ---- the same over text in memory ----------------------------------------------

enum class IniEditKind { AddSection, DeleteSection, DeleteEntry, DeleteKey, SetEntry, InsertEntry };

struct IniEditRequest {
    IniEditKind kind = IniEditKind::AddSection;
    std::string section;
    std::string key;
    std::string value;
    int index = 0;
};

enum class IniQueryKind { CountEntries, CountLines, EntryValue, EntryByPosition, LineByPosition };

struct IniQueryRequest {
    IniQueryKind kind = IniQueryKind::CountEntries;
    std::string section;
    std::string key;
    bool anyKey = false;  // CountEntries without a key
    int index = 0;
};

struct IniQueryResult {
    bool sectionFound = false;
    int count = 0;       // CountEntries, CountLines
    bool found = false;  // EntryValue, EntryByPosition, LineByPosition
    std::string key;
    std::string value;
    std::string line;
};

// The edit applied to the text of an existing file.
std::string EditIniText(std::string_view text, const IniEditRequest& request);
// What an edit writes when the file does not exist (empty: nothing to create).
std::string NewIniText(const IniEditRequest& request);
// The query over the text of an existing file.
IniQueryResult QueryIniText(std::string_view text, const IniQueryRequest& request);

// Runs an edit or a query on a file; the functions above are shorthands.
bool EditIniFile(const std::string& path, const IniEditRequest& request);
// False when the file does not exist, cannot be opened for reading and
// writing, or cannot be read; `result` then stays empty.
bool QueryIniFile(const std::string& path, const IniQueryRequest& request, IniQueryResult& result,
                  bool* fileMissing = nullptr);

// The file access the engine uses: the platform seam, and the place where
// tests make the temporary file, its removal or the replace fail.
struct IniFileAccess {
    std::FILE* (*open)(const char* path, const char* mode);
    // Removes a temporary file (the engine never removes the INI file).
    int (*remove)(const char* path);
    // Puts the file `from` in the place of `to` in one step, replacing `to`
    // when it exists; 0 on success. A failure leaves `to` as it was.
    int (*replace)(const char* from, const char* to);
};
// Installs `access` (nullptr: the default); answers the previous one. The
// default replaces with the C library's rename, which does so in one step
// on POSIX systems. On Windows that rename refuses an existing target, so
// edits of existing files fail there (leaving them as they were) until the
// program installs the Windows access of the installer's txtfile module.
const IniFileAccess* SetIniFileAccess(const IniFileAccess* access);

// The next free temporary name "ini%03d.%03d" in the INI file's directory;
// the counter lives for the whole run. Empty when none is free.
std::string NextIniTemporaryName(const std::string& iniPath);

}  // namespace pellam::installer
