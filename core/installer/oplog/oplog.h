#pragma once
// The operation log: every change the installer makes to the machine is
// written, as it happens, as one record of a binary log; the uninstaller
// reads the log back and undoes its records newest first.
//
// File layout: a header (OpLogHeader), then records up to the end of the
// file, each an envelope (kind code, phase) and the body of its kind. All
// integers are 4 bytes (the log never uses the stream's narrow mode).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "installer/porttype/fields.h"
#include "installer/porttype/porttype.h"

namespace pellam::installer {

class InstallOperations;  // the operations object the undo actions run through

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

// One record of the log. The uninstaller's list owns its records.
class OpLogRecord {
public:
    virtual ~OpLogRecord() = default;

    // 1.
    virtual OpLogKind kind() const = 0;
    // 2, 3: the body alone (the envelope is the reader's and writer's).
    virtual bool writeBody(OutputStream& out) const = 0;
    virtual bool readBody(InputStream& in) = 0;
    // 4: undoes the change through the operations object (with the null
    // writer attached). The actions come with the operations object; until
    // a kind has one, its undo fails.
    virtual bool undo(InstallOperations& operations);
    // 6: every kind but FileDeleted.
    virtual bool isUndoable() const { return true; }
    // 7, 8: one line for the record list; label-colon-value lines.
    virtual std::string shortText(const OpLogTextLookup& texts) const = 0;
    virtual std::string detailText(const OpLogTextLookup& texts) const = 0;
    // The body's fields by name, for tools that print a log.
    virtual std::vector<std::pair<std::string, std::string>> describe() const = 0;

    // Phase 0 Pending, 1 or 2 Kept, then NotUndoable for a kind that cannot
    // be undone. A phase outside 0 to 2 is a failed check; the record is kept.
    void initialiseState();

    std::int32_t phase = UndoOnUninstall;
    OpLogState state = OpLogState::Pending;
};

using OpLogRecordList = std::vector<std::unique_ptr<OpLogRecord>>;

// A record of the given kind with an empty body; nullptr for a code outside 0 to 23.
std::unique_ptr<OpLogRecord> CreateOpLogRecord(std::int32_t kind);

// Envelope and body of one record, as the writer puts it on file.
bool WriteOpLogRecord(OutputStream& out, const OpLogRecord& record);

// ---- writing ----------------------------------------------------------------

// The operations every change reports through, in the order of the writer's
// table. Each writes one record carrying the current phase. Paths longer
// than 259 characters and texts longer than 65535 are refused (nothing is
// written, the operation answers false): the reader could not load them.
class OpLogWriter {
public:
    virtual ~OpLogWriter() = default;

    std::int32_t phase() const { return phase_; }
    void setPhase(std::int32_t phase) { phase_ = phase; }

    virtual bool logDirCreated(std::string_view path) = 0;
    virtual bool logDirRemoved(std::string_view path) = 0;
    virtual bool logFileDeleted(std::string_view path) = 0;
    virtual bool logFileMoved(std::string_view from, std::string_view to) = 0;
    virtual bool logFileCreated(std::string_view path) = 0;
    virtual bool logFileSizeSaved(std::string_view path, std::int32_t size) = 0;
    virtual bool logAttributesChanged(std::string_view path, std::int32_t oldAttributes,
                                      std::int32_t newAttributes) = 0;
    virtual bool logIniSectionAdded(std::string_view file, std::string_view section) = 0;
    virtual bool logIniSectionDeleted(std::string_view file, std::string_view section) = 0;
    virtual bool logIniEntryInserted(std::string_view file, std::string_view section, std::string_view key,
                                     std::int32_t index) = 0;
    virtual bool logIniEntryDeleted(std::string_view file, std::string_view section, std::string_view key,
                                    std::string_view oldValue, std::int32_t index) = 0;
    virtual bool logIniEntryChanged(std::string_view file, std::string_view section, std::string_view key,
                                    std::string_view oldValue, std::int32_t index) = 0;
    virtual bool logGroupCreated(std::string_view group) = 0;
    virtual bool logGroupDeleted(std::string_view group) = 0;
    virtual bool logGroupItemCreated(std::string_view group, std::string_view item) = 0;
    virtual bool logGroupItemDeleted(std::string_view group, const GroupItemBlock& item) = 0;
    virtual bool logRegKeyCreated(std::int32_t root, std::string_view subkey) = 0;
    virtual bool logRegKeyDeleted(std::int32_t root, std::string_view subkey) = 0;
    virtual bool logRegValueCreated(std::int32_t root, std::string_view subkey, std::string_view valueName) = 0;
    virtual bool logRegValueChanged(std::int32_t root, std::string_view subkey, std::string_view valueName,
                                    std::int32_t oldType, std::int32_t oldSize, const void* oldData) = 0;
    virtual bool logRegValueDeleted(std::int32_t root, std::string_view subkey, std::string_view valueName,
                                    std::int32_t type, std::int32_t size, const void* data) = 0;
    virtual bool logFontAdded(std::string_view path) = 0;
    virtual bool logOleServerRegistered(std::string_view path) = 0;
    virtual bool logOpaqueData(std::int32_t identifier, std::int32_t size, const void* data) = 0;

private:
    std::int32_t phase_ = UndoOnUninstall;
};

// Does nothing: attached while nothing is to be logged (before the log is
// open, and while the uninstaller undoes changes).
class NullOpLogWriter : public OpLogWriter {
public:
    bool logDirCreated(std::string_view) override { return true; }
    bool logDirRemoved(std::string_view) override { return true; }
    bool logFileDeleted(std::string_view) override { return true; }
    bool logFileMoved(std::string_view, std::string_view) override { return true; }
    bool logFileCreated(std::string_view) override { return true; }
    bool logFileSizeSaved(std::string_view, std::int32_t) override { return true; }
    bool logAttributesChanged(std::string_view, std::int32_t, std::int32_t) override { return true; }
    bool logIniSectionAdded(std::string_view, std::string_view) override { return true; }
    bool logIniSectionDeleted(std::string_view, std::string_view) override { return true; }
    bool logIniEntryInserted(std::string_view, std::string_view, std::string_view, std::int32_t) override {
        return true;
    }
    bool logIniEntryDeleted(std::string_view, std::string_view, std::string_view, std::string_view,
                            std::int32_t) override {
        return true;
    }
    bool logIniEntryChanged(std::string_view, std::string_view, std::string_view, std::string_view,
                            std::int32_t) override {
        return true;
    }
    bool logGroupCreated(std::string_view) override { return true; }
    bool logGroupDeleted(std::string_view) override { return true; }
    bool logGroupItemCreated(std::string_view, std::string_view) override { return true; }
    bool logGroupItemDeleted(std::string_view, const GroupItemBlock&) override { return true; }
    bool logRegKeyCreated(std::int32_t, std::string_view) override { return true; }
    bool logRegKeyDeleted(std::int32_t, std::string_view) override { return true; }
    bool logRegValueCreated(std::int32_t, std::string_view, std::string_view) override { return true; }
    bool logRegValueChanged(std::int32_t, std::string_view, std::string_view, std::int32_t, std::int32_t,
                            const void*) override {
        return true;
    }
    bool logRegValueDeleted(std::int32_t, std::string_view, std::string_view, std::int32_t, std::int32_t,
                            const void*) override {
        return true;
    }
    bool logFontAdded(std::string_view) override { return true; }
    bool logOleServerRegistered(std::string_view) override { return true; }
    bool logOpaqueData(std::int32_t, std::int32_t, const void*) override { return true; }
};

// Writes records to an output stream as they come. Each record is encoded
// whole before it reaches the stream, so a refused record leaves no partial
// bytes behind.
class StreamOpLogWriter : public OpLogWriter {
public:
    explicit StreamOpLogWriter(OutputStream& out) : out_(&out) {}

    bool logDirCreated(std::string_view path) override;
    bool logDirRemoved(std::string_view path) override;
    bool logFileDeleted(std::string_view path) override;
    bool logFileMoved(std::string_view from, std::string_view to) override;
    bool logFileCreated(std::string_view path) override;
    bool logFileSizeSaved(std::string_view path, std::int32_t size) override;
    bool logAttributesChanged(std::string_view path, std::int32_t oldAttributes,
                              std::int32_t newAttributes) override;
    bool logIniSectionAdded(std::string_view file, std::string_view section) override;
    bool logIniSectionDeleted(std::string_view file, std::string_view section) override;
    bool logIniEntryInserted(std::string_view file, std::string_view section, std::string_view key,
                             std::int32_t index) override;
    bool logIniEntryDeleted(std::string_view file, std::string_view section, std::string_view key,
                            std::string_view oldValue, std::int32_t index) override;
    bool logIniEntryChanged(std::string_view file, std::string_view section, std::string_view key,
                            std::string_view oldValue, std::int32_t index) override;
    bool logGroupCreated(std::string_view group) override;
    bool logGroupDeleted(std::string_view group) override;
    bool logGroupItemCreated(std::string_view group, std::string_view item) override;
    bool logGroupItemDeleted(std::string_view group, const GroupItemBlock& item) override;
    bool logRegKeyCreated(std::int32_t root, std::string_view subkey) override;
    bool logRegKeyDeleted(std::int32_t root, std::string_view subkey) override;
    bool logRegValueCreated(std::int32_t root, std::string_view subkey, std::string_view valueName) override;
    bool logRegValueChanged(std::int32_t root, std::string_view subkey, std::string_view valueName,
                            std::int32_t oldType, std::int32_t oldSize, const void* oldData) override;
    bool logRegValueDeleted(std::int32_t root, std::string_view subkey, std::string_view valueName,
                            std::int32_t type, std::int32_t size, const void* data) override;
    bool logFontAdded(std::string_view path) override;
    bool logOleServerRegistered(std::string_view path) override;
    bool logOpaqueData(std::int32_t identifier, std::int32_t size, const void* data) override;

protected:
    StreamOpLogWriter() : out_(nullptr) {}
    // Encodes `record` with the current phase and hands it to the stream.
    virtual bool emit(OpLogRecord& record);
    void setStream(OutputStream* out) { out_ = out; }

private:
    OutputStream* out_;
};

// The installation's log: the working file "cvlog3.nnn" in a directory,
// truncated and given its header at creation; every record is flushed as it
// is written, so that the log holds every change made so far.
class FileOpLogWriter : public StreamOpLogWriter {
public:
    // nullptr when the file cannot be opened or the header cannot be
    // written; the installation then runs without a log.
    static std::unique_ptr<FileOpLogWriter> Create(const std::string& directory, const OpLogHeader& header);
    ~FileOpLogWriter() override;

    const std::string& path() const { return path_; }
    // Closes the file; later records are refused.
    bool close();

protected:
    bool emit(OpLogRecord& record) override;

private:
    FileOpLogWriter(std::string path, OwnedFile file);

    std::string path_;
    OwnedFile file_;
    FileOutputStream stream_;
};

// ---- reading ----------------------------------------------------------------

enum class OpLogError {
    None,
    Unreadable,    // the file cannot be opened or a read error occurred
    BadHeader,     // the header is incomplete or damaged
    UnknownKind,   // a kind code outside 0 to 23
    BadRecord,     // a phase or body cut short or holding a value it cannot
};

// A text in double quotes with quotes, backslashes and control bytes escaped,
// as record descriptions show their texts.
std::string QuotedForDisplay(const std::string& text);

struct OpLogReadResult {
    OpLogError error = OpLogError::None;
    std::size_t recordIndex = 0;  // records read before the failure (envelopes)
    std::size_t offset = 0;       // file offset of the failing record or header
    std::int32_t kind = -1;       // kind code of the failing record, if read
    std::size_t headerEnd = 0;    // offset just after the header (when it read)
    std::size_t completeEnd = 0;  // offset just after the last complete record
    bool ok() const { return error == OpLogError::None; }
    // "Log file contains bad data" with where and why, for tools.
    std::string describe() const;
};

struct OpLogReadOptions {
    // Keep NeverUndo records instead of dropping them (for tools that show
    // the whole log; the uninstaller drops them).
    bool keepNeverUndo = false;
};

// What the uninstaller reports for any damaged log.
extern const char kOpLogBadData[];  // "Log file contains bad data"

// Reads the header and every record up to the end of the data. End of data
// exactly between records is the normal end. On failure `records` holds the
// records read before the damage.
OpLogReadResult ReadOpLog(InputStream& in, OpLogHeader& header, OpLogRecordList& records,
                          const OpLogReadOptions& options = {});
OpLogReadResult ReadOpLogFile(const std::string& path, OpLogHeader& header, OpLogRecordList& records,
                              const OpLogReadOptions& options = {});

// ---- names and placing ------------------------------------------------------

constexpr int kOpLogNumberCount = 1000;
extern const char kWorkingOpLogName[];  // "cvlog3.nnn"
std::string NumberedOpLogName(int number);  // "cvlog3.%03d"
// `directory` joined with `name` (empty directory: `name` alone).
std::string OpLogPath(const std::string& directory, const std::string& name);

// Probing from 000 upward: the first missing number (-1 when all 1000
// exist), and the last existing number before it (-1 when 000 is missing).
int FirstMissingOpLogNumber(const std::string& directory);
int LastExistingOpLogNumber(const std::string& directory);

// True when the working log's header reads and at least one byte follows it.
bool OpLogHasRecords(const std::string& path);

// What appending a working log to an earlier log came to.
struct OpLogAppendResult {
    enum Status {
        Appended,          // every record of the working log is now in the target
        AppendedReadable,  // the records before the working log's damage are in the target; the rest are not
        NotAppended,       // the target is as it was (unless `targetRestored` says otherwise)
    } status = NotAppended;
    OpLogReadResult working;       // the working log as it read; where its damage lies
    std::size_t recordsAppended = 0;
    std::size_t targetSize = 0;    // the target's size before the append
    bool targetRestored = true;    // false: a failed append could not be cut back
    bool ok() const { return status == Appended; }
    // What went wrong, in words, for the installer's report and for tools.
    std::string describe() const;
};

// Appends the records of `workingPath` (every byte after its header) to the
// log `targetPath`, in blocks of 1024 bytes; the target's header stays. Only
// complete records are appended, so a working log cut short cannot damage
// the earlier log; those it holds after the damage are reported, not
// passed over. If writing fails part-way (a full disk), the target is cut
// back to its earlier size: a partial record would make the uninstaller
// refuse the whole log, the earlier installation's records included.
OpLogAppendResult AppendOpLogRecords(const std::string& workingPath, const std::string& targetPath);

// Where a finished installation's log goes in `uninstallDirectory`.
struct OpLogPlacement {
    enum Action { AppendToExisting, NewNumber, NoNumberFree } action = NoNumberFree;
    int number = -1;
    std::string path;  // the numbered log to append to or to create
};
OpLogPlacement PlanOpLogPlacement(const std::string& uninstallDirectory, bool extendsEarlierInstallation);

}  // namespace pellam::installer
