#pragma once
// The install controller: one installation from the control file to the
// result code. It reads "cvmain.ini", classifies the medium, loads the
// script, extracts the auxiliary files, loads the language module, opens
// the log, realizes the install screen, runs the events, places the log
// and arranges a rollback when a failed run had installed the uninstaller.
// It also serves the events: disk changes, the abort query, copies with
// retry, completion, installing the uninstaller and running programs.
//
// The script's side (what the document answers) is the scripted
// installer's; the product's variables and custom events are the product
// installer's.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/installer/controller/install_media.h"
#include "core/installer/interpreter/event_services.h"
#include "core/installer/langset/language_table.h"
#include "core/installer/media/disk_map.h"
#include "core/installer/media/file_checksums.h"
#include "core/installer/media/package_reader.h"
#include "core/installer/oplog/oplog.h"
#include "core/installer/script/install_screen_layout.h"
#include "core/installer/unattended/unattended_session.h"
#include "installer/controller/unattended_copy_questions.h"
#include "installer/langset/language_module.h"
#include "installer/media/unpack_library.h"
#include "installer/operations/install_operations.h"
#include "installer/regini/operation_failures.h"
#include "installer/screen/install_screen.h"
#include "installer/scriptdialogs/dialog_context.h"
#include "platform/win32/owned_handle.h"

namespace pellam::installer {

class InstallController : public DiskSwitcher, public ScreenController, public OperationFailures {
public:
    InstallController();
    ~InstallController() override;

    // The entry point's three operations.
    bool initialize();
    int run();
    void cleanup() { unloadScript(); }

    // ---- services of the events ----
    bool switchDisk(int diskIndex, bool force);
    bool waitForFile(int diskIndex, const std::string& path);
    // True when the user confirms leaving the installation.
    bool abortQuery();
    // Reports through the error box once the language module is loaded,
    // before that in a plain system box.
    void reportError(const char* format, ...);
    void reportText(const std::string& text);
    // OperationFailures: what the registry and INI operations report.
    void reportFailure(const std::string& message) override { reportText(message); }
    // The completion event's message for result `a`; the result as the user
    // leaves it.
    std::int32_t completionMessage(std::int32_t a);
    bool installUninstaller(const UninstallerRequest& request);
    bool runProgram(const RunProgramRequest& request);
    // Waits, while the screen stays responsive, until the script's copy
    // pacing has passed since `since` (a tick count).
    void waitCopyPacing(DWORD since);

    // DiskSwitcher, for the package reader.
    std::string diskDirectory() override { return sourceDir_; }
    bool switchDisk(int diskIndex) override { return switchDisk(diskIndex, true); }
    PackageStream* heldStream() override { return &packageStream_; }

    // ScreenController, for the install screen.
    void exitRequest(HWND focusBefore) override;
    void helpRequest(HWND focusBefore) override;
    void minimizeRequest() override;
    LRESULT screenMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- state the events read ----
    const std::string& installerDir() const { return installerDir_; }
    const std::string& sourceDir() const { return sourceDir_; }
    const std::string& argumentText() const { return argumentText_; }
    const std::string& productName() const { return productName_; }
    int languageIndex() const { return languageIndex_; }
    MediaMode mediaMode() const { return mediaMode_; }
    int currentDisk() const { return currentDisk_; }
    bool restartPending() const { return rebootReplacePending_ || systemIniChanged_; }
    void noteSystemIniChanged() { systemIniChanged_ = true; }
    void noteReplaceAtRestart() { rebootReplacePending_ = true; }
    bool eventEnabled(std::size_t index) const { return index < eventEnabled_.size() && eventEnabled_[index] != 0; }
    const DiskMap& diskMap() const { return diskMap_; }
    // The checksums of the disk map's entries; nullptr when the distribution has none.
    const FileChecksums* checksums() const { return checksums_ ? &*checksums_ : nullptr; }
    std::string packageName() const;
    InstallOperations& operations() { return operations_; }
    RegistryOperations& registry() { return operations_.registry(); }
    IniOperations& ini() { return operations_.ini(); }
    const int* cancelRequested() const { return &cancelRequested_; }
    // Before a failed copy is tried again.
    void clearCancelRequest() { cancelRequested_ = 0; }
    OpLogWriter& writer() { return *writer_; }
    const DialogContext& dialogContext() const { return dialogContext_; }
    InstallScreenWindow& screen() { return screen_; }
    UnpackLibrary& unpackLibrary() { return unpack_; }
    bool languageLoaded() const { return language_.loaded(); }
    // The unattended installation's answers and log; nullptr when a person
    // installs. Unattended, nothing waits for anyone: no window is shown, the
    // texts go to the log, and a question nobody answered fails the run.
    UnattendedSession* unattended() { return unattended_.get(); }

protected:
    // ---- what the script answers (the scripted installer) ----
    virtual bool loadScript() = 0;
    virtual void unloadScript() = 0;
    virtual std::int32_t runEvents() = 0;
    virtual void getLogSettingsValues(std::int32_t& a, std::int32_t& b) = 0;
    virtual void getUninstallParameters(std::int32_t& mode, std::int32_t& stepMillis) = 0;
    virtual bool wants3DControls() = 0;
    virtual std::string getProductName() = 0;
    virtual int getGroupsFlag() = 0;
    virtual bool buildDiskMap(DiskMap& map) = 0;
    virtual const LanguageSet* getLanguageSet() = 0;
    virtual const InstallScreen* getInstallScreen() = 0;
    virtual std::size_t getEventCount() = 0;
    virtual int getCopyPacing() = 0;

    // The attached writer: the null writer, or the working log.
    void attachWriter(OpLogWriter& writer);

private:
    int runInstallation();
    // False with what was wrong with the medium in `why` (empty: nothing known).
    bool extractAuxiliaryFiles(std::string& why);
    // The first disk's "install.crc" read and matched with the disk map;
    // false (reported) when it is there but cannot be used.
    bool loadChecksums();
    // Retry (true) or Cancel for a disk directory that is not there.
    bool askRetryMissingDisk(const std::string& text);
    // A disk-map entry copied out of the packages (unpacked when it is
    // compressed) to `to` through the copy engine, its failure flagged.
    bool copyEntry(const DiskMapEntry& entry, const std::string& to, std::string* why = nullptr);
    enum class LogPlacement { NothingToPlace, Placed, Failed };
    // Gives the working log its numbered place in the uninstall directory
    // (appended to the last log when the installation extends it, for a
    // succeeded run), with its identity kept in the product's Uninstall key.
    // NothingToPlace: no uninstaller was installed, or the log holds no record.
    LogPlacement placeLog(bool succeeded);
    // "cvmove.ini": the installed uninstaller undoes the placed log.
    bool arrangeRollback();
    // Removes what installing the uninstaller made (it is in no log), once
    // it was installed; removeUninstallerMade does it whenever, for the
    // event that fails on its way.
    void takeBackUninstaller();
    void removeUninstallerMade();
    bool loadSetupIcon();
    bool startUnattended(const std::string& logPath, const std::string& answersPath);
    // The install screen and the icon window, or (unattended) neither.
    bool realizeWindows(const InstallScreen& description);
    bool createIconWindow();
    void destroyIconWindow();
    static LRESULT CALLBACK IconWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::string sourcePath_, sourceDir_, installerDir_, argumentText_, productName_;
    MediaMode mediaMode_ = MediaMode::SingleDirectory;
    int currentDisk_ = 0;
    int sizeValue_ = 0;
    int languageIndex_ = 3;
    std::vector<int> eventEnabled_;
    std::string uninstallDir_;
    struct UninstallerMade {
        std::vector<std::string> files;  // files that were not there before
        bool registration = false;       // the Uninstall key's values were new
    } uninstallerMade_;
    std::int32_t appendToLastLog_ = 0;
    bool rebootReplacePending_ = false;
    bool systemIniChanged_ = false;
    int cancelRequested_ = 0;
    // The completion event has told the user the installation failed.
    bool failureReported_ = false;
    DiskMap diskMap_;
    std::optional<FileChecksums> checksums_;
    // The package part the copies read, open from its first entry until the
    // disk may change or the run ends.
    PackageStream packageStream_;

    NullOpLogWriter nullWriter_;
    std::unique_ptr<FileOpLogWriter> logWriter_;
    OpLogWriter* writer_ = &nullWriter_;
    InstallOperations operations_;
    bool quiet_ = true;

    LanguageModule language_;
    UnpackLibrary unpack_;
    InstallScreenWindow screen_;
    DialogContext dialogContext_;
    HICON setupIcon_ = nullptr;
    bool ownsSetupIcon_ = false;
    HWND iconWindow_ = nullptr;
    std::string helpFile_;
    std::unique_ptr<UnattendedSession> unattended_;
    std::unique_ptr<UnattendedCopyQuestions> unattendedQuestions_;
};

}  // namespace pellam::installer
