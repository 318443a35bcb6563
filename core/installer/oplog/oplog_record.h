#pragma once
// The operation log's data model: record kinds, phases and states, the
// header, the registry key and the program-group item block as the log
// stores them, and the record base that every kind extends.
//
// File layout: a header (OpLogHeader), then records up to the end of the
// file, each an envelope (kind code, phase) and the body of its kind. All
// integers are 4 bytes (the log never uses the stream's narrow mode).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/installer/porttype/fields.h"
#include "core/installer/porttype/porttype.h"

namespace pellam::installer {

enum class OpLogKind : std::int32_t {
    DirCreated = 0,
    DirRemoved = 1,
    FileMoved = 2,
    FileDeleted = 3,
    FileCreated = 4,
    FileSizeSaved = 5,
    AttributesChanged = 6,
    IniEntryInserted = 7,
    IniEntryDeleted = 8,
    IniEntryChanged = 9,
    IniSectionAdded = 10,
    IniSectionDeleted = 11,
    GroupCreated = 12,
    GroupItemCreated = 13,
    GroupDeleted = 14,
    GroupItemDeleted = 15,
    RegKeyCreated = 16,
    RegKeyDeleted = 17,
    RegValueCreated = 18,
    RegValueChanged = 19,
    RegValueDeleted = 20,
    FontAdded = 21,
    OpaqueData = 22,
    OleServerRegistered = 23,
};
constexpr std::int32_t kOpLogKindCount = 24;

// "DirCreated" ... "OleServerRegistered"; nullptr outside 0 to 23.
const char* OpLogKindName(std::int32_t kind);

// The undo attribute of the script event that made the change.
enum OpLogPhase : std::int32_t {
    UndoOnUninstall = 0,  // loaded Pending
    KeepByDefault = 1,    // loaded Kept
    NeverUndo = 2,        // dropped while loading
};
const char* OpLogPhaseName(std::int32_t phase);  // nullptr outside 0 to 2

enum class OpLogState : std::int32_t {
    Pending = 0,
    Kept = 1,
    NotUndoable = 2,
    Undone = 3,
    UndoFailed = 4,
};
const char* OpLogStateName(OpLogState state);

// Path fields live in 260-byte buffers: at most 259 characters.
constexpr std::size_t kOpLogPathSize = 260;

// Numbered language texts: number -> text, "NO SUCH STRING!!!" for a number
// the language module lacks.
using OpLogTextLookup = std::function<std::string(int number)>;
// The state text: language text 156 + state.
std::string OpLogStateText(const OpLogTextLookup& texts, OpLogState state);

// A text in double quotes with quotes, backslashes and control bytes escaped,
// as record descriptions show their texts.
std::string QuotedForDisplay(const std::string& text);

struct OpLogHeader : FieldRecord<OpLogHeader> {
    std::int32_t uninstallMode = 0;   // 0 simple, 1 advanced, 2 automatic
    std::int32_t languageIndex = 0;   // selects the language module
    std::int32_t settingsValueA = 0;  // not read by the uninstaller
    std::int32_t settingsValueB = 0;  // not read by the uninstaller
    std::int32_t undoStepMillis = 100;
    std::string productName;

    static const FieldList<OpLogHeader>& fieldList();
};

// Registry roots as the log numbers them (not the predefined-key order).
enum class OpLogRegistryRoot : std::int32_t {
    LocalMachine = 0,
    ClassesRoot = 1,
    CurrentUser = 2,
    Users = 3,
    CurrentConfig = 4,
};
const char* RegistryRootShortName(std::int32_t root);  // "HKLM" ..., "Unknown"
const char* RegistryRootLongName(std::int32_t root);   // "HKEY_LOCAL_MACHINE" ..., "Unknown"

// A registry key as the log stores it: the subkey path, then the root.
struct OpLogRegistryKey {
    char subkey[kOpLogPathSize] = {};
    std::int32_t root = 0;

    std::string shortForm() const;  // "HKLM\Software\..."
    std::string longForm() const;   // "HKEY_LOCAL_MACHINE\Software\..."
    static const FieldList<OpLogRegistryKey>& fieldList();
};

// A Program Manager item as the group service reads it (1112 bytes on file).
struct GroupItemBlock {
    static constexpr std::size_t kSize = 1112;

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t hotKey = 0;
    std::int32_t iconIndex = 0;
    std::int32_t startMinimized = 0;
    char name[60] = {};
    char commandLine[512] = {};
    char iconPath[260] = {};
    char defaultDirectory[260] = {};

    void encode(std::uint8_t (&bytes)[kSize]) const;
    void decode(const std::uint8_t (&bytes)[kSize]);
    // The texts up to their NUL or the end of their field, whichever is first.
    std::string nameText() const;
    std::string commandLineText() const;
    std::string iconPathText() const;
    std::string defaultDirectoryText() const;
};

// The text up to its NUL or the end of its buffer, whichever is first.
std::string BoundedText(const char* text, std::size_t size);
template <std::size_t N>
std::string BoundedText(const char (&text)[N]) {
    return BoundedText(text, N);
}

class OpLogRecordVisitor;

// One record of the log. Each kind (oplog_records.h) adds its body fields;
// what is done with them (reading, writing, texts) follows the kind's
// description, so the operations here serve every kind. The uninstaller's
// list owns its records.
class OpLogRecord {
public:
    virtual ~OpLogRecord() = default;

    // 1.
    OpLogKind kind() const { return kind_; }
    // 2, 3: the body alone (the envelope is the reader's and writer's).
    bool writeBody(OutputStream& out) const;
    bool readBody(InputStream& in);
    // 4: the undo actions are a visitor with one action per kind (see
    // OpLogRecordVisitor); this calls the one for this record's kind.
    bool accept(OpLogRecordVisitor& visitor) const;
    // 6: every kind but FileDeleted.
    bool isUndoable() const;
    // 7, 8: one line for the record list; label-colon-value lines.
    std::string shortText(const OpLogTextLookup& texts) const;
    std::string detailText(const OpLogTextLookup& texts) const;
    // The body's fields by name, for tools that print a log.
    std::vector<std::pair<std::string, std::string>> describe() const;

    // Phase 0 Pending, 1 or 2 Kept, then NotUndoable for a kind that cannot
    // be undone. A phase outside 0 to 2 is a failed check; the record is kept.
    void initialiseState();

    std::int32_t phase = UndoOnUninstall;
    OpLogState state = OpLogState::Pending;

protected:
    explicit OpLogRecord(OpLogKind kind) : kind_(kind) {}

private:
    OpLogKind kind_;
};

using OpLogRecordList = std::vector<std::unique_ptr<OpLogRecord>>;

// The base of the record class of kind K.
template <OpLogKind K>
class OpLogRecordOfKind : public OpLogRecord {
public:
    static constexpr OpLogKind kKind = K;

protected:
    OpLogRecordOfKind() : OpLogRecord(K) {}
};

}  // namespace pellam::installer
