#include "core/installer/txtfile/txtfile.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>

namespace pellam::installer {

namespace {

// The cast keeps bytes from 0x80 up from reaching isspace as negative values, which is undefined.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// The result is a view into the caller's text and lives no longer than that text. The second loop
// stops at begin, so text of spaces alone gives an empty view.
std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && IsSpace(text[begin])) ++begin;
    std::size_t end = text.size();
    while (end > begin && IsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// ---- line sources and sinks ------------------------------------------------------

class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line without its newline; false at the end (or on an error).
    virtual bool next(std::string& line) = 0;
    virtual bool failed() const { return false; }
};

// Splits lines by the same rules as FileLineSource, so edits of text and of files agree. It keeps
// only a view, so the text must outlive it.
class TextLineSource : public LineSource {
public:
    explicit TextLineSource(std::string_view text) : text_(text) {}
    bool next(std::string& line) override {
        // A newline ends a line rather than starting one: "a\n" gives one line, "a\n\n" gives "a"
        // and an empty line.
        if (position_ >= text_.size()) return false;
        line.clear();
        while (position_ < text_.size() && line.size() < kIniLineLimit) {
            char c = text_[position_];
            if (c == '\n') break;
            line.push_back(c);
            ++position_;
        }
        // Also runs when the limit stopped the loop: if only the newline is left, it is taken here
        // and no empty line follows.
        if (position_ < text_.size() && text_[position_] == '\n') ++position_;
        return true;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

class FileLineSource : public LineSource {
public:
    explicit FileLineSource(std::FILE* file) : file_(file) {}
    bool next(std::string& line) override {
        int c = std::fgetc(file_);
        // End of file counts only before the first character. A last line without a newline is
        // still returned, and the next call answers false.
        if (c == EOF) return false;
        line.clear();
        while (c != EOF && c != '\n') {
            line.push_back(static_cast<char>(c));
            if (line.size() == kIniLineLimit) {
                // The rest of a long line is the next line, unless only its
                // newline is left.
                c = std::fgetc(file_);
                if (c != '\n' && c != EOF) std::ungetc(c, file_);
                return true;
            }
            c = std::fgetc(file_);
        }
        return true;
    }
    // fgetc answers EOF for an error as well as for the end, so Walk asks this once the lines run
    // out.
    bool failed() const override { return std::ferror(file_) != 0; }

private:
    std::FILE* file_;
};

class LineSink {
public:
    virtual ~LineSink() = default;
    // Writes the line and a newline.
    virtual void write(std::string_view line) = 0;
    virtual bool failed() const { return false; }
};

class TextLineSink : public LineSink {
public:
    void write(std::string_view line) override {
        text.append(line);
        // Each line gets a newline, so copied text whose last line had none gains one.
        text.push_back('\n');
    }
    std::string text;
};

// The first failure sticks and later writes do nothing, so a caller can write everything and ask
// once at the end. Errors that appear only on flushing are seen when the file is closed.
class FileLineSink : public LineSink {
public:
    explicit FileLineSink(std::FILE* file) : file_(file) {}
    void write(std::string_view line) override {
        if (failed_) return;
        if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF) {
            failed_ = true;
        }
    }
    bool failed() const override { return failed_; }

private:
    std::FILE* file_;
    bool failed_ = false;
};

// ---- the walk ----------------------------------------------------------------------

class IniVisitor {
public:
    virtual ~IniVisitor() = default;
    // The handlers do nothing by default, so a visitor overrides just the events it needs.
    virtual void outside(const std::string& line) {}
    virtual void header(const std::string& line) {}
    virtual void inside(const std::string& line, const IniLine& parsed) {}
    // The section ends at another header (`atHeader`) or at the end of the file.
    virtual void endOfSection(bool atHeader) {}
    virtual void sectionMissing() {}
};

// False when reading stopped before the end of the data.
bool Walk(LineSource& source, std::string_view section, IniVisitor& visitor) {
    // Only the first section with the name is used. For A in "[A] x [B] y [A] z", taken as one
    // item per line, x is inside, and everything from [B] on is outside, the second [A] included.
    enum { Before, Inside, After } state = Before;
    std::string line;
    while (source.next(line)) {
        if (state == After) {
            visitor.outside(line);
            continue;
        }
        IniLine parsed = ClassifyIniLine(line);
        if (state == Before) {
            if (parsed.kind == IniLineKind::SectionHeader && SameName(parsed.name, section)) {
                visitor.header(line);
                state = Inside;
            } else {
                visitor.outside(line);
            }
            continue;
        }
        if (parsed.kind == IniLineKind::SectionHeader) {
            // Called before the header is passed on, so whatever the visitor adds lands at the end
            // of its own section. A repeated header of the same name ends the section too.
            visitor.endOfSection(true);
            visitor.outside(line);
            state = After;
            continue;
        }
        visitor.inside(line, parsed);
    }
    // After a read error neither closing call is made, since the section may go on in the part
    // that was not read. What the visitor has so far is incomplete.
    if (source.failed()) return false;
    // Data with no lines at all also ends up here.
    if (state == Before) visitor.sectionMissing();
    if (state == Inside) visitor.endOfSection(false);
    return true;
}

// ---- queries -------------------------------------------------------------------------

class Query : public IniVisitor {
public:
    // The request is held by reference and must outlive the query.
    explicit Query(const IniQueryRequest& request) : request_(request) {}

    void header(const std::string&) override { result.sectionFound = true; }
    void inside(const std::string& line, const IniLine& parsed) override {
        switch (request_.kind) {
            case IniQueryKind::CountEntries:
                if (parsed.kind == IniLineKind::Entry && (request_.anyKey || SameName(parsed.key, request_.key))) {
                    ++result.count;
                }
                break;
            case IniQueryKind::CountLines:
                // Comments and lines that are neither entry nor header count too; blank lines do
                // not.
                if (parsed.kind != IniLineKind::Blank) ++result.count;
                break;
            case IniQueryKind::EntryValue:
                // The increment comes last, so only entries with the wanted key advance seen_.
                // With k=a, j=b, k=c and index 1, the first k compares 0, j is skipped and the
                // second k compares 1, giving "c". A negative index matches nothing.
                if (!result.found && parsed.kind == IniLineKind::Entry && SameName(parsed.key, request_.key) &&
                    seen_++ == request_.index) {
                    result.found = true;
                    result.key = parsed.key;
                    result.value = parsed.value;
                }
                break;
            case IniQueryKind::EntryByPosition:
                // Entries of every key advance the count here: with k=a, j=b and index 1 the
                // answer is j=b.
                if (!result.found && parsed.kind == IniLineKind::Entry && seen_++ == request_.index) {
                    result.found = true;
                    result.key = parsed.key;
                    result.value = parsed.value;
                }
                break;
            case IniQueryKind::LineByPosition:
                if (!result.found && parsed.kind != IniLineKind::Blank && seen_++ == request_.index) {
                    result.found = true;
                    // The line is kept as it was read, with its indentation, whereas key and value
                    // are trimmed.
                    result.line = line;
                }
                break;
        }
    }

    IniQueryResult result;

private:
    const IniQueryRequest& request_;
    int seen_ = 0;
};

// ---- edits ---------------------------------------------------------------------------

std::string HeaderLine(std::string_view section) { return "[" + std::string(section) + "]"; }

// No spaces go around the equals sign, whatever style the replaced line had.
std::string EntryLine(std::string_view key, std::string_view value) {
    return std::string(key) + "=" + std::string(value);
}

// The edit visitor: copies every line it does not drop or replace, in order.
class IniEdit : public IniVisitor {
public:
    // Request and sink are held by reference and must outlive the edit. The two new lines are
    // built once, up front.
    IniEdit(const IniEditRequest& request, LineSink& out)
        : request_(request), out_(out), newHeader_(HeaderLine(request.section)),
          newEntry_(EntryLine(request.key, request.value)) {}

    void outside(const std::string& line) override { out_.write(line); }

    void header(const std::string& line) override {
        // With the header dropped here and each line dropped in inside, the whole section goes,
        // comments included.
        if (request_.kind != IniEditKind::DeleteSection) out_.write(line);
    }

    void inside(const std::string& line, const IniLine& parsed) override {
        bool sameKey = parsed.kind == IniLineKind::Entry && SameName(parsed.key, request_.key);
        switch (request_.kind) {
            case IniEditKind::AddSection:
                // The section is already there, so the copy comes out with the same lines.
                out_.write(line);
                return;
            case IniEditKind::DeleteSection:
                return;
            case IniEditKind::DeleteEntry:
                // counter_ advances only on entries with this key, so index 0 drops the first of
                // them. If there are fewer than index + 1, nothing is dropped.
                if (sameKey && counter_++ == request_.index) return;
                out_.write(line);
                return;
            case IniEditKind::DeleteKey:
                if (!sameKey) out_.write(line);
                return;
            case IniEditKind::SetEntry:
                // Blank lines are left out so that an entry added at the end follows the last real
                // line; endOfSection puts one back before the next header.
                if (parsed.kind == IniLineKind::Blank) return;
                // With k=a, k=b, index 1 and value n, the result is k=a, k=n. The new line uses
                // the key as the request spells it, not as the file did.
                if (sameKey && !done_ && counter_++ == request_.index) {
                    out_.write(newEntry_);
                    done_ = true;
                    return;
                }
                out_.write(line);
                return;
            case IniEditKind::InsertEntry:
                if (parsed.kind == IniLineKind::Blank) return;
                // The new entry goes before the match and both stay: k=a, k=b with index 1 and
                // value n becomes k=a, k=n, k=b.
                if (sameKey && !done_ && counter_++ == request_.index) {
                    out_.write(newEntry_);
                    done_ = true;
                }
                out_.write(line);
                return;
        }
    }

    void endOfSection(bool atHeader) override {
        if (!writesEntry()) return;
        // No entry had the requested index, so the new one goes at the end of the section, however
        // large the index was.
        if (!done_) {
            out_.write(newEntry_);
            done_ = true;
        }
        // The blank lines of the section were dropped: exactly one separates
        // it from the next section.
        if (atHeader) out_.write("");
    }

    void sectionMissing() override {
        // Setting k=v in a missing section S of a file holding "a=1" gives a=1, a blank line, [S],
        // k=v. The delete kinds add nothing.
        if (request_.kind == IniEditKind::AddSection || writesEntry()) {
            out_.write("");
            out_.write(newHeader_);
            if (writesEntry()) out_.write(newEntry_);
        }
    }

    // The file an edit creates when there is none.
    static void WriteNewFile(const IniEditRequest& request, LineSink& out) {
        // A new file starts with the header itself, without the blank line that sectionMissing
        // puts first. Delete kinds write nothing.
        bool entry = request.kind == IniEditKind::SetEntry || request.kind == IniEditKind::InsertEntry;
        if (request.kind != IniEditKind::AddSection && !entry) return;
        out.write(HeaderLine(request.section));
        if (entry) out.write(EntryLine(request.key, request.value));
    }

private:
    bool writesEntry() const {
        return request_.kind == IniEditKind::SetEntry || request_.kind == IniEditKind::InsertEntry;
    }

    const IniEditRequest& request_;
    LineSink& out_;
    std::string newHeader_;
    std::string newEntry_;
    int counter_ = 0;
    bool done_ = false;
};

// Kinds not listed here treat a missing file as success, since there is nothing to delete.
bool CreatesFile(IniEditKind kind) {
    return kind == IniEditKind::AddSection || kind == IniEditKind::SetEntry || kind == IniEditKind::InsertEntry;
}

// ---- file access -----------------------------------------------------------------

std::FILE* DefaultOpen(const char* path, const char* mode) { return std::fopen(path, mode); }
int DefaultRemove(const char* path) { return std::remove(path); }
int DefaultReplace(const char* from, const char* to) { return std::rename(from, to); }

const IniFileAccess kDefaultAccess = {DefaultOpen, DefaultRemove, DefaultReplace};
// Not owned, and never null: SetIniFileAccess puts the default table back when given null.
const IniFileAccess* g_access = &kDefaultAccess;

// Text mode: the platform's line ends are the file's line ends.
constexpr const char* kReadWriteMode = "r+t";
constexpr const char* kWriteMode = "wt";

// Asks the file system directly and not through g_access, so a replaced access table has no say
// here. Directories count as existing too.
bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Owns one open handle. Copying is disabled because two owners would close the same handle twice.
class File {
public:
    File(const std::string& path, const char* mode) : file_(g_access->open(path.c_str(), mode)) {}
    ~File() { close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    std::FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    // Can be called again, and by the destructor after an explicit close, because the handle is
    // cleared even when fclose fails. A false answer can mean buffered data was not written.
    bool close() {
        if (!file_) return true;
        bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    std::FILE* file_;
};

// Keeps the trailing separator so a file name can be appended directly: "/etc/a.ini" gives
// "/etc/". A bare file name gives an empty string, meaning the current directory.
std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.find_last_of(
#ifdef _WIN32
        "/\\:"
#else
        "/"
#endif
    );
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Only ever grows, so one process does not hand out the same number twice.
unsigned g_temporaryCounter = 0;
constexpr unsigned kTemporaryNames = 1000 * 1000;

}  // namespace

// The order of the tests decides mixed lines: blank, header, comment, entry, then other.
IniLine ClassifyIniLine(std::string_view line) {
    IniLine parsed;
    std::size_t first = 0;
    while (first < line.size() && IsSpace(line[first])) ++first;
    if (first == line.size()) {
        parsed.kind = IniLineKind::Blank;
        return parsed;
    }
    // A header needs a closing bracket with nothing but spaces after it. "[a] x=1" fails that and
    // becomes an entry with the key "[a] x".
    if (line[first] == '[') {
        std::size_t close = line.find(']', first + 1);
        if (close != std::string_view::npos) {
            std::size_t rest = close + 1;
            while (rest < line.size() && IsSpace(line[rest])) ++rest;
            if (rest == line.size()) {
                parsed.kind = IniLineKind::SectionHeader;
                // Spaces inside the brackets stay part of the name, so "[ Main ]" does not match a
                // request for "Main".
                parsed.name = std::string(line.substr(first + 1, close - first - 1));
                return parsed;
            }
        }
    }
    // Tested before the equals sign, so "; a=1" is a comment and not an entry.
    if (line[first] == ';') {
        parsed.kind = IniLineKind::Comment;
        return parsed;
    }
    // Only the first equals sign splits: "path = a=b" gives key "path" and value "a=b". "=x" is an
    // entry with an empty key.
    std::size_t equals = line.find('=');
    if (equals != std::string_view::npos) {
        parsed.kind = IniLineKind::Entry;
        parsed.key = std::string(Trim(line.substr(0, equals)));
        parsed.value = std::string(Trim(line.substr(equals + 1)));
        return parsed;
    }
    parsed.kind = IniLineKind::Other;
    return parsed;
}

// The result of Walk can be ignored because a text source never reports a failure.
std::string EditIniText(std::string_view text, const IniEditRequest& request) {
    TextLineSource source(text);
    TextLineSink sink;
    IniEdit edit(request, sink);
    Walk(source, request.section, edit);
    return sink.text;
}

std::string NewIniText(const IniEditRequest& request) {
    TextLineSink sink;
    IniEdit::WriteNewFile(request, sink);
    return sink.text;
}

IniQueryResult QueryIniText(std::string_view text, const IniQueryRequest& request) {
    TextLineSource source(text);
    Query query(request);
    Walk(source, request.section, query);
    return query.result;
}

// Returns the table in use before, so a caller can restore it later. Only the pointer is stored,
// so the table must stay alive while it is set.
const IniFileAccess* SetIniFileAccess(const IniFileAccess* access) {
    const IniFileAccess* previous = g_access;
    g_access = access ? access : &kDefaultAccess;
    return previous;
}

// The name is put in the INI file's own directory, which keeps the later rename within one file
// system. An empty answer means all the numbers are used up.
std::string NextIniTemporaryName(const std::string& iniPath) {
    std::string directory = DirectoryOf(iniPath);
    while (g_temporaryCounter < kTemporaryNames) {
        char name[32];
        // Counter 12345 gives "ini012.345".
        std::snprintf(name, sizeof name, "ini%03u.%03u", g_temporaryCounter / 1000, g_temporaryCounter % 1000);
        ++g_temporaryCounter;
        std::string path = directory + name;
        if (!Exists(path)) return path;
    }
    return std::string();
}

bool EditIniFile(const std::string& path, const IniEditRequest& request) {
    if (!Exists(path)) {
        if (!CreatesFile(request.kind)) return true;  // nothing there to remove
        File out(path, kWriteMode);
        if (!out) return false;
        FileLineSink sink(out.get());
        IniEdit::WriteNewFile(request, sink);
        bool closed = out.close();
        if (sink.failed() || !closed) {
            // There was no file before: a half-written one would be left
            // behind unlogged, so the uninstaller could never remove it.
            g_access->remove(path.c_str());
            return false;
        }
        return true;
    }

    File in(path, kReadWriteMode);
    if (!in) return false;
    std::string temporary = NextIniTemporaryName(path);
    if (temporary.empty()) return false;
    File out(temporary, kWriteMode);
    if (!out) return false;

    FileLineSource source(in.get());
    FileLineSink sink(out.get());
    IniEdit edit(request, sink);
    bool read = Walk(source, request.section, edit);
    in.close();
    bool written = out.close() && !sink.failed();
    // One step from the old lines to the new: deleting the file first would
    // leave no file at all if the program stopped or the rename failed then.
    if (!read || !written || g_access->replace(temporary.c_str(), path.c_str()) != 0) {
        // The file stays as it was; the copy goes. Should the copy not go,
        // it is only a stray "ini%03d.%03d" beside the untouched file, and the
        // edit is reported as failed either way: nothing more to do here.
        g_access->remove(temporary.c_str());
        return false;
    }
    return true;
}

bool QueryIniFile(const std::string& path, const IniQueryRequest& request, IniQueryResult& result,
                  bool* fileMissing) {
    // Cleared first and filled only after a complete walk, so a failed query never shows a partial
    // result.
    result = IniQueryResult();
    bool missing = !Exists(path);
    // Lets a caller tell an absent file from one that cannot be read; both return false.
    if (fileMissing) *fileMissing = missing;
    if (missing) return false;
    File in(path, kReadWriteMode);
    if (!in) return false;
    FileLineSource source(in.get());
    Query query(request);
    if (!Walk(source, request.section, query)) return false;
    result = query.result;
    return true;
}

// ---- shorthands ------------------------------------------------------------------------

namespace {

// Gives -1 when the file or the section is absent, and 0 when the section is empty or the existing
// file cannot be read.
int Count(const std::string& path, IniQueryRequest& request) {
    IniQueryResult result;
    bool missing = false;
    if (!QueryIniFile(path, request, result, &missing)) return missing ? -1 : 0;
    return result.sectionFound ? result.count : -1;
}

}  // namespace

int IniCountEntries(const std::string& path, std::string_view section, const char* key) {
    IniQueryRequest request;
    request.kind = IniQueryKind::CountEntries;
    request.section = std::string(section);
    // A null key counts entries of every key. It must not reach the string assignment below, which
    // is undefined for null.
    request.anyKey = key == nullptr;
    if (key) request.key = key;
    return Count(path, request);
}

int IniCountLines(const std::string& path, std::string_view section) {
    IniQueryRequest request;
    request.kind = IniQueryKind::CountLines;
    request.section = std::string(section);
    return Count(path, request);
}

bool IniGetEntryValue(const std::string& path, std::string_view section, std::string_view key, int index,
                      std::string& value) {
    IniQueryRequest request;
    request.kind = IniQueryKind::EntryValue;
    request.section = std::string(section);
    request.key = std::string(key);
    request.index = index;
    IniQueryResult result;
    // value is written only on success, so a caller can set a fallback in it beforehand.
    if (!QueryIniFile(path, request, result) || !result.found) return false;
    value = result.value;
    return true;
}

bool IniGetEntryByPosition(const std::string& path, std::string_view section, int index, std::string& key,
                           std::string& value) {
    IniQueryRequest request;
    request.kind = IniQueryKind::EntryByPosition;
    request.section = std::string(section);
    request.index = index;
    IniQueryResult result;
    if (!QueryIniFile(path, request, result) || !result.found) return false;
    // The key comes back as the file spells it.
    key = result.key;
    value = result.value;
    return true;
}

bool IniGetLineByPosition(const std::string& path, std::string_view section, int index, std::string& line) {
    IniQueryRequest request;
    request.kind = IniQueryKind::LineByPosition;
    request.section = std::string(section);
    request.index = index;
    IniQueryResult result;
    if (!QueryIniFile(path, request, result) || !result.found) return false;
    line = result.line;
    return true;
}

namespace {

// The views are copied into strings the request owns, so it does not depend on the caller's
// buffers.
bool Edit(const std::string& path, IniEditKind kind, std::string_view section, std::string_view key = {},
          std::string_view value = {}, int index = 0) {
    IniEditRequest request;
    request.kind = kind;
    request.section = std::string(section);
    request.key = std::string(key);
    request.value = std::string(value);
    request.index = index;
    return EditIniFile(path, request);
}

}  // namespace

// Also true when the section already exists; the file is then rewritten with the same lines.
bool IniAddSection(const std::string& path, std::string_view section) {
    return Edit(path, IniEditKind::AddSection, section);
}

bool IniDeleteSection(const std::string& path, std::string_view section) {
    return Edit(path, IniEditKind::DeleteSection, section);
}

bool IniDeleteEntry(const std::string& path, std::string_view section, std::string_view key, int index) {
    return Edit(path, IniEditKind::DeleteEntry, section, key, {}, index);
}

// Removes every entry with the key in the section, unlike IniDeleteEntry, which removes one by
// index.
bool IniDeleteKey(const std::string& path, std::string_view section, std::string_view key) {
    return Edit(path, IniEditKind::DeleteKey, section, key);
}

bool IniSetEntry(const std::string& path, std::string_view section, std::string_view key, std::string_view value,
                 int index) {
    return Edit(path, IniEditKind::SetEntry, section, key, value, index);
}

bool IniInsertEntry(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value, int index) {
    return Edit(path, IniEditKind::InsertEntry, section, key, value, index);
}

}  // namespace pellam::installer
