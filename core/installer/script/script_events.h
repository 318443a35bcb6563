#pragma once
// The events of an install script: the ordered steps the installer carries
// out. Each event is its kind code, the base fields every event has, then
// the fields of its kind; each kind states its layout once (Fields) for
// reading, writing and printing. The text fields are of four sorts, which
// the interpreter treats differently: texts are expanded with variables,
// expressions evaluated, variable names resolved, literals used as stored.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/installer/script/field_io.h"

namespace pellam::installer {

struct ProjectFile;

enum class EventKind : std::int32_t {
    CustomTextEvent = 0,
    CustomEvent = 2,
    CopyFiles = 3,
    CreateGroupItem = 4,
    WriteIniEntry = 5,
    SetRegistryValue = 6,
    RunProgram = 7,
    Complete = 8,
    CustomNote = 9,
    CustomValuesEvent = 10,
    ShowMessage = 11,
    PromptString = 12,
    GetWindowsDir = 14,
    GetSystemDir = 15,
    GetInstallerDir = 16,
    FindCdDrive = 17,
    GetSelectedSize = 18,
    SetString = 19,
    SetInteger = 20,
    CompareStrings = 21,
    FindFile = 22,
    ReadIniEntry = 23,
    ReadRegistryValue = 24,
    IntegerToString = 25,
    StringToInteger = 26,
    SplitPath = 27,
    AskYesNo = 28,
    GetWindowsVersion = 29,
    GetProcessor = 30,
    GetFlagA = 31,
    GetFlagB = 32,
    ShowProgress = 33,
    HideProgress = 34,
    ShowCopyNote = 35,
    HideCopyNote = 36,
    ShowNoteB = 37,
    HideNoteB = 38,
    ShowNoteC = 39,
    HideNoteC = 40,
    InstallUninstaller = 41,
    MoveFile = 42,
    DeleteFile = 43,
    BackUpFile = 44,
    DeleteGroupItem = 45,
    GetLanguageIndex = 46,
    CreateDirectory = 47,
    RunUserDialog = 48,
    ShowNote = 49,
    HideNote = 50,
    GetArgumentCount = 51,
    GetArgument = 52,
    DeleteGroup = 53,
};

// Every kind code, in code order.
const std::vector<EventKind>& AllEventKinds();
// "CopyFiles"; nullptr for a code without a kind.
const char* EventKindName(std::int32_t code);

class ScriptEvent {
public:
    virtual ~ScriptEvent() = default;

    virtual EventKind kind() const = 0;
    // The kind's fields only (the base fields are the list's).
    virtual bool readFields(ScriptFieldReader& io) = 0;
    virtual bool writeFields(ScriptFieldWriter& io) const = 0;
    virtual void printFields(ScriptFieldPrinter& io) const = 0;
    virtual bool assignFields(ScriptFieldAssigner& io) = 0;

    // Two size measures for the progress gauge, in KB; zero except for
    // CopyFiles. `projectFiles` is the document's list the event refers to.
    virtual std::int32_t sizeA(const std::vector<ProjectFile>& projectFiles) const { return 0; }
    virtual std::int32_t sizeB(const std::vector<ProjectFile>& projectFiles) const { return 0; }
    // Every kind but CustomNote.
    bool isInterpretable() const { return kind() != EventKind::CustomNote; }
    // Kinds 0, 2, 9 and 10: meant for the product's hook.
    bool isCustom() const;

    // Base fields.
    std::int32_t undoPhase = 0;  // the log phase of the event's records, 0 to 2
    std::int32_t optional = 0;
    std::string condition = "1";
    std::string comment;

    template <class IO, class R>
    static bool BaseFields(IO& io, R& r) {
        return io.integer("undoPhase", r.undoPhase) && io.integer("optional", r.optional) &&
               io.text("condition", r.condition) && io.text("comment", r.comment);
    }
};

using ScriptEventList = std::vector<std::unique_ptr<ScriptEvent>>;

// The three walks of a kind, from its Fields layout.
template <class D, EventKind K>
class EventOf : public ScriptEvent {
public:
    static constexpr EventKind kKind = K;
    EventKind kind() const override { return K; }
    bool readFields(ScriptFieldReader& io) override { return D::Fields(io, static_cast<D&>(*this)); }
    bool writeFields(ScriptFieldWriter& io) const override { return D::Fields(io, static_cast<const D&>(*this)); }
    void printFields(ScriptFieldPrinter& io) const override { D::Fields(io, static_cast<const D&>(*this)); }
    bool assignFields(ScriptFieldAssigner& io) override { return D::Fields(io, static_cast<D&>(*this)); }
};

// waitMode as stored: 0 no wait, 1 and 2 wait for the exit, 3 wait for a
// window; read as 0, 1, 2, anything else as -1 (the start then fails).
extern const CodeTranslation kWaitModeTranslation;
enum RunProgramWait : std::int32_t { kNoWait = 0, kWaitForExit = 1, kWaitForWindow = 2, kBadWaitMode = -1 };

// ---- kinds -------------------------------------------------------------------

// The kinds have a namespace of their own: the expression module's variable
// events are functions of the same names.
namespace events {

// Kinds without fields of their own.
template <EventKind K>
struct PlainEvent : EventOf<PlainEvent<K>, K> {
    template <class IO, class R>
    static bool Fields(IO&, R&) {
        return true;
    }
};
using CustomEvent = PlainEvent<EventKind::CustomEvent>;
using HideProgressEvent = PlainEvent<EventKind::HideProgress>;
using ShowCopyNoteEvent = PlainEvent<EventKind::ShowCopyNote>;
using HideCopyNoteEvent = PlainEvent<EventKind::HideCopyNote>;
using ShowNoteBEvent = PlainEvent<EventKind::ShowNoteB>;
using HideNoteBEvent = PlainEvent<EventKind::HideNoteB>;
using ShowNoteCEvent = PlainEvent<EventKind::ShowNoteC>;
using HideNoteCEvent = PlainEvent<EventKind::HideNoteC>;
using HideNoteEvent = PlainEvent<EventKind::HideNote>;

// Kinds whose one field names the variable that receives the result.
template <EventKind K>
struct VariableEvent : EventOf<VariableEvent<K>, K> {
    std::string variable;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("variable", r.variable);
    }
};
using GetWindowsDirEvent = VariableEvent<EventKind::GetWindowsDir>;
using GetSystemDirEvent = VariableEvent<EventKind::GetSystemDir>;
using GetInstallerDirEvent = VariableEvent<EventKind::GetInstallerDir>;
using GetSelectedSizeEvent = VariableEvent<EventKind::GetSelectedSize>;
using GetProcessorEvent = VariableEvent<EventKind::GetProcessor>;
using GetFlagAEvent = VariableEvent<EventKind::GetFlagA>;
using GetFlagBEvent = VariableEvent<EventKind::GetFlagB>;
using GetLanguageIndexEvent = VariableEvent<EventKind::GetLanguageIndex>;
using GetArgumentCountEvent = VariableEvent<EventKind::GetArgumentCount>;

// A variable name, then a text or an expression that gives its value.
template <EventKind K>
struct VariableValueEvent : EventOf<VariableValueEvent<K>, K> {
    std::string variable;
    std::string value;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("variable", r.variable) && io.text("value", r.value);
    }
};
using SetStringEvent = VariableValueEvent<EventKind::SetString>;            // text
using SetIntegerEvent = VariableValueEvent<EventKind::SetInteger>;          // expression
using IntegerToStringEvent = VariableValueEvent<EventKind::IntegerToString>;  // expression
using StringToIntegerEvent = VariableValueEvent<EventKind::StringToInteger>;  // text
using GetArgumentEvent = VariableValueEvent<EventKind::GetArgument>;        // expression

// One text path.
template <EventKind K>
struct PathEvent : EventOf<PathEvent<K>, K> {
    std::string path;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("path", r.path);
    }
};
using DeleteFileEvent = PathEvent<EventKind::DeleteFile>;
using BackUpFileEvent = PathEvent<EventKind::BackUpFile>;
using CreateDirectoryEvent = PathEvent<EventKind::CreateDirectory>;

struct CustomTextEvent : EventOf<CustomTextEvent, EventKind::CustomTextEvent> {
    std::string customText;
    std::int32_t customValue = 0;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("customText", r.customText) && io.integer("customValue", r.customValue);
    }
};

struct CopyFilesEvent : EventOf<CopyFilesEvent, EventKind::CopyFiles> {
    std::int32_t timeStampMode = 0;  // 0 entry's time, 1 none, 2 the package file's
    std::int32_t sourceMode = 0;     // 2 one plain file, else the packaged files
    std::int32_t storedAsIs = 0;     // 0 decompress, 1 copy the stored bytes
    std::int32_t overwriteRule = 0;
    std::int32_t inUseMode = 0;
    std::int32_t versionRule = 0;
    std::int32_t writeMode = 0;  // 0 create, 1 append
    std::int32_t installFont = 0;
    std::int32_t sharedFile = 0;
    std::int32_t registerServer = 0;
    std::int32_t setHidden = 0;
    std::int32_t setReadOnly = 0;
    std::int32_t setSystem = 0;
    std::vector<std::int32_t> files;  // indexes into the project files
    std::vector<std::string> fileNames;
    std::string wildcardSpec;  // literal
    std::string statusText;
    std::string sourceDir;
    std::string destDir;
    std::string sourceName;
    std::string destName;

    // sizeA: the KB the copy moves (what the progress gauge counts);
    // sizeB: the KB installed. A plain-file copy has no size beforehand.
    std::int32_t sizeA(const std::vector<ProjectFile>& projectFiles) const override;
    std::int32_t sizeB(const std::vector<ProjectFile>& projectFiles) const override;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("timeStampMode", r.timeStampMode) && io.integer("sourceMode", r.sourceMode) &&
               io.integer("storedAsIs", r.storedAsIs) && io.integer("overwriteRule", r.overwriteRule) &&
               io.integer("inUseMode", r.inUseMode) && io.integer("versionRule", r.versionRule) &&
               io.integer("writeMode", r.writeMode) && io.integer("installFont", r.installFont) &&
               io.integer("sharedFile", r.sharedFile) && io.integer("registerServer", r.registerServer) &&
               io.integer("setHidden", r.setHidden) && io.integer("setReadOnly", r.setReadOnly) &&
               io.integer("setSystem", r.setSystem) && io.references("files", r.files, io.projectFileCount) &&
               io.texts("fileNames", r.fileNames) && io.text("wildcardSpec", r.wildcardSpec) &&
               io.text("statusText", r.statusText) && io.text("sourceDir", r.sourceDir) &&
               io.text("destDir", r.destDir) && io.text("sourceName", r.sourceName) &&
               io.text("destName", r.destName);
    }
};

struct CreateGroupItemEvent : EventOf<CreateGroupItemEvent, EventKind::CreateGroupItem> {
    std::int32_t iconIndex = 0;
    std::int32_t showMinimized = 0;
    std::string itemName;
    std::string groupName;
    std::string commandLine;
    std::string iconPath;
    std::string workingDir;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("iconIndex", r.iconIndex) && io.integer("showMinimized", r.showMinimized) &&
               io.text("itemName", r.itemName) && io.text("groupName", r.groupName) &&
               io.text("commandLine", r.commandLine) && io.text("iconPath", r.iconPath) &&
               io.text("workingDir", r.workingDir);
    }
};

struct WriteIniEntryEvent : EventOf<WriteIniEntryEvent, EventKind::WriteIniEntry> {
    std::int32_t iniMode = 0;  // 0 to 3
    std::string iniFile;
    std::string section;
    std::string entry;
    std::string value;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("iniMode", r.iniMode) && io.text("iniFile", r.iniFile) && io.text("section", r.section) &&
               io.text("entry", r.entry) && io.text("value", r.value);
    }
};

// A 16-bit script stores only the key path and the data: the root is 1,
// the type 0 and the value name empty.
struct SetRegistryValueEvent : EventOf<SetRegistryValueEvent, EventKind::SetRegistryValue> {
    std::int32_t rootKey = 1;
    std::int32_t valueType = 0;  // 0 to 6
    std::string keyPath;
    std::string valueName;
    std::string valueData;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        if (io.narrow()) {
            return io.implied("rootKey", r.rootKey, 1) && io.implied("valueType", r.valueType, 0) &&
                   io.text("keyPath", r.keyPath) && io.implied("valueName", r.valueName, "") &&
                   io.text("valueData", r.valueData);
        }
        return io.integer("rootKey", r.rootKey) && io.integer("valueType", r.valueType) &&
               io.text("keyPath", r.keyPath) && io.text("valueName", r.valueName) &&
               io.text("valueData", r.valueData);
    }
};

struct RunProgramEvent : EventOf<RunProgramEvent, EventKind::RunProgram> {
    std::int32_t waitMode = kNoWait;
    std::int32_t showState = 0;  // 0 normal, 1 minimized, 2 maximized; version 300 files: normal
    std::int32_t useShell = 0;
    std::string windowClass;
    std::string windowTitle;
    std::string commandLine;
    std::string workingDir;
    std::string exitCodeVariable;  // integer, may be empty
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.translated("waitMode", r.waitMode, kWaitModeTranslation) &&
               (io.version() >= 301 ? io.integer("showState", r.showState) : io.implied("showState", r.showState, 0)) &&
               io.integer("useShell", r.useShell) && io.text("windowClass", r.windowClass) &&
               io.text("windowTitle", r.windowTitle) && io.text("commandLine", r.commandLine) &&
               io.text("workingDir", r.workingDir) && io.text("exitCodeVariable", r.exitCodeVariable);
    }
};

struct CompleteEvent : EventOf<CompleteEvent, EventKind::Complete> {
    std::int32_t completionMode = 0;  // 0 to 4
    std::int32_t stopRun = 0;
    std::int32_t showMessage = 0;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("completionMode", r.completionMode) &&
               io.range("completionMode", r.completionMode, 0, 4) && io.integer("stopRun", r.stopRun) &&
               io.integer("showMessage", r.showMessage);
    }
};

struct CustomNoteEvent : EventOf<CustomNoteEvent, EventKind::CustomNote> {
    std::string noteText;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("noteText", r.noteText);
    }
};

struct CustomValuesEvent : EventOf<CustomValuesEvent, EventKind::CustomValuesEvent> {
    std::string customText;
    std::int32_t customA = 0;
    std::int32_t customB = 0;
    std::int32_t customC = 0;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("customText", r.customText) && io.integer("customA", r.customA) &&
               io.integer("customB", r.customB) && io.integer("customC", r.customC);
    }
};

struct ShowMessageEvent : EventOf<ShowMessageEvent, EventKind::ShowMessage> {
    std::int32_t messageStyle = 0;
    std::string messageText;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("messageStyle", r.messageStyle) && io.text("messageText", r.messageText);
    }
};

struct PromptStringEvent : EventOf<PromptStringEvent, EventKind::PromptString> {
    std::int32_t promptStyle = 0;
    std::int32_t promptType = 0;  // 0 text, 1 directory, 2 program group
    std::int32_t createDir = 0;
    std::int32_t checkSpace = 0;
    std::string initialText;
    std::string promptText;
    std::string resultVariable;  // string
    std::string promptTitle;
    std::string requiredSpace;  // expression, units of 10 KB
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("promptStyle", r.promptStyle) && io.integer("promptType", r.promptType) &&
               io.integer("createDir", r.createDir) && io.integer("checkSpace", r.checkSpace) &&
               io.text("initialText", r.initialText) && io.text("promptText", r.promptText) &&
               io.text("resultVariable", r.resultVariable) && io.text("promptTitle", r.promptTitle) &&
               io.text("requiredSpace", r.requiredSpace);
    }
};

struct FindCdDriveEvent : EventOf<FindCdDriveEvent, EventKind::FindCdDrive> {
    std::string existsVariable;  // integer, may be empty
    std::string rootVariable;    // string, may be empty
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("existsVariable", r.existsVariable) && io.text("rootVariable", r.rootVariable);
    }
};

struct CompareStringsEvent : EventOf<CompareStringsEvent, EventKind::CompareStrings> {
    std::int32_t caseSensitive = 0;
    std::string left;
    std::string right;
    std::string variable;  // integer
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("caseSensitive", r.caseSensitive) && io.text("left", r.left) &&
               io.text("right", r.right) && io.text("variable", r.variable);
    }
};

struct FindFileEvent : EventOf<FindFileEvent, EventKind::FindFile> {
    std::int32_t searchWindow = 0;
    std::int32_t searchWhere = 0;
    std::int32_t searchCdRom = 0;
    std::int32_t searchFixed = 0;
    std::int32_t searchRemote = 0;
    std::int32_t searchSubdirs = 0;
    std::string foundVariable;  // integer, may be empty
    std::string pathVariable;   // string, may be empty
    std::string startDir;
    std::string pattern;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("searchWindow", r.searchWindow) && io.integer("searchWhere", r.searchWhere) &&
               io.integer("searchCdRom", r.searchCdRom) && io.integer("searchFixed", r.searchFixed) &&
               io.integer("searchRemote", r.searchRemote) && io.integer("searchSubdirs", r.searchSubdirs) &&
               io.text("foundVariable", r.foundVariable) && io.text("pathVariable", r.pathVariable) &&
               io.text("startDir", r.startDir) && io.text("pattern", r.pattern);
    }
};

struct ReadIniEntryEvent : EventOf<ReadIniEntryEvent, EventKind::ReadIniEntry> {
    std::string iniDir;
    std::string iniFile;
    std::string section;
    std::string entry;
    std::string existsVariable;  // integer, may be empty
    std::string valueVariable;   // string, may be empty
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("iniDir", r.iniDir) && io.text("iniFile", r.iniFile) && io.text("section", r.section) &&
               io.text("entry", r.entry) && io.text("existsVariable", r.existsVariable) &&
               io.text("valueVariable", r.valueVariable);
    }
};

// A 16-bit script stores only the key path and the two variable names: the
// root is 1 and the value name empty.
struct ReadRegistryValueEvent : EventOf<ReadRegistryValueEvent, EventKind::ReadRegistryValue> {
    std::int32_t rootKey = 1;
    std::string keyPath;
    std::string valueName;
    std::string existsVariable;  // integer, may be empty
    std::string valueVariable;   // string, may be empty
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        if (io.narrow()) {
            return io.implied("rootKey", r.rootKey, 1) && io.text("keyPath", r.keyPath) &&
                   io.implied("valueName", r.valueName, "") && io.text("existsVariable", r.existsVariable) &&
                   io.text("valueVariable", r.valueVariable);
        }
        return io.integer("rootKey", r.rootKey) && io.text("keyPath", r.keyPath) &&
               io.text("valueName", r.valueName) && io.text("existsVariable", r.existsVariable) &&
               io.text("valueVariable", r.valueVariable);
    }
};

struct SplitPathEvent : EventOf<SplitPathEvent, EventKind::SplitPath> {
    std::string path;
    std::string dirVariable;   // string, may be empty
    std::string nameVariable;  // string, may be empty
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("path", r.path) && io.text("dirVariable", r.dirVariable) &&
               io.text("nameVariable", r.nameVariable);
    }
};

struct AskYesNoEvent : EventOf<AskYesNoEvent, EventKind::AskYesNo> {
    std::int32_t messageStyle = 0;
    std::string questionText;
    std::string answerVariable;  // integer
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("messageStyle", r.messageStyle) && io.text("questionText", r.questionText) &&
               io.text("answerVariable", r.answerVariable);
    }
};

struct GetWindowsVersionEvent : EventOf<GetWindowsVersionEvent, EventKind::GetWindowsVersion> {
    std::string majorVariable;  // integer, may be empty
    std::string minorVariable;  // integer, may be empty
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("majorVariable", r.majorVariable) && io.text("minorVariable", r.minorVariable);
    }
};

struct ShowProgressEvent : EventOf<ShowProgressEvent, EventKind::ShowProgress> {
    std::int32_t progressX = 0;
    std::int32_t progressY = 0;
    std::int32_t progressStyle = 0;  // int32
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("progressX", r.progressX) && io.integer("progressY", r.progressY) &&
               io.int32("progressStyle", r.progressStyle);
    }
};

struct InstallUninstallerEvent : EventOf<InstallUninstallerEvent, EventKind::InstallUninstaller> {
    std::vector<std::int32_t> uninstallerFiles;  // indexes into the project files
    std::string targetDir;
    std::string groupName;  // may be empty
    std::string iconSpec;
    std::string appendExpression;  // expression
    std::string secondFileFlag;    // literal path: non-empty when a second file is referenced
    std::int32_t showInfo = 0;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.references("uninstallerFiles", r.uninstallerFiles, io.projectFileCount) &&
               io.text("targetDir", r.targetDir) && io.text("groupName", r.groupName) &&
               io.text("iconSpec", r.iconSpec) && io.text("appendExpression", r.appendExpression) &&
               io.path("secondFileFlag", r.secondFileFlag) && io.integer("showInfo", r.showInfo);
    }
};

struct MoveFileEvent : EventOf<MoveFileEvent, EventKind::MoveFile> {
    std::string fromPath;
    std::string toPath;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("fromPath", r.fromPath) && io.text("toPath", r.toPath);
    }
};

struct DeleteGroupItemEvent : EventOf<DeleteGroupItemEvent, EventKind::DeleteGroupItem> {
    std::string groupName;
    std::string itemName;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("groupName", r.groupName) && io.text("itemName", r.itemName);
    }
};

struct RunUserDialogEvent : EventOf<RunUserDialogEvent, EventKind::RunUserDialog> {
    std::string resultVariable;  // integer, may be empty
    std::string dialogName;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("resultVariable", r.resultVariable) && io.text("dialogName", r.dialogName);
    }
};

struct ShowNoteEvent : EventOf<ShowNoteEvent, EventKind::ShowNote> {
    std::int32_t noteX = 0;
    std::int32_t noteY = 0;
    std::int32_t noteMillis = 0;  // int32
    std::string noteTextB;
    std::string noteTextA;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("noteX", r.noteX) && io.integer("noteY", r.noteY) && io.int32("noteMillis", r.noteMillis) &&
               io.text("noteTextB", r.noteTextB) && io.text("noteTextA", r.noteTextA);
    }
};

struct DeleteGroupEvent : EventOf<DeleteGroupEvent, EventKind::DeleteGroup> {
    std::string groupName;
    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("groupName", r.groupName);
    }
};

}  // namespace events

// ---- factories -----------------------------------------------------------------

// Creates an empty event of one kind.
struct EventFactory {
    EventKind kind;
    std::function<std::unique_ptr<ScriptEvent>()> create;
};

// The factories the reader looks kind codes up in. Filled when a script is
// loaded, emptied when it is unloaded.
class EventFactoryRegistry {
public:
    void add(EventFactory factory);
    // One factory for every kind.
    void addStandardKinds();
    void clear() { factories_.clear(); }
    bool empty() const { return factories_.empty(); }
    // An empty event of that kind; nullptr for a code without a factory.
    std::unique_ptr<ScriptEvent> create(std::int32_t code) const;

private:
    std::vector<EventFactory> factories_;
};

// An empty event of the kind (nullptr for a code without a kind), without
// a registry: for the authoring tool and tests.
std::unique_ptr<ScriptEvent> CreateScriptEvent(std::int32_t code);

}  // namespace pellam::installer
