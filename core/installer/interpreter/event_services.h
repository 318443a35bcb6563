#pragma once
// What the event interpreter asks of the install controller: the state it
// consults (log phase, enabled flags, the product's hook), the facts the
// simple actions store into variables, and one service per event kind
// whose action is the controller's. The interpreter gathers each request
// from the event's fields first: texts expanded, expressions evaluated,
// variable names resolved (a variable the request names is its storage:
// an int32, or a string buffer of kStringVariableSize bytes that a service
// fills with at most 255 characters and a NUL; nullptr when the event
// leaves it unnamed).

#include <cstdint>
#include <string>

#include "core/installer/script/script_events.h"
#include "core/installer/variables/script_variables.h"

namespace pellam::installer {

struct CopyFilesRequest {
    const events::CopyFilesEvent& event;  // flags, file references, file names, wildcard pattern
    std::string statusText;
    std::string sourceDir;
    std::string destDir;
    std::string sourceName;
    std::string destName;
};

struct GroupItemRequest {
    std::int32_t iconIndex;
    std::int32_t showMinimized;
    std::string itemName;
    std::string groupName;
    std::string commandLine;
    std::string iconPath;
    std::string workingDir;
};

struct IniWriteRequest {
    std::int32_t iniMode;
    std::string iniFile;
    std::string section;
    std::string entry;
    std::string value;
};

struct RegistryWriteRequest {
    std::int32_t rootKey;
    std::int32_t valueType;
    std::string keyPath;
    std::string valueName;
    std::string valueData;
};

struct RunProgramRequest {
    std::int32_t waitMode;  // as translated on reading; -1 makes the start fail
    std::int32_t showState;
    std::int32_t useShell;
    std::string windowClass;
    std::string windowTitle;
    std::string commandLine;
    std::string workingDir;
    std::int32_t* exitCode;
};

struct PromptRequest {
    std::int32_t promptType;
    std::int32_t createDir;
    std::int32_t checkSpace;
    std::int32_t requiredSpace;  // units of 10 KB
    std::string initialText;
    std::string promptText;
    std::string promptTitle;
    char* result;  // a string variable
};

struct FindFileRequest {
    std::int32_t searchWindow;
    std::int32_t searchWhere;
    std::int32_t searchCdRom;
    std::int32_t searchFixed;
    std::int32_t searchRemote;
    std::int32_t searchSubdirs;
    std::int32_t* found;
    char* path;
    std::string startDir;
    std::string pattern;
};

struct IniReadRequest {
    std::string iniDir;
    std::string iniFile;
    std::string section;
    std::string entry;
    std::int32_t* exists;
    char* value;
};

struct RegistryReadRequest {
    std::int32_t rootKey;
    std::string keyPath;
    std::string valueName;
    std::int32_t* exists;
    char* value;
};

struct UninstallerRequest {
    const events::InstallUninstallerEvent& event;  // the file references
    std::string targetDir;
    std::string groupName;
    std::string iconSpec;
    std::int32_t appendToLastLog;
    bool hasSecondFile;
    std::int32_t showInfo;
};

struct NoteRequest {
    std::int32_t x;
    std::int32_t y;
    std::int32_t millis;
    std::string textA;
    std::string textB;
};

class EventServices {
public:
    virtual ~EventServices() = default;

    // ---- state ----
    // The phase the log writer gives the records of the event that runs now.
    virtual void setLogPhase(std::int32_t phase) = 0;
    // Around each event of the run, for a record of what it did; an event
    // that did not succeed ends the run with `runResult`.
    virtual void eventStarting(std::size_t /*index*/) {}
    virtual void eventEnded(std::size_t /*index*/, bool /*succeeded*/, std::int32_t /*runResult*/) {}
    // A change's record did not reach the log: the run stops after the
    // event in progress and fails, whatever the event answered.
    virtual bool logFailed() { return false; }
    // Whether the user has left the installation meanwhile: no further
    // event runs, and the run fails.
    virtual bool stopRequested() { return false; }
    virtual bool eventEnabled(std::size_t index) = 0;
    // The product's hook for custom kinds (when the build's eventMode is
    // non-zero); it sets the run result itself.
    virtual bool runCustomEvent(std::size_t index, std::int32_t& runResult) = 0;

    // ---- facts for the simple actions ----
    virtual std::string windowsDirectory() = 0;
    virtual std::string systemDirectory() = 0;
    virtual std::string installerDirectory() = 0;
    // The system's version number: major in the low byte, minor in the next.
    virtual std::uint32_t windowsVersion() = 0;
    // The processor type the system reports (386, 486, 586, ...).
    virtual std::int32_t processorType() = 0;
    virtual std::int32_t languageIndex() = 0;
    virtual std::string argumentText() = 0;
    // A copied file waits for the next restart, or system.ini was written.
    virtual bool restartPending() = 0;
    // Shows the completion message for result a; answers a as the user leaves it.
    virtual std::int32_t showCompletionMessage(std::int32_t result) = 0;

    // ---- services of the event kinds ----
    virtual bool copyFiles(const CopyFilesRequest& request) = 0;
    // A CopyFiles event skipped by its condition still counts for the progress.
    virtual void countSkippedFiles(const events::CopyFilesEvent& event) = 0;
    virtual bool createGroupItem(const GroupItemRequest& request) = 0;
    virtual bool writeIniEntry(const IniWriteRequest& request) = 0;
    virtual bool setRegistryValue(const RegistryWriteRequest& request) = 0;
    virtual bool runProgram(const RunProgramRequest& request) = 0;
    virtual bool showMessage(std::int32_t messageStyle, const std::string& text) = 0;
    virtual bool promptString(const PromptRequest& request) = 0;
    virtual bool findCdDrive(std::int32_t* exists, char* root) = 0;
    virtual bool findFile(const FindFileRequest& request) = 0;
    virtual bool readIniEntry(const IniReadRequest& request) = 0;
    virtual bool readRegistryValue(const RegistryReadRequest& request) = 0;
    virtual bool askYesNo(std::int32_t messageStyle, const std::string& question, std::int32_t& answer) = 0;
    virtual bool showProgress(std::int32_t x, std::int32_t y, std::int32_t style) = 0;
    virtual bool hideProgress() = 0;
    // The information note with a language text (57, 43 or 44) at 500, 500 for 3000 ms.
    virtual bool showLanguageNote(int textNumber) = 0;
    virtual bool showNote(const NoteRequest& request) = 0;
    virtual bool hideNote() = 0;
    virtual bool installUninstaller(const UninstallerRequest& request) = 0;
    virtual bool moveFile(const std::string& from, const std::string& to) = 0;
    virtual bool deleteFile(const std::string& path) = 0;
    virtual bool backUpFile(const std::string& path) = 0;
    virtual bool createDirectory(const std::string& path) = 0;
    virtual bool deleteGroupItem(const std::string& group, const std::string& item) = 0;
    virtual bool deleteGroup(const std::string& group) = 0;
    virtual bool runUserDialog(const std::string& name, std::int32_t* result) = 0;
};

}  // namespace pellam::installer
