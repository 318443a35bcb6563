#pragma once
// The environment settings block the IDE hands to every wedge, and the
// wedge command line around it. Portable: no system headers, no I/O; the
// programs supply reading and writing of their own environment.
//
// Block syntax. A block is a run of entries; each entry is
//     name  kind-escape  value  terminator
// where the kind escape is one of
//     \r  replace the variable        \p  prepend to it
//     \a  append to it                \i  information for the wedge
// and the terminator is \n (ends the entry) or \e (ends the entry and the
// block). Everywhere else a backslash takes the next character literally,
// except:
//     \d  a double quote               \q  a single quote
//     \n  inside a name: the letter n  \r \p \a \i inside a value: the letter
//     \e  inside a name: ends the block; the unfinished name is dropped
// So "\\" is one backslash, and "\\e" (escaped backslash, then e) is not an
// end marker: a backslash always consumes the character after it, both
// while decoding and while searching for the end marker.
//
// An entry only takes effect once its terminator has been read; an entry
// still open when the text runs out is dropped (this matters only for the
// Unix variant, where the final \e is optional).
//
// Two variants share this one decoder (BlockVariant):
//   Windows  (wedge.exe): the block sits at the front of the command line,
//            optionally inside one pair of double quotes, and ends with the
//            end marker \e; see ParseWedgeCommandLine. Information entries
//            NOT_FOUND_MESSAGE and ADD_APPLETVIEWER_CLASSPATH are collected.
//            Prepend/append combine only with a non-empty current value.
//   Unix     (ptywedge): the block is a whole argument of its own, decoded
//            from its first character to its last; there is no end-marker
//            search and no quote handling (a final \e still ends an open
//            value and is optional). A block of two characters or fewer is
//            ignored. Information entries are decoded but carry no meaning
//            (call CollectInformation only for the Windows variant).
//            Prepend/append combine whenever the variable exists (set, even
//            if empty); failures to set are not reported.
// With DecodeEnvironmentBlock(text, BlockVariant::Unix) and
// ApplyEnvironmentBlock(entries, env, BlockVariant::Unix) a Unix wedge gets
// exactly those rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::wedge {

enum class BlockVariant { Windows, Unix };

enum class EntryKind { Replace, Prepend, Append, Information };

struct BlockEntry {
    EntryKind kind = EntryKind::Replace;
    std::string name;
    std::string value;

    bool operator==(const BlockEntry& other) const {
        return kind == other.kind && name == other.name && value == other.value;
    }
};

// Decodes a block into its finished entries, in block order.
//   Windows: `block` is the text from just after an opening quote (if any)
//            up to and including the end marker; decoding stops at the first
//            \e. Use ParseWedgeCommandLine to cut it out of a command line.
//   Unix:    `block` is the whole argument; two characters or fewer give no
//            entries.
std::vector<BlockEntry> DecodeEnvironmentBlock(std::string_view block, BlockVariant variant);

// What the wedge itself takes from the information entries (Windows).
struct WedgeInformation {
    std::optional<std::string> notFoundMessage;  // NOT_FOUND_MESSAGE, the last one wins
    bool addAppletviewerClasspath = false;       // ADD_APPLETVIEWER_CLASSPATH present

    // The wedge_to_wedge_flags number passed to the second stage.
    int wedgeToWedgeFlags() const { return addAppletviewerClasspath ? 1 : 0; }
};

// Names are compared exactly; other information entries are ignored.
WedgeInformation CollectInformation(const std::vector<BlockEntry>& entries);

// The new value of a variable for a replace, prepend or append entry, given
// its current value (nothing when unset). Windows combines only with a
// non-empty current value, Unix with any existing one; no separator is put
// between old and new text either way.
std::string CombinedValue(EntryKind kind, const std::optional<std::string>& current, const std::string& value,
                          BlockVariant variant);

// Access to the environment an entry list is applied to.
class EnvironmentAccess {
public:
    virtual ~EnvironmentAccess() = default;
    virtual std::optional<std::string> get(const std::string& name) = 0;
    // False when the system refused. With BlockVariant::Windows the caller
    // reports the failure (right here, while its system error is fresh);
    // ApplyEnvironmentBlock just goes on with the next entry.
    virtual bool set(const std::string& name, const std::string& value) = 0;
};

// Applies replace/prepend/append entries in order (information entries are
// skipped). Returns the number of entries whose set() failed.
int ApplyEnvironmentBlock(const std::vector<BlockEntry>& entries, EnvironmentAccess& environment,
                          BlockVariant variant);

// Position of the end marker's backslash: the scan runs from position 0;
// a backslash takes the next character with it, and a backslash followed by
// 'e' is the marker. Nothing when the line has none.
std::optional<size_t> FindEndMarker(std::string_view line);

// The command line the IDE gives to wedge.exe (the text after the program
// name): block, blanks, flags word, blanks, rest.
struct WedgeCommandLine {
    enum class Status {
        Ok,
        NoEndMarker,  // nothing else is filled in
        BadFlags,     // entries and information are filled in (they are applied first)
    };
    Status status = Status::Ok;
    bool quoted = false;               // the block was inside double quotes
    std::vector<BlockEntry> entries;   // the decoded block
    WedgeInformation information;
    std::int32_t flags = 0;
    std::string rest;                  // working directory, command, arguments: passed on unchanged
};

WedgeCommandLine ParseWedgeCommandLine(std::string_view line);

// A signed decimal number as the wedges read their numeric fields: leading
// blanks and tabs skipped, an optional sign, at least one digit, and a value
// from -2^31 to 2^32-1 (so both signed words and process ids fit). `end` receives the position after the last digit.
// With `whole` set, only trailing blanks and tabs may follow.
std::optional<std::int64_t> ReadDecimal(std::string_view text, size_t* end = nullptr, bool whole = false);

}  // namespace pellam::wedge
