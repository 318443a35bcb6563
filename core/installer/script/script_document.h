#pragma once
// The install script ("install.inf" or "setup.inf") as one document: the
// product settings, the project's files and the builds that package them
// on disks, the event list, the components, the user dialogs, the language
// offer, the install screen and a few blocks that are kept but not used.
// Everything is in file order; each record states its layout once.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/installer/langset/language_table.h"
#include "core/installer/script/field_io.h"
#include "core/installer/script/install_screen_layout.h"
#include "core/installer/script/script_events.h"
#include "core/installer/script/user_dialog_layout.h"

namespace pellam::installer {

// First byte of the file: the width of its adaptive ints.
constexpr std::uint8_t kScriptNarrowMark = 0x10;
constexpr std::uint8_t kScriptWideMark = 0x20;
constexpr std::int32_t kScriptOldestVersion = 300;
constexpr std::int32_t kScriptNewestVersion = 302;

struct ScriptSettings {
    std::int32_t copyPacingMillis = 0;  // least duration of one file copy
    std::int32_t groupsFlag = 0;
    std::int32_t use3DControls = 0;
    std::int32_t logValueA = 0;  // int32, log header field 3
    std::int32_t logValueB = 0;  // int32, log header field 4
    std::string productName;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("copyPacingMillis", r.copyPacingMillis) && io.integer("groupsFlag", r.groupsFlag) &&
               io.integer("use3DControls", r.use3DControls) && io.int32("logValueA", r.logValueA) &&
               io.int32("logValueB", r.logValueB) && io.text("productName", r.productName);
    }
};

struct ProjectFile {
    std::int32_t auxiliary = 0;   // extracted into the installer's directory before the run
    std::int32_t compressed = 0;  // stored compressed
    std::int32_t fileFlags = 0;
    std::int32_t unpackedSize = 0;  // int32: bytes installed
    std::int32_t storedSize = 0;    // int32: bytes on the disks
    std::string projectPath;        // path
    std::string fileName;           // path, no directory

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("auxiliary", r.auxiliary) && io.integer("compressed", r.compressed) &&
               io.integer("fileFlags", r.fileFlags) && io.int32("unpackedSize", r.unpackedSize) &&
               io.int32("storedSize", r.storedSize) && io.path("projectPath", r.projectPath) &&
               io.path("fileName", r.fileName);
    }
};

// Where one file's data lies on the disks of a build.
struct PackagedFileEntry {
    std::int32_t diskIndex = 0;  // first disk, 0-based
    std::int32_t partCount = 1;  // consecutive disks the data runs over
    std::int32_t file = 0;       // index into the project files
    std::int32_t entryValueA = 0;
    std::int32_t dataOffset = 0;  // int32: offset in the first disk's package
    std::int32_t entryValueC = 0;
    PortableDate fileTime;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("diskIndex", r.diskIndex) && io.integer("partCount", r.partCount) &&
               io.reference("file", r.file, io.projectFileCount) && io.integer("entryValueA", r.entryValueA) &&
               io.int32("dataOffset", r.dataOffset) && io.integer("entryValueC", r.entryValueC) &&
               io.date("fileTime", r.fileTime);
    }
};

struct BuildDisk {
    std::string diskLabel;  // shown in the disk prompt
    std::string diskText;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.text("diskLabel", r.diskLabel) && io.text("diskText", r.diskText);
    }
};

// eventMode as stored (0 to 4) and as used: 0, 1, 1, 2, 2.
extern const CodeTranslation kEventModeTranslation;

// One packaging variant of the project.
struct Build {
    std::int32_t targetDrive = 0;  // 0 to 25
    std::int32_t buildFlagA = 0;   // 0 or 1
    std::int32_t buildFlagB = 0;   // 0 to 2
    std::int32_t sectorSize = 512;
    std::int32_t diskParamA = 9;
    std::int32_t diskParamB = 223;
    std::int32_t diskParamC = 2847;
    std::int32_t eventMode = 0;  // non-zero: custom kinds go to the product's hook
    std::int32_t packagingMode = 0;
    std::vector<std::int32_t> buildFileRefs;  // indexes into the project files
    std::vector<PackagedFileEntry> packagedFiles;
    std::vector<BuildDisk> disks;
    std::string buildName = "New Build Style";
    std::string buildPathA;
    std::string buildPathB;
    std::string buildPathC;
    PortableDate buildDate;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("targetDrive", r.targetDrive) && io.integer("buildFlagA", r.buildFlagA) &&
               io.integer("buildFlagB", r.buildFlagB) && io.integer("sectorSize", r.sectorSize) &&
               io.integer("diskParamA", r.diskParamA) && io.integer("diskParamB", r.diskParamB) &&
               io.integer("diskParamC", r.diskParamC) &&
               io.translated("eventMode", r.eventMode, kEventModeTranslation) &&
               io.integer("packagingMode", r.packagingMode) &&
               io.references("buildFileRefs", r.buildFileRefs, io.projectFileCount) &&
               WalkList(io, "packagedFiles", r.packagedFiles,
                        [&](auto& entry) { return PackagedFileEntry::Fields(io, entry); }) &&
               WalkList(io, "disks", r.disks, [&](auto& disk) { return BuildDisk::Fields(io, disk); }) &&
               io.text("buildName", r.buildName) && io.path("buildPathA", r.buildPathA) &&
               io.path("buildPathB", r.buildPathB) && io.path("buildPathC", r.buildPathC) &&
               io.date("buildDate", r.buildDate) &&
               // The checks that follow reading a build.
               io.range("targetDrive", r.targetDrive, 0, 25) && io.range("buildFlagA", r.buildFlagA, 0, 1) &&
               io.range("buildFlagB", r.buildFlagB, 0, 2) && io.range("eventMode", r.eventMode, 0, 2) &&
               io.range("sectorSize", r.sectorSize, 0, INT32_MAX) &&
               io.range("diskParamA", r.diskParamA, 0, INT32_MAX) &&
               io.range("diskParamB", r.diskParamB, 0, INT32_MAX) &&
               io.range("diskParamC", r.diskParamC, 0, INT32_MAX);
    }
};

struct BuildSet {
    std::int32_t currentBuild = 0;  // the build this installation uses
    std::vector<ProjectFile> projectFiles;
    std::vector<Build> builds;

    // The build selected by currentBuild, or nullptr when there is none.
    const Build* current() const {
        return currentBuild >= 0 && static_cast<std::size_t>(currentBuild) < builds.size()
                   ? &builds[static_cast<std::size_t>(currentBuild)]
                   : nullptr;
    }

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        if (!(io.integer("currentBuild", r.currentBuild) &&
              WalkList(io, "projectFiles", r.projectFiles,
                       [&](auto& file) { return ProjectFile::Fields(io, file); }))) {
            return false;
        }
        io.projectFileCount = r.projectFiles.size();
        return WalkList(io, "builds", r.builds, [&](auto& build) { return Build::Fields(io, build); });
    }
};

struct AssociatedFile {
    std::int32_t associatedValue = 0;
    std::string associatedPath;
    std::string associatedText;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("associatedValue", r.associatedValue) && io.text("associatedPath", r.associatedPath) &&
               io.text("associatedText", r.associatedText);
    }
};

struct Component {
    std::int32_t componentValue = 0;
    std::int32_t selectsEvents = 0;  // non-zero: lists events, else sub-components
    std::int32_t componentFlags = 0;
    std::string componentText;         // text
    std::string componentDescription;  // text
    std::string sizeExpression;        // expression
    std::string defaultExpression;     // expression
    std::vector<std::int32_t> eventRefs;      // indexes into the events
    std::vector<std::int32_t> componentRefs;  // indexes into the components

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("componentValue", r.componentValue) && io.integer("selectsEvents", r.selectsEvents) &&
               io.integer("componentFlags", r.componentFlags) && io.text("componentText", r.componentText) &&
               io.text("componentDescription", r.componentDescription) &&
               io.text("sizeExpression", r.sizeExpression) && io.text("defaultExpression", r.defaultExpression) &&
               io.references("eventRefs", r.eventRefs, io.eventCount, CountWidth::Adaptive) &&
               io.indexes("componentRefs", r.componentRefs, CountWidth::Adaptive);
    }
};

struct TextBlock {
    std::array<std::string, 8> texts;
    PortableDate textDate;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        for (auto& text : r.texts) {
            if (!io.text("text", text)) return false;
        }
        return io.date("textDate", r.textDate);
    }
};

struct OptionBlock {
    std::uint32_t optionFlags = 0;
    std::int32_t optionValueA = 0;
    std::int32_t optionValueB = 0;
    std::string optionPath;
    std::string optionText;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.unsignedInteger("optionFlags", r.optionFlags) && io.integer("optionValueA", r.optionValueA) &&
               io.integer("optionValueB", r.optionValueB) && io.path("optionPath", r.optionPath) &&
               io.text("optionText", r.optionText);
    }
};

struct UninstallOptions {
    std::int32_t uninstallMode = 0;   // log header field 1
    std::int32_t uninstallValue = 0;  // int32

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("uninstallMode", r.uninstallMode) && io.int32("uninstallValue", r.uninstallValue);
    }
};

// The languages an installation offers: the selected one (-1 none) and one
// flag per language, 11 before version 302, 20 from it.
template <class IO, class R>
bool WalkLanguageSet(IO& io, R& r) {
    auto scope = io.group("languageSet");
    const int flags = LanguageSet::FlagCount(io.version());
    if (!io.integer("selectedLanguage", r.defaultIndex)) return false;
    for (int i = 0; i < LanguageSet::kMaxFlags; ++i) {
        if (i < flags) {
            if (!io.integer("available", r.available[i])) return false;
        } else if (!io.require(r.available[i] == 0, ScriptError::CannotStore, "available",
                               "language " + std::to_string(i) + " needs version 302")) {
            return false;
        }
    }
    return true;
}

struct ScriptDocument {
    ScriptDocument() { languageSet.defaultIndex = -1; }
    ScriptDocument(ScriptDocument&&) = default;
    ScriptDocument& operator=(ScriptDocument&&) = default;

    bool narrow = false;  // 16-bit adaptive ints (first byte 0x10)
    std::int32_t version = kScriptNewestVersion;

    std::int32_t documentMarker = 0;
    std::array<std::int32_t, 5> documentStamp{};
    ScriptSettings settings;
    BuildSet buildSet;
    ScriptEventList events;
    std::vector<AssociatedFile> associatedFiles;
    std::vector<Component> components;  // versions 301 and 302
    UserDialogList userDialogs;         // versions 301 and 302
    TextBlock textBlock;
    LanguageSet languageSet;
    std::string pathA;
    std::string pathB;
    InstallScreen installScreen;
    OptionBlock optionBlock;
    UninstallOptions uninstallOptions;

    // The current build's eventMode (0 without a current build).
    std::int32_t eventMode() const {
        const Build* build = buildSet.current();
        return build != nullptr ? build->eventMode : 0;
    }

    // The first ShowProgress and the first HideProgress event (the size of
    // the list when there is none).
    struct ProgressRange {
        std::size_t show;
        std::size_t hide;
    };
    ProgressRange progressRange() const;
    // The progress gauge's total: sizeA of the events strictly between the
    // first ShowProgress and the first HideProgress (or the end) whose
    // enabled flag is set.
    template <class Enabled>
    std::int64_t progressTotal(Enabled enabled) const {
        const ProgressRange range = progressRange();
        std::int64_t total = 0;
        for (std::size_t i = range.show + 1; i < range.hide && i < events.size(); ++i) {
            if (enabled(i)) total += events[i]->sizeA(buildSet.projectFiles);
        }
        return total;
    }

    // The document fields after the width byte and the version.
    template <class IO, class R>
    static bool Fields(IO& io, R& r);
};

template <class IO, class R>
bool WalkEventList(IO& io, R& events) {
    std::int32_t count;
    if (!io.listCount("events", events, count)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        auto scope = io.item("events", static_cast<std::size_t>(i));
        auto* event = io.event(events, i);
        if (event == nullptr || !ScriptEvent::BaseFields(io, *event) || !io.eventFields(*event) ||
            !io.range("undoPhase", event->undoPhase, 0, 2)) {
            return false;
        }
    }
    io.eventCount = events.size();
    return true;
}

template <class IO, class R>
bool ScriptDocument::Fields(IO& io, R& r) {
    const bool hasComponents = io.version() >= 301;
    auto stamp = [&] {
        for (auto& value : r.documentStamp) {
            if (!io.int32("documentStamp", value)) return false;
        }
        return true;
    };
    auto components = [&] {
        if (!hasComponents) {
            return io.require(r.components.empty() && r.userDialogs.dialogs.empty(), ScriptError::CannotStore,
                              "components", "version 300 holds no components and no user dialogs");
        }
        if (!WalkList(io, "components", r.components,
                      [&](auto& component) { return Component::Fields(io, component); })) {
            return false;
        }
        // Components may name components listed after them.
        for (std::size_t i = 0; i < r.components.size(); ++i) {
            for (std::int32_t index : r.components[i].componentRefs) {
                auto scope = io.item("components", i);
                if (!io.require(index >= 0 && static_cast<std::size_t>(index) < r.components.size(),
                                ScriptError::BadReference, "componentRefs",
                                "componentRefs refers to item " + std::to_string(index) + " of " +
                                    std::to_string(r.components.size()))) {
                    return false;
                }
            }
        }
        return WalkGroup(io, "userDialogs", r.userDialogs);
    };
    return io.integer("documentMarker", r.documentMarker) && stamp() && WalkGroup(io, "settings", r.settings) &&
           WalkGroup(io, "buildSet", r.buildSet) && WalkEventList(io, r.events) &&
           WalkList(io, "associatedFiles", r.associatedFiles,
                    [&](auto& file) { return AssociatedFile::Fields(io, file); }) &&
           components() && WalkGroup(io, "textBlock", r.textBlock) && WalkLanguageSet(io, r.languageSet) &&
           io.path("pathA", r.pathA) && io.path("pathB", r.pathB) &&
           WalkGroup(io, "installScreen", r.installScreen) && WalkGroup(io, "optionBlock", r.optionBlock) &&
           WalkGroup(io, "uninstallOptions", r.uninstallOptions);
}

}  // namespace pellam::installer
