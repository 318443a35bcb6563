#include "installer/controller/install_controller.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "core/installer/check/check.h"
#include "core/installer/langset/language_texts.h"
#include "core/installer/media/find_cd_drive.h"
#include "core/installer/media/package_names.h"
#include "core/installer/oplog/text_format.h"
#include "installer/controller/control_file.h"
#include "installer/controls3d/controls_3d.h"
#include "installer/deferredmove/deferred_move.h"
#include "installer/dialogs/dialog_base.h"
#include "installer/dialogs/message_pump.h"
#include "installer/fpath/system_folders.h"
#include "installer/groups/group_service_holder.h"
#include "installer/media/system_drives.h"
#include "installer/msgbox/error_box.h"
#include "installer/msgbox/message_box.h"
#include "installer/operations/checked_source.h"
#include "installer/operations/copy_engine.h"
#include "installer/regini/log_identity_registration.h"
#include "installer/scriptdialogs/message_events.h"
#include "installer/scriptdialogs/note_window.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {

constexpr std::size_t kReportLength = 512;
constexpr int kHelpCommand = 200;
constexpr char kIconWindowClass[] = "wndclassic";
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kLogNotPlaced[] =
    "The installation's log could not be put beside the uninstaller; the installation is undone";

// Waits for `milliseconds` since `since` while the screen stays responsive.
void PumpUntil(DWORD since, DWORD milliseconds) {
    while (GetTickCount() - since < milliseconds) {
        // Through the dialogs' pump: the progress window's keys are heard.
        Pump().pumpPending();
        Sleep(5);
    }
}

// The shell takes the program and its parameters apart: the command's first
// word, or its quoted first part (a path with blanks), and the rest.
void SplitCommand(const std::string& command, std::string& file, std::string& parameters) {
    std::size_t end;
    if (!command.empty() && command[0] == '"') {
        end = command.find('"', 1);
        file = command.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        end = end == std::string::npos ? command.size() : end + 1;
    } else {
        end = std::min(command.find(' '), command.size());
        file = command.substr(0, end);
    }
    const std::size_t start = command.find_first_not_of(' ', end);
    parameters = start == std::string::npos ? std::string() : command.substr(start);
}

// The working log to its place; on another drive than the installer's
// directory (a rename cannot cross drives), copied and then deleted.
bool MoveLog(const std::string& from, const std::string& to) {
    if (MoveFileA(from.c_str(), to.c_str())) return true;
    if (!CopyFileA(from.c_str(), to.c_str(), TRUE)) return false;
    if (DeleteFileA(from.c_str())) return true;
    DeleteFileA(to.c_str());
    return false;
}

}  // namespace

InstallController::InstallController() { operations_.setQuiet(true); }

InstallController::~InstallController() {
    destroyIconWindow();
    // An icon from LoadIconA is shared and must not be destroyed; one from ExtractIconA belongs to
    // the caller.
    if (ownsSetupIcon_ && setupIcon_ != nullptr) DestroyIcon(setupIcon_);
}

void InstallController::attachWriter(OpLogWriter& writer) {
    writer_ = &writer;
    operations_.attachWriter(writer);
}

// Quiet mode drops the text, an unattended run logs it, and otherwise a box shows it. The plain
// system box serves the time before the language module is loaded.
void InstallController::reportText(const std::string& text) {
    if (quiet_) return;
    if (unattended_) {
        unattended_->error(text);
        return;
    }
    if (language_.loaded()) {
        // The text goes in as an argument, so a percent sign in a path is not read as a format.
        ShowErrorBox(nullptr, "%s", text.c_str());
    } else {
        MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK);
    }
}

void InstallController::reportError(const char* format, ...) {
    // Longer messages are cut to 512 characters.
    char text[kReportLength + 1];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // The control file and the start are reported whatever the quiet mode.
    const bool quiet = quiet_;
    quiet_ = false;
    reportText(text);
    // Puts the earlier mode back, so later calls of reportText() are as quiet as before.
    quiet_ = quiet;
}

bool InstallController::initialize() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const ControlFile control = ReadControlFile(ControlFilePath());
    if (control.unattended && !startUnattended(control.logPath, control.answersPath)) return false;
    if (control.sourcePath.empty()) {
        reportError("p or sz undefined in cvmain.ini");
        return false;
    }
    sourceDir_ = SourceDirectoryOf(control.sourcePath);
    SystemDrives drives;
    const char letter = sourceDir_.size() >= 2 && sourceDir_[1] == ':' ? sourceDir_[0] : '\0';
    const int driveClass = letter != '\0' ? ClassifyDrive(drives, letter) : kClassNetwork;
    if (!ChooseMediaMode(driveClass, sourceDir_, mediaMode_)) {
        reportError("Invalid packaging-media combination");
        return false;
    }
    sourcePath_ = JoinPath(sourceDir_, LastPathName(control.sourcePath));
    installerDir_ = ProgramDirectory();
    argumentText_ = control.argumentText;
    sizeValue_ = control.sizeValue;
    if (sizeValue_ == 0) {
        reportError("p or sz undefined in cvmain.ini");
        return false;
    }
    return loadScript();
}

bool InstallController::startUnattended(const std::string& logPath, const std::string& answersPath) {
    // Without its log an unattended run has nowhere to say anything: it
    // ends before it begins, and "r" is not written.
    unattended_ = UnattendedSession::Open(logPath, answersPath);
    if (!unattended_) return false;
    // Sends the messages of file operations to the log, where they would otherwise need somebody
    // to see them.
    operations_.setErrorDisplay([this](const std::string& text) { unattended_->error(text); });
    // The questions object refers to the session, so the session has to exist first and outlive
    // it.
    unattendedQuestions_ = std::make_unique<UnattendedCopyQuestions>(*unattended_);
    operations_.setQuestions(*unattendedQuestions_);
    SetCheckDiagnosticsFile(logPath);
    // Errors in the answers are looked at only now, when the log is open and can take the message.
    if (!unattended_->answerErrors().empty()) {
        unattended_->error("the answers file cannot be used; nothing was installed");
        return false;
    }
    return true;
}

std::string InstallController::packageName() const {
    // The packages are named after the bootstrap the installation began with.
    return PackageBaseName(sourcePath_);
}

bool InstallController::switchDisk(int diskIndex, bool force) {
    if (!force && diskIndex == currentDisk_) return true;
    switch (mediaMode_) {
        case MediaMode::PromptForDisks:
            // The user may take the disk out: none of its files stays open.
            packageStream_.close();
            for (;;) {
                const std::string label = diskIndex >= 0 && static_cast<std::size_t>(diskIndex) < diskMap_.diskLabels.size()
                                              ? diskMap_.diskLabels[diskIndex]
                                              : "Disk " + std::to_string(diskIndex + 1);
                char text[kReportLength];
                std::snprintf(text, sizeof text, TextOr(74, "Please insert disk: %s").c_str(), label.c_str());
                if (unattended_) {
                    unattended_->error(std::string("disk prompt \"") + text + "\": nobody can insert the disk");
                    return false;
                }
                int answer;
                if (language_.loaded()) {
                    MessageBox box;
                    box.setMessageText(text);
                    box.setCaption(TextOr(75, "Insert Disk"));
                    box.setWindowIcon(setupIcon_);
                    box.setIcon(MessageBox::kInformation);
                    box.setButtons(MessageBox::kOkCancel);
                    answer = box.run();
                } else {
                    answer = MessageBoxA(nullptr, text, "Insert Disk", MB_OKCANCEL) == IDOK ? 0 : 1;
                }
                if (answer == 0) {
                    currentDisk_ = diskIndex;
                    return true;
                }
                if (abortQuery()) {
                    // Confirmed: the copy waiting for the disk is cancelled,
                    // not reported as failed and asked about once more.
                    cancelRequested_ = 1;
                    return false;
                }
            }
        case MediaMode::DiskDirectories:
            if (diskIndex != currentDisk_) {
                packageStream_.close();
                currentDisk_ = diskIndex;
                sourceDir_ = SiblingDiskDirectory(sourceDir_, diskIndex);
            }
            // A disk directory that is not there is named, not taken for a
            // disk without the file.
            while (!win32::IsDirectory(sourceDir_)) {
                const std::string label = DiskLabel(diskMap_.diskLabels, diskIndex);
                if (unattended_) {
                    unattended_->error(MissingDiskText(label, sourceDir_));
                    return false;
                }
                if (askRetryMissingDisk(MissingDiskPrompt(label, sourceDir_))) continue;
                if (abortQuery()) {
                    cancelRequested_ = 1;
                    return false;
                }
            }
            return true;
        case MediaMode::SingleDirectory:
        default:
            ReportCheckFailure(__LINE__, __FILE__);
            return false;
    }
}

bool InstallController::askRetryMissingDisk(const std::string& text) {
    if (!language_.loaded()) {
        return MessageBoxA(nullptr, text.c_str(), kTextDiskMissingCaption.english, MB_RETRYCANCEL | MB_ICONEXCLAMATION) ==
               IDRETRY;
    }
    MessageBox box;
    box.setMessageText(text);
    box.setCaption(MediaText(kTextDiskMissingCaption));
    box.setWindowIcon(setupIcon_);
    box.setIcon(MessageBox::kExclamation);
    box.setButtons(MessageBox::kRetryCancel);
    return box.run(dialogContext_.owner) == 0;
}

bool InstallController::waitForFile(int diskIndex, const std::string& path) {
    while (!win32::PathExists(JoinPath(sourceDir_, path))) {
        if (!switchDisk(diskIndex, true)) return false;
    }
    return true;
}

bool InstallController::abortQuery() {
    // Already confirmed (at the install screen, or at the copy's Cancel):
    // whatever asks again is on its way out of the installation.
    if (cancelRequested_ != 0) return true;
    if (unattended_) {
        // A failure is final when nobody is there to put it right.
        unattended_->note(std::string("abort query \"") +
                          TextOr(71, "Installation is incomplete\nAre you sure you want to abort the installation?") +
                          "\": abort");
        return true;
    }
    return AskAbortInstallation(dialogContext_);
}

// The wait counts from since, so time already used is taken off: with a pacing of 100 and 60
// milliseconds gone, 40 remain. Zero or less means no wait.
void InstallController::waitCopyPacing(DWORD since) {
    const int pacing = getCopyPacing();
    if (pacing > 0) PumpUntil(since, static_cast<DWORD>(pacing));
}

bool InstallController::loadChecksums() {
    checksums_.reset();
    // Read from the first disk, where the run begins, beside the script.
    const std::string path = JoinPath(sourceDir_, kChecksumFileName);
    if (!win32::PathExists(path)) return true;
    std::string text, problem;
    FileChecksums checksums;
    OwnedFile file(path, "rb");
    if (file) {
        char block[16384];
        for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0 &&
                              text.size() <= kChecksumFileLimit;)
            text.append(block, got);
    }
    if (!file || std::ferror(file.get())) {
        problem = "it cannot be read";
    } else if (ParseFileChecksums(text, checksums, problem) && ChecksumsMatchDiskMap(checksums, diskMap_, problem)) {
        checksums_ = std::move(checksums);
        return true;
    }
    reportError("%s", FormatText(MediaText(kTextChecksumFileDamaged), {path, problem}).c_str());
    return false;
}

bool InstallController::extractAuxiliaryFiles(std::string& why) {
    for (const DiskMapEntry& entry : diskMap_.entries) {
        if (!entry.auxiliary) continue;
        if (!copyEntry(entry, JoinPath(installerDir_, entry.fileName), &why)) return false;
    }
    return true;
}

bool InstallController::copyEntry(const DiskMapEntry& entry, const std::string& to, std::string* why) {
    const std::unique_ptr<CopySource> checked = MakeEntrySource(*this, diskMap_, entry, packageName(), entry.compressed,
                                                                kUnpackLibraryName, checksums(), &unpack_);
    CopySource& source = *checked;
    ComparisonRule always(0, 2);
    CreateWriter destination;
    MessageNotifier notifier;
    NoPostStep none;
    CopyJob job(source, always, destination, notifier, none);
    job.destPath = to;
    // These files are needed now: one in use is not left for the restart.
    job.inUseMode = CopyJob::kAskOrFail;
    job.showErrors = false;
    const bool copied = RunCopyReported(operations_, job);
    if (!copied && why != nullptr) *why = source.failure();
    return copied;
}

bool InstallController::loadSetupIcon() {
    const std::string iconFile = JoinPath(installerDir_, "cvmain.ico");
    HICON icon = win32::PathExists(iconFile) ? ExtractIconA(GetModuleHandleA(nullptr), iconFile.c_str(), 0) : nullptr;
    if (icon != nullptr && icon != reinterpret_cast<HICON>(1)) {
        setupIcon_ = icon;
        ownsSetupIcon_ = true;
    } else {
        setupIcon_ = LoadIconA(GetModuleHandleA(nullptr), "ICONSETUP");
        ownsSetupIcon_ = false;
    }
    dialogContext_.setupIcon = setupIcon_;
    return setupIcon_ != nullptr;
}

LRESULT CALLBACK InstallController::IconWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages sent while the window is being created, as createIconWindow() stores the
    // pointer afterwards; those go to the default procedure.
    auto* controller = reinterpret_cast<InstallController*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (controller != nullptr) {
        if (message == WM_SYSCOMMAND) {
            // Windows uses the low four bits of the command itself: 0xF122 must still match
            // SC_RESTORE, 0xF120.
            const WPARAM command = wParam & 0xFFF0;
            if (command == SC_RESTORE || command == SC_MAXIMIZE || command == SC_CLOSE) {
                // Restoring, maximising or closing the icon hides it and brings back the install
                // screen with its popups, undoing minimizeRequest().
                ShowWindow(window, SW_HIDE);
                if (HWND screen = controller->screen_.window()) {
                    ShowWindow(screen, SW_RESTORE);
                    ShowOwnedPopups(screen, TRUE);
                    if (command == SC_CLOSE) PostMessageA(screen, WM_NULL, 2, 0);
                }
                return 0;
            }
        }
        if (message == WM_COMMAND && LOWORD(wParam) == kHelpCommand) {
            controller->helpRequest(window);
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool InstallController::createIconWindow() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA existing;
    // Registering the same class name twice fails, so a class left from an earlier call is used
    // again.
    if (!GetClassInfoA(instance, kIconWindowClass, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &InstallController::IconWindowProcedure;
        wc.hInstance = instance;
        wc.hIcon = setupIcon_;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kIconWindowClass;
        if (!RegisterClassA(&wc)) return false;
    }
    iconWindow_ = CreateWindowExA(0, kIconWindowClass, productName_.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  GetDesktopWindow(), nullptr, instance, nullptr);
    if (iconWindow_ == nullptr) return false;
    // From here on the window procedure reaches this controller, so the window must be destroyed
    // before the controller is gone; the destructor sees to that.
    SetWindowLongPtrA(iconWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(iconWindow_, SW_SHOWMINNOACTIVE);
    // The window stays hidden until minimizeRequest() shows it as an icon.
    ShowWindow(iconWindow_, SW_HIDE);
    return true;
}

void InstallController::destroyIconWindow() {
    if (iconWindow_ != nullptr) DestroyWindow(iconWindow_);
    // Clearing the handle lets the destructor call this again after runInstallation() has done so.
    iconWindow_ = nullptr;
}

void InstallController::exitRequest(HWND) {
    if (cancelRequested_ != 0 || !abortQuery()) return;
    cancelRequested_ = 1;
    // A prompt or box that is up ends at once; the event it belongs to ends
    // the run, which is undone.
    DialogBase::AbandonModalDialogs();
}

void InstallController::helpRequest(HWND) {
    if (!helpFile_.empty() && win32::PathExists(helpFile_)) WinHelpA(screen_.window(), helpFile_.c_str(), HELP_CONTENTS, 0);
}

void InstallController::minimizeRequest() {
    if (HWND screen = screen_.window()) {
        // The popups are hidden before the screen is minimised, and the icon window, if there is
        // one, then appears in its place.
        ShowOwnedPopups(screen, FALSE);
        ShowWindow(screen, SW_MINIMIZE);
        if (iconWindow_ != nullptr) ShowWindow(iconWindow_, SW_SHOWMINNOACTIVE);
    }
}

LRESULT InstallController::screenMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE || (message == WM_KEYDOWN && wParam == VK_ESCAPE)) {
        exitRequest(GetFocus());
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int InstallController::run() {
    int result = runInstallation();
    if (result != kInstallFailed && placeLog(true) == LogPlacement::Failed) {
        // Installed, and known to no uninstaller: that is no installation.
        reportError("%s", kLogNotPlaced);
        result = kInstallFailed;
    }
    if (result == kInstallFailed) {
        if (placeLog(false) == LogPlacement::Placed && arrangeRollback()) {
            result = kInstallRollbackScheduled;
        } else {
            // The working log is undone where it is (the bootstrap's
            // rollback): what the log does not hold goes here.
            takeBackUninstaller();
        }
    }
    if (unattended_) unattended_->line("result " + std::to_string(result));
    return result;
}

int InstallController::runInstallation() {
    uninstallDir_.clear();
    uninstallerMade_ = {};
    appendToLastLog_ = 0;
    operations_.clearLogFailure();
    rebootReplacePending_ = systemIniChanged_ = false;
    cancelRequested_ = 0;
    failureReported_ = false;
    quiet_ = true;
    operations_.setQuiet(true);
    attachWriter(nullWriter_);
    unpack_.load();
    // However the run ends, no package part stays open after it.
    struct StreamCloser {
        PackageStream& stream;
        ~StreamCloser() { stream.close(); }
    } closeStream{packageStream_};
    std::unique_ptr<Controls3dUse> controls3d;
    if (wants3DControls()) controls3d = std::make_unique<Controls3dUse>(GetModuleHandleA(nullptr));
    productName_ = getProductName();
    dialogContext_.productName = productName_;
    if (!buildDiskMap(diskMap_)) {
        reportError("Unable to get the disk map");
        return kInstallFailed;
    }
    if (!loadChecksums()) return kInstallFailed;
    std::string why;
    if (!extractAuxiliaryFiles(why)) {
        // Before the language module the copy's own report is only flagged:
        // what was wrong with the medium is said here.
        reportError("Unable to copy the aux files%s%s", why.empty() ? "" : "\n\n", why.c_str());
        return kInstallFailed;
    }
    const LanguageSet* offer = getLanguageSet();
    languageIndex_ = offer != nullptr ? ChooseLanguage(*offer, SystemLanguage()) : SystemLanguage();
    if (!language_.loadFrom(installerDir_, languageIndex_)) {
        reportError("Unable to load language DLL");
        return kInstallFailed;
    }
    quiet_ = false;
    operations_.setQuiet(false);

    OpLogHeader header;
    getUninstallParameters(header.uninstallMode, header.undoStepMillis);
    header.languageIndex = languageIndex_;
    header.productName = productName_;
    getLogSettingsValues(header.settingsValueA, header.settingsValueB);
    logWriter_ = FileOpLogWriter::Create(installerDir_, header);
    if (!logWriter_) {
        // Without a log nothing it changes could be undone.
        reportError("%s %s", kLogWriteFailed, OpLogPath(installerDir_, kWorkingOpLogName).c_str());
        language_.free();
        unpack_.free();
        return kInstallFailed;
    }
    attachWriter(*logWriter_);

    int result = kInstallFailed;
    const InstallScreen* description = getInstallScreen();
    if (description != nullptr && loadSetupIcon() && realizeWindows(*description)) {
        eventEnabled_.assign(getEventCount(), 1);
        helpFile_ = JoinPath(installerDir_, "cv" + std::string(LanguageCode(languageIndex_)) + ".hlp");
        const bool connected = AcquireGroupService();
        result = runEvents();
        if (result == kInstallFailed && !unattended_ && !failureReported_)
            ShowInstallationFailed(dialogContext_, cancelRequested_ != 0);
        if (connected) ReleaseGroupService(getGroupsFlag() != 0);
        if (!unattended_ && win32::PathExists(helpFile_)) WinHelpA(screen_.window(), helpFile_.c_str(), HELP_QUIT, 0);
        destroyIconWindow();
    }
    dialogContext_.owner = nullptr;
    screen_.destroy();
    language_.free();
    quiet_ = true;
    operations_.setQuiet(true);
    attachWriter(nullWriter_);
    if (logWriter_) logWriter_->close();
    logWriter_.reset();
    unpack_.free();
    return result;
}

bool InstallController::realizeWindows(const InstallScreen& description) {
    // An unattended run has no windows; the dialog owner and iconWindow_ stay null, which the
    // cleanup allows for.
    if (unattended_) return true;
    if (!screen_.create(description, productName_, this, CurrentResourceInstance(), nullptr)) {
        reportError("Unable to realize the install screen");
        return false;
    }
    dialogContext_.owner = screen_.window();
    if (!createIconWindow()) {
        reportError("Unable to create the icon window");
        return false;
    }
    return true;
}

InstallController::LogPlacement InstallController::placeLog(bool succeeded) {
    if (uninstallDir_.empty()) return LogPlacement::NothingToPlace;
    const std::string working = OpLogPath(installerDir_, kWorkingOpLogName);
    if (!OpLogHasRecords(working)) return LogPlacement::NothingToPlace;
    const OpLogPlacement placement = PlanOpLogPlacement(uninstallDir_, succeeded && appendToLastLog_ != 0);
    const std::string logName = NumberedOpLogName(placement.number);
    switch (placement.action) {
        case OpLogPlacement::AppendToExisting: {
            const OpLogAppendResult appended = AppendOpLogRecords(working, placement.path);
            if (!appended.ok()) {
                // A working log damaged part-way: what went over of it is
                // taken back, the earlier installation's log stays its own.
                if (appended.status == OpLogAppendResult::AppendedReadable)
                    CutOpLogBack(placement.path, appended.targetSize);
                return LogPlacement::Failed;
            }
            // The earlier log is another file now: the uninstaller knows it
            // by what it is now, or the append is taken back.
            const auto identity = FileIdentityOf(placement.path);
            if (!identity || !KeepFileIdentity(productName_, logName, *identity)) {
                CutOpLogBack(placement.path, appended.targetSize);
                return LogPlacement::Failed;
            }
            return LogPlacement::Placed;
        }
        case OpLogPlacement::NewNumber: {
            // Kept before the move: a log the uninstaller could find is one it
            // accepts.
            const auto identity = FileIdentityOf(working);
            if (!identity || !KeepFileIdentity(productName_, logName, *identity)) return LogPlacement::Failed;
            if (!MoveLog(working, placement.path)) {
                ForgetFileIdentity(productName_, logName);
                return LogPlacement::Failed;
            }
            return LogPlacement::Placed;
        }
        case OpLogPlacement::NoNumberFree:
            break;
    }
    return LogPlacement::Failed;
}

bool InstallController::arrangeRollback() {
    DeferredMove rollback;
    rollback.from = JoinPath(uninstallDir_, "cvmain.exe");
    rollback.start = true;
    WriteMoveOrder(rollback);
    return true;
}

void InstallController::takeBackUninstaller() {
    if (uninstallDir_.empty()) return;
    removeUninstallerMade();
}

void InstallController::removeUninstallerMade() {
    // Only what installing the uninstaller made: an earlier installation's
    // uninstaller in the same directory stays as it was.
    for (const std::string& file : uninstallerMade_.files) DeleteFileUnlogged(file);
    if (uninstallerMade_.registration) {
        const std::string key = std::string(kUninstallKey) + productName_;
        if (productName_.find_first_not_of(' ') != std::string::npos)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    }
    uninstallerMade_ = {};
}

std::int32_t InstallController::completionMessage(std::int32_t a) {
    struct Message {
        int text;
        const char* english;
        int caption;
        const char* englishCaption;
    };
    MessageBox box;
    box.setWindowIcon(setupIcon_);
    const std::string restart = TextOr(63, "&Restart"), stay = TextOr(64, "&Stay here");
    char text[kReportLength];
    switch (a) {
        case kInstallCompleted:
            std::snprintf(text, sizeof text, TextOr(61, "Congratulations!\n%s has been installed successfully").c_str(),
                          productName_.c_str());
            box.setCaption(TextOr(66, "Installation Completed"));
            box.setButtons(MessageBox::kOk);
            break;
        case kInstallFailed:
            failureReported_ = true;
            std::snprintf(text, sizeof text, "%s", TextOr(85, "Installation is being aborted").c_str());
            box.setCaption(TextOr(86, "Abort"));
            box.setButtons(MessageBox::kOk);
            break;
        case kInstallRestartWindows:
        case kInstallRestartWindowsForced:
        case kInstallRestartDos: {
            const bool dos = a == kInstallRestartDos;
            std::snprintf(text, sizeof text,
                          dos ? TextOr(65, "%s has been installed successfully\nbut we need to restart\nDOS for the changes to take effect").c_str()
                              : TextOr(62, "%s has been installed successfully\nbut we need to restart\nWindows for the changes to take effect").c_str(),
                          productName_.c_str());
            box.setCaption(TextOr(66, "Installation Completed"));
            if (a == kInstallRestartWindowsForced) {
                box.setButtons(restart.c_str());
                box.setEscapeResult(0);
            } else {
                box.setButtons(restart.c_str(), stay.c_str());
                box.setEscapeResult(1);
            }
            break;
        }
        default:
            return a;
    }
    if (unattended_) {
        // The bootstrap tells the deployment about a restart; nobody chooses here.
        unattended_->note(std::string("completion message \"") + text + "\": result " + std::to_string(a));
        return a;
    }
    box.setMessageText(text);
    const int answer = box.run(dialogContext_.owner);
    if ((a == kInstallRestartWindows || a == kInstallRestartDos) && answer == 1) return kInstallCompleted;
    return a;
}

bool InstallController::installUninstaller(const UninstallerRequest& request) {
    if (!uninstallDir_.empty()) return true;
    NoteWindow note;
    if (request.showInfo && !unattended_) {
        note.show(screen_.window(), 500, 500, TextOr(201, "Installing the uninstaller..."), "", 3000);
    }
    auto fail = [this] {
        reportError("Unable to install the uninstaller");
        return false;
    };
    if (operations_.createDirectory(request.targetDir) == InstallOperations::kDirectoryFailed) return fail();
    OpLogWriter& previous = *writer_;
    attachWriter(nullWriter_);
    const std::string module = "cv" + std::string(LanguageCode(languageIndex_)) + ".dll";
    // What is new here is noted, so that a failed installation whose log has
    // no place can take it back (none of it is in the log).
    auto copyNoted = [this](const std::string& from, const std::string& to) {
        const bool existed = win32::PathExists(to);
        if (!operations_.copyFile(from, to)) return false;
        if (!existed) uninstallerMade_.files.push_back(to);
        return true;
    };
    bool ok = copyNoted(JoinPath(installerDir_, module), JoinPath(request.targetDir, module)) &&
              copyNoted(JoinPath(installerDir_, "cvmain.exe"), JoinPath(request.targetDir, "cvmain.exe"));
    // The first referenced file goes into the Windows directory, the second
    // (when given) beside the uninstaller.
    const std::vector<std::int32_t>& referenced = request.event.uninstallerFiles;
    for (std::size_t i = 0; ok && i < referenced.size() && i < (request.hasSecondFile ? 2u : 1u); ++i) {
        const DiskMapEntry* entry = MapFileEntry(diskMap_, referenced[i]);
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, sizeof windows);
        const std::string to = entry != nullptr ? JoinPath(i == 0 ? std::string(windows) : request.targetDir, entry->fileName)
                                                : std::string();
        const bool existed = entry != nullptr && win32::PathExists(to);
        ok = entry != nullptr && copyEntry(*entry, to);
        // Also a file cut short by a failure: the failed event takes it back.
        if (entry != nullptr && !existed && (ok || win32::PathExists(to))) uninstallerMade_.files.push_back(to);
    }
    // Nothing else goes beside the uninstaller: it unpacks nothing and finds
    // cvmove.exe in the Windows directory, and a file the log does not know
    // would keep its directory from being removed without a question.
    if (ok) {
        // The null writer is attached: the registration is not in the log.
        const RegistryKey key{0, std::string(kUninstallKey) + productName_};
        uninstallerMade_.registration = !operations_.registry().readValue(key, "UninstallString").has_value() &&
                                        !operations_.registry().readValue(key, "DisplayName").has_value();
        // The uninstaller loads the language module it finds beside it only
        // when it is the one put there now.
        const auto moduleIdentity = FileIdentityOf(JoinPath(request.targetDir, module));
        ok = operations_.registry().setString(key, "DisplayName", productName_) &&
             operations_.registry().setString(key, "UninstallString", "\"" + JoinPath(request.targetDir, "cvmain.exe") + "\"") &&
             moduleIdentity && KeepFileIdentity(productName_, module, *moduleIdentity);
    }
    attachWriter(previous);
    if (!ok) {
        // None of it is in the log: what the failed event put there goes
        // now, or the rollback would leave it behind, and its directory with it.
        removeUninstallerMade();
        return fail();
    }
    uninstallDir_ = request.targetDir;
    appendToLastLog_ = request.appendToLastLog;
    return true;
}

bool InstallController::runProgram(const RunProgramRequest& request) {
    if (!request.workingDir.empty()) SetCurrentDirectoryA(request.workingDir.c_str());
    const int show = request.showState == 2 ? SW_SHOWMINIMIZED : request.showState == 3 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    win32::OwnedHandle process;
    std::string command = request.commandLine.substr(0, 511);
    if (request.waitMode < 0) {
        reportError("Unable to execute %s", command.c_str());
        return false;
    }
    if (request.useShell) {
        using ShellExecuteExFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOA*);
        HMODULE shell = GetModuleHandleA("shell32.dll");
        if (shell == nullptr) shell = LoadLibraryA("shell32.dll");
        auto execute = reinterpret_cast<ShellExecuteExFunction>(
            reinterpret_cast<void*>(GetProcAddress(shell, "ShellExecuteExA")));
        std::string file, parameters;
        SplitCommand(command, file, parameters);
        SHELLEXECUTEINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpFile = file.c_str();
        info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
        info.lpDirectory = request.workingDir.empty() ? nullptr : request.workingDir.c_str();
        info.nShow = show;
        if (execute == nullptr || !execute(&info)) {
            reportError("Unable to execute %s", command.c_str());
            return false;
        }
        process.reset(info.hProcess);
    } else {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(show);
        PROCESS_INFORMATION info{};
        std::string mutableCommand = command;
        if (!CreateProcessA(nullptr, mutableCommand.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            request.workingDir.empty() ? nullptr : request.workingDir.c_str(), &startup, &info)) {
            reportError("Unable to execute %s", command.c_str());
            return false;
        }
        CloseHandle(info.hThread);
        process.reset(info.hProcess);
    }
    if (request.waitMode == 1 && process) {
        const int priority = GetThreadPriority(GetCurrentThread());
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
        // The handle says when the program has ended: its exit code may be
        // STILL_ACTIVE's own value (259), which a program may return.
        win32::WaitDispatchingMessages(process.get());
        DWORD code = 0;
        GetExitCodeProcess(process.get(), &code);
        SetThreadPriority(GetCurrentThread(), priority);
        if (request.exitCode != nullptr) *request.exitCode = static_cast<std::int32_t>(code);
    } else if (request.waitMode == 2) {
        const char* windowClass = request.windowClass.empty() ? nullptr : request.windowClass.c_str();
        const char* title = request.windowTitle.empty() ? nullptr : request.windowTitle.c_str();
        while (FindWindowA(windowClass, title) == nullptr) {
            win32::DispatchWaitingMessages();
            Sleep(20);
        }
        while (FindWindowA(windowClass, title) != nullptr) {
            win32::DispatchWaitingMessages();
            Sleep(20);
        }
    }
    return true;
}

}  // namespace pellam::installer
