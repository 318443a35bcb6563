#include "core/installer/script/script_events.h"

#include <algorithm>

#include "core/installer/script/script_document.h"

namespace pellam::installer {

using namespace events;

namespace {

// Stored code first, meaning second. Codes 1 and 2 share kWaitForExit, so the meaning alone
// doesn't tell which of them was stored.
const CodeTranslation::Pair kWaitModePairs[] = {{0, kNoWait}, {1, kWaitForExit}, {2, kWaitForExit}, {3, kWaitForWindow}};

struct KindEntry {
    EventKind kind;
    const char* name;
    std::unique_ptr<ScriptEvent> (*create)();
};

// Gives every event class the same plain function signature, so that the table can hold its
// address.
template <class E>
std::unique_ptr<ScriptEvent> Make() {
    return std::make_unique<E>();
}

// The enumerator's spelling becomes the text EventKindName returns, so renaming an enumerator
// changes that text too.
#define PELLAM_EVENT_KIND(Name, Class) {EventKind::Name, #Name, &Make<Class>}

// Every kind in code order: its name and its factory.
const KindEntry kKinds[] = {
    PELLAM_EVENT_KIND(CustomTextEvent, CustomTextEvent),
    PELLAM_EVENT_KIND(CustomEvent, CustomEvent),
    PELLAM_EVENT_KIND(CopyFiles, CopyFilesEvent),
    PELLAM_EVENT_KIND(CreateGroupItem, CreateGroupItemEvent),
    PELLAM_EVENT_KIND(WriteIniEntry, WriteIniEntryEvent),
    PELLAM_EVENT_KIND(SetRegistryValue, SetRegistryValueEvent),
    PELLAM_EVENT_KIND(RunProgram, RunProgramEvent),
    PELLAM_EVENT_KIND(Complete, CompleteEvent),
    PELLAM_EVENT_KIND(CustomNote, CustomNoteEvent),
    PELLAM_EVENT_KIND(CustomValuesEvent, CustomValuesEvent),
    PELLAM_EVENT_KIND(ShowMessage, ShowMessageEvent),
    PELLAM_EVENT_KIND(PromptString, PromptStringEvent),
    PELLAM_EVENT_KIND(GetWindowsDir, GetWindowsDirEvent),
    PELLAM_EVENT_KIND(GetSystemDir, GetSystemDirEvent),
    PELLAM_EVENT_KIND(GetInstallerDir, GetInstallerDirEvent),
    PELLAM_EVENT_KIND(FindCdDrive, FindCdDriveEvent),
    PELLAM_EVENT_KIND(GetSelectedSize, GetSelectedSizeEvent),
    PELLAM_EVENT_KIND(SetString, SetStringEvent),
    PELLAM_EVENT_KIND(SetInteger, SetIntegerEvent),
    PELLAM_EVENT_KIND(CompareStrings, CompareStringsEvent),
    PELLAM_EVENT_KIND(FindFile, FindFileEvent),
    PELLAM_EVENT_KIND(ReadIniEntry, ReadIniEntryEvent),
    PELLAM_EVENT_KIND(ReadRegistryValue, ReadRegistryValueEvent),
    PELLAM_EVENT_KIND(IntegerToString, IntegerToStringEvent),
    PELLAM_EVENT_KIND(StringToInteger, StringToIntegerEvent),
    PELLAM_EVENT_KIND(SplitPath, SplitPathEvent),
    PELLAM_EVENT_KIND(AskYesNo, AskYesNoEvent),
    PELLAM_EVENT_KIND(GetWindowsVersion, GetWindowsVersionEvent),
    PELLAM_EVENT_KIND(GetProcessor, GetProcessorEvent),
    PELLAM_EVENT_KIND(GetFlagA, GetFlagAEvent),
    PELLAM_EVENT_KIND(GetFlagB, GetFlagBEvent),
    PELLAM_EVENT_KIND(ShowProgress, ShowProgressEvent),
    PELLAM_EVENT_KIND(HideProgress, HideProgressEvent),
    PELLAM_EVENT_KIND(ShowCopyNote, ShowCopyNoteEvent),
    PELLAM_EVENT_KIND(HideCopyNote, HideCopyNoteEvent),
    PELLAM_EVENT_KIND(ShowNoteB, ShowNoteBEvent),
    PELLAM_EVENT_KIND(HideNoteB, HideNoteBEvent),
    PELLAM_EVENT_KIND(ShowNoteC, ShowNoteCEvent),
    PELLAM_EVENT_KIND(HideNoteC, HideNoteCEvent),
    PELLAM_EVENT_KIND(InstallUninstaller, InstallUninstallerEvent),
    PELLAM_EVENT_KIND(MoveFile, MoveFileEvent),
    PELLAM_EVENT_KIND(DeleteFile, DeleteFileEvent),
    PELLAM_EVENT_KIND(BackUpFile, BackUpFileEvent),
    PELLAM_EVENT_KIND(DeleteGroupItem, DeleteGroupItemEvent),
    PELLAM_EVENT_KIND(GetLanguageIndex, GetLanguageIndexEvent),
    PELLAM_EVENT_KIND(CreateDirectory, CreateDirectoryEvent),
    PELLAM_EVENT_KIND(RunUserDialog, RunUserDialogEvent),
    PELLAM_EVENT_KIND(ShowNote, ShowNoteEvent),
    PELLAM_EVENT_KIND(HideNote, HideNoteEvent),
    PELLAM_EVENT_KIND(GetArgumentCount, GetArgumentCountEvent),
    PELLAM_EVENT_KIND(GetArgument, GetArgumentEvent),
    PELLAM_EVENT_KIND(DeleteGroup, DeleteGroupEvent),
};

#undef PELLAM_EVENT_KIND

// Compares as integers, so any code can be passed in. Gaps in the numbering, such as 1 and 13,
// give nullptr.
const KindEntry* FindKind(std::int32_t code) {
    for (const KindEntry& entry : kKinds) {
        if (static_cast<std::int32_t>(entry.kind) == code) return &entry;
    }
    return nullptr;
}

// The KB a file's data takes, as the copy engine counts it.
std::int32_t Kilobytes(std::int32_t bytes) { return bytes > 0 ? bytes / 1024 : 0; }

// Adds `measure` over the files the indexes name. An index listed twice counts twice.
template <class Measure>
std::int32_t SumOverFiles(const std::vector<std::int32_t>& files, const std::vector<ProjectFile>& projectFiles,
                          Measure measure) {
    // Each file adds at most 2097151 KB, so about a thousand huge files would overflow 32 bits.
    // The sum is kept in 64 bits and capped on return.
    std::int64_t total = 0;
    for (std::int32_t index : files) {
        // A negative index or one past the end adds nothing, so a bad reference lowers the total
        // instead of reading outside the list.
        if (index >= 0 && static_cast<std::size_t>(index) < projectFiles.size()) {
            total += measure(projectFiles[static_cast<std::size_t>(index)]);
        }
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
}

}  // namespace

// The 4 is the number of pairs in kWaitModePairs and must change with it.
const CodeTranslation kWaitModeTranslation = {kWaitModePairs, 4, true, kBadWaitMode, -1};

const std::vector<EventKind>& AllEventKinds() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::vector<EventKind> kinds = [] {
        std::vector<EventKind> all;
        for (const KindEntry& entry : kKinds) all.push_back(entry.kind);
        return all;
    }();
    return kinds;
}

const char* EventKindName(std::int32_t code) {
    const KindEntry* entry = FindKind(code);
    return entry != nullptr ? entry->name : nullptr;
}

bool ScriptEvent::isCustom() const {
    switch (kind()) {
    case EventKind::CustomTextEvent:
    case EventKind::CustomEvent:
    case EventKind::CustomNote:
    case EventKind::CustomValuesEvent:
        return true;
    default:
        return false;
    }
}

// Rounding down happens per file, before adding: two files of 1536 bytes count as 1 + 1 = 2 KB,
// not 3.
std::int32_t events::CopyFilesEvent::sizeA(const std::vector<ProjectFile>& projectFiles) const {
    if (sourceMode == 2) return 0;
    return SumOverFiles(files, projectFiles, [this](const ProjectFile& file) {
        // Decompressing moves the unpacked bytes, copying as stored the stored ones.
        const bool stored = storedAsIs != 0 && file.compressed != 0;
        // With storedAsIs set, a compressed file of 4096 stored and 10240 unpacked bytes counts 4
        // KB; otherwise it counts 10.
        return Kilobytes(stored ? file.storedSize : file.unpackedSize);
    });
}

// Ignores storedAsIs, so it can differ from sizeA only when that is set and a listed file is
// compressed.
std::int32_t events::CopyFilesEvent::sizeB(const std::vector<ProjectFile>& projectFiles) const {
    if (sourceMode == 2) return 0;
    return SumOverFiles(files, projectFiles, [](const ProjectFile& file) { return Kilobytes(file.unpackedSize); });
}

void EventFactoryRegistry::add(EventFactory factory) { factories_.push_back(std::move(factory)); }

void EventFactoryRegistry::addStandardKinds() {
    for (const KindEntry& entry : kKinds) add({entry.kind, entry.create});
}

std::unique_ptr<ScriptEvent> EventFactoryRegistry::create(std::int32_t code) const {
    // The first match wins: a factory added before the standard ones replaces the standard one for
    // its kind, while one added after them is not reached.
    for (const EventFactory& factory : factories_) {
        if (static_cast<std::int32_t>(factory.kind) == code) return factory.create();
    }
    return nullptr;
}

std::unique_ptr<ScriptEvent> CreateScriptEvent(std::int32_t code) {
    const KindEntry* entry = FindKind(code);
    return entry != nullptr ? entry->create() : nullptr;
}

}  // namespace pellam::installer
