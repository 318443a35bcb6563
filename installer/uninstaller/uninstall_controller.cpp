#include "installer/uninstaller/uninstall_controller.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/installer/langset/language_table.h"
#include "core/installer/langset/language_texts.h"
#include "core/installer/oplog/oplog_placement.h"
#include "installer/controls3d/controls_3d.h"
#include "installer/deferredmove/deferred_move.h"
#include "installer/groups/group_service_holder.h"
#include "installer/langset/language_module.h"
#include "installer/msgbox/error_box.h"
#include "installer/msgbox/message_box.h"
#include "installer/regini/log_identity_registration.h"
#include "installer/uninstaller/companion_files.h"
#include "installer/uninstaller/questions.h"
#include "installer/uninstaller/undo_actions.h"
#include "installer/uninstaller/undo_dialogs.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {

constexpr char kBackSection[] = "CVMAIN";
constexpr char kBackEntry[] = "b";
// An unattended run handed over to the root: its switches, beside "b".
constexpr char kUnattendedEntry[] = "u", kLogEntry[] = "l", kAnswersEntry[] = "a";
constexpr char kNotTheInstalledModule[] =
    "%s is not the language module this installation put there; it is not loaded";
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string WithoutSpaces(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// True when the registration is gone (or was never there).
bool DeleteUninstallKey(const std::string& product) {
    const LONG result = RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kUninstallKey + product).c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

// The pass's reach into the machine: the confirmation, the undo actions
// (a fresh set per record, as each record's operations stand alone) and a
// pump that keeps the dialogs answering.
class MachineServices : public UndoPassServices {
public:
    MachineServices(const std::string& productName, UndoPrompts& prompts) : productName_(productName), prompts_(prompts) {}

    bool confirm() override { return AskYesNo(154, productName_, 155); }
    bool undo(const OpLogRecord& record) override {
        UndoActions actions(prompts_);
        return record.accept(actions);
    }
    // Milliseconds of the performance counter where there is one: the tick
    // count advances in steps of 10 to 16 ms under Wine, so a step of a pass
    // ended a few milliseconds late on average, and sometimes early.
    std::uint32_t ticks() override {
        LARGE_INTEGER count;
        if (frequency_.QuadPart <= 0 || !QueryPerformanceCounter(&count)) return GetTickCount();
        return static_cast<std::uint32_t>(count.QuadPart / (frequency_.QuadPart / 1000));
    }
    // The dialog a message is for keeps its keyboard navigation.
    void pumpBriefly() override {
        win32::DispatchWaitingMessagesThenWait(2, [](MSG& message) {
            HWND top = GetAncestor(message.hwnd, GA_ROOT);
            return top != nullptr && IsDialogMessageA(top, &message);
        });
    }

private:
    const std::string& productName_;
    UndoPrompts& prompts_;
    LARGE_INTEGER frequency_ = [] {
        LARGE_INTEGER frequency;
        if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart < 1000) frequency.QuadPart = 0;
        return frequency;
    }();
};

// The pass without a window: each record's line in the unattended log, with
// the text the dialogs would have shown; nobody to ask whether to quit.
class LoggedPass : public UninstallObserver {
public:
    LoggedPass(const OpLogRecordList& records, UnattendedSession& log) : records_(records), log_(log) {}

    bool wantsConfirmation() override { return false; }
    AskQuitAnswer askQuit() override { return AskQuitAnswer::QuitIncomplete; }
    void passBegins() override {}
    void passEnds() override {}
    void beforeRecord(std::size_t n) override {
        log_.beginRecord(n, records_[n]->shortText([](int number) { return LanguageText(number); }));
    }
    void afterRecord(std::size_t n) override { log_.endRecord(records_[n]->state == OpLogState::Undone); }

private:
    const OpLogRecordList& records_;
    UnattendedSession& log_;
};

bool OnWindows95Family() {
    OSVERSIONINFOA version;
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProfileText(const char* entry) {
    char text[MAX_PATH] = {};
    GetProfileStringA(kBackSection, entry, "", text, sizeof text);
    return text;
}

}  // namespace

std::optional<CvmainSwitches> SwitchesHandedToTheRoot() {
    if (!IsDriveRoot(ProgramDirectory()) || ProfileText(kUnattendedEntry) != "1") return std::nullopt;
    CvmainSwitches switches;
    switches.given = switches.unattended = true;
    switches.logPath = ProfileText(kLogEntry);
    switches.answersPath = ProfileText(kAnswersEntry);
    return switches;
}

bool UninstallController::fail(const char* format, const std::string& argument) {
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof text, format, argument.c_str());
    if (settings_.unattended) {
        settings_.unattended->error(text);
    } else if (languageLoaded_) {
        ShowErrorBox(nullptr, "%s", text);
    } else {
        MessageBoxA(nullptr, text, nullptr, MB_OK);
    }
    return false;
}

std::string UninstallController::programFile() const {
    if (!programPath_.empty()) return programPath_;
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length < MAX_PATH ? length : 0);
}

std::string UninstallController::languageModuleName() const { return LanguageModuleName(languageIndex_); }

UninstallLoad UninstallController::load() {
    // The current directory (the drive's root, where anybody may put
    // files) is no place to look for a DLL loaded by name; Windows before
    // XP SP1 has no such switch, and looks there last.
    using SetDllDirectoryFunction = BOOL(WINAPI*)(LPCSTR);
    if (const auto setDllDirectory = reinterpret_cast<SetDllDirectoryFunction>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDllDirectoryA"))))
        setDllDirectory("");
    Controls3d::acquire(GetModuleHandleA(nullptr));
    programDir_ = ProgramDirectory();
    if (settings_.rollback) return loadWorkingLog();
    std::string logName;
    if (IsDriveRoot(programDir_)) {
        backMode_ = true;
        char back[MAX_PATH] = {};
        GetProfileStringA(kBackSection, kBackEntry, "", back, sizeof back);
        backDir_ = back;
        if (backDir_.empty()) {
            fail("Back dir is undefined");
            return UninstallLoad::Failed;
        }
        // The section stays until the log has been read and judged: with a
        // log it refuses, the run can be repeated from here.
        logName = NumberedOpLogName(0);
    } else {
        SetCurrentDirectoryA((DriveRootOf(programDir_) + "\\").c_str());
        const int last = LastExistingOpLogNumber(programDir_);
        if (last < 0) {
            fail("No log file");
            return UninstallLoad::Failed;
        }
        logName = NumberedOpLogName(last);
    }
    logPath_ = JoinPath(programDir_, logName);
    if (!readLog() || !isTheInstallationsLog(logName)) {
        records_.clear();
        return UninstallLoad::Failed;
    }
    if (backMode_) {
        keptAside_ = KeptAsideCompanions::Read();
        WriteProfileStringA(kBackSection, nullptr, nullptr);
        return UninstallLoad::Loaded;
    }
    if (logName != NumberedOpLogName(0)) return UninstallLoad::Loaded;
    if (settings_.unattended) return leaveUnattended();
    leaveProgramDirectory();
    return UninstallLoad::Failed;
}

bool UninstallController::readLog() {
    {
        win32::OwnedHandle probe(CreateFileA(logPath_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe) return fail("Unable to open %s", logPath_);
    }
    OpLogHeader header;
    const OpLogReadResult read = ReadOpLogFile(logPath_, header, records_);
    if (!read.ok()) {
        const bool torn = read.error == OpLogError::BadRecord || read.error == OpLogError::UnknownKind;
        if (settings_.rollback && torn) {
            // The working log of an installation that was stopped (killed,
            // the power gone) may end in a record cut short: what reads
            // before it is undone, and the rest is said.
            readUpTo_ = read.describe();
            if (settings_.unattended)
                settings_.unattended->line("the working log is damaged: " + readUpTo_ + "; the " +
                                           std::to_string(records_.size()) +
                                           " records before the damage are rolled back");
        } else {
            records_.clear();  // nothing of a damaged log is undone
            return fail("%s", read.describe());
        }
    }
    uninstallMode_ = header.uninstallMode;
    languageIndex_ = header.languageIndex;
    undoStepMillis_ = header.undoStepMillis;
    productName_ = header.productName;
    return true;
}

bool UninstallController::isTheInstallationsLog(const std::string& logName) {
    // Anybody may put a file into an installation's directory; only the
    // installation could keep its log's identity in the Uninstall key.
    const auto kept = KeptFileIdentity(productName_, logName);
    const auto found = FileIdentityOf(logPath_);
    if (kept && found && *kept == *found) return true;
    return fail(kOpLogNotTheInstallations, logPath_);
}

UninstallLoad UninstallController::loadWorkingLog() {
    // The installation failed before its log was placed: the log is still
    // the working one beside the installer, and the installation's own
    // directory may never have been made, so nothing moves anywhere.
    logPath_ = JoinPath(programDir_, kWorkingOpLogName);
    if (!win32::PathExists(logPath_)) {
        if (settings_.unattended) settings_.unattended->line("no working log " + logPath_ + ": nothing to roll back");
        return UninstallLoad::NothingToUndo;
    }
    return readLog() ? UninstallLoad::Loaded : UninstallLoad::Failed;
}

UninstallLoad UninstallController::leaveUnattended() {
    // The process that was started is the one whose exit status its starter
    // waits for, so it finishes the uninstallation itself from the root: the
    // NT family lets a running program's file be moved (not deleted) on its
    // volume. The 95 family does not; there, and when the move is refused,
    // it hands over through cvmove as a person's run does.
    const std::string root = DriveRootOf(programDir_);
    const std::string self = programFile(), rootCopy = JoinPath(root, FileNameOf(self));
    const CompanionFiles companions(NumberedOpLogName(0), languageModuleName());
    std::string missing;
    if (!OnWindows95Family()) {
        // Kept until the finish: should this run die in the root, a person
        // can still finish it from there.
        WriteProfileStringA(kBackSection, kBackEntry, programDir_.c_str());
        if (!companions.move(programDir_, root, missing, &keptAside_)) {
            WriteProfileStringA(kBackSection, nullptr, nullptr);
            fail("%s not found", missing);
            return UninstallLoad::Failed;
        }
        keptAside_.write();
        if (MoveFileA(self.c_str(), rootCopy.c_str())) {
            movedItself_ = backMode_ = true;
            backDir_ = programDir_;
            programDir_ = root;
            programPath_ = rootCopy;
            logPath_ = JoinPath(root, NumberedOpLogName(0));
            settings_.unattended->line("moved to " + rootCopy + " so that " + backDir_ + " can be removed");
            return UninstallLoad::Loaded;
        }
        companions.move(root, programDir_, missing);
        keptAside_.restore();
        WriteProfileStringA(kBackSection, nullptr, nullptr);
    }
    WriteProfileStringA(kBackSection, kUnattendedEntry, "1");
    WriteProfileStringA(kBackSection, kLogEntry, settings_.unattended->logPath().c_str());
    WriteProfileStringA(kBackSection, kAnswersEntry, settings_.answersPath.c_str());
    if (!leaveProgramDirectory()) {
        for (const char* entry : {kUnattendedEntry, kLogEntry, kAnswersEntry})
            WriteProfileStringA(kBackSection, entry, nullptr);
        return UninstallLoad::Failed;
    }
    settings_.unattended->line("handed over to " + rootCopy +
                               ", which cvmove.exe starts there to go on unattended into this log");
    return UninstallLoad::HandedOver;
}

bool UninstallController::leaveProgramDirectory() {
    // The last installation of the directory: the program moves to the root
    // with its companions so that the directory can be removed, and is
    // started there again by the move helper.
    WriteProfileStringA(kBackSection, kBackEntry, programDir_.c_str());
    const std::string root = DriveRootOf(programDir_);
    const CompanionFiles companions(NumberedOpLogName(0), languageModuleName());
    std::string missing;
    KeptAsideCompanions aside;
    if (!companions.move(programDir_, root, missing, &aside)) return fail("%s not found", missing);
    // The copy in the root gives those files their names back when it leaves.
    aside.write();
    DeferredMove order;
    order.from = programFile();
    order.to = root + "\\";
    order.start = true;
    if (!WriteMoveOrderAndStartHelper(order)) {
        fail("Unable to launch cvmove");
        companions.move(root, programDir_, missing);
        aside.forget();
        aside.restore();
        return false;
    }
    return true;
}

bool UninstallController::run() {
    LanguageModule language;
    // Anybody may put a DLL beside the uninstaller: only the module the
    // installation put there (its identity kept in the Uninstall key) is loaded.
    const std::string modulePath = JoinPath(programDir_, languageModuleName());
    const auto kept = KeptFileIdentity(productName_, languageModuleName());
    const auto found = FileIdentityOf(modulePath);
    // A rollback runs in the bootstrap's own temporary directory, beside the
    // installer that unpacked the module there.
    const bool installed = settings_.rollback || (kept && found && *kept == *found);
    if (!installed && found) fail(kNotTheInstalledModule, modulePath);
    if (!installed || !language.loadFrom(programDir_, languageIndex_)) {
        fail("Unable to load language DLL");
        // The back-directory entry is gone already: left in the root, the
        // uninstaller could never be started again, so it goes back home.
        if (backMode_) finishIncomplete();
        return false;
    }
    languageLoaded_ = true;
    UnattendedSession* log = settings_.unattended;
    // Nobody watches an unattended run: no pacing.
    UndoSession session(records_, log != nullptr ? 0 : undoStepMillis_);
    std::unique_ptr<UndoPrompts> prompts;
    if (log != nullptr) {
        prompts = std::make_unique<UnattendedPrompts>(*log, settings_.rollback ? nullptr : &log->answers());
    } else {
        prompts = std::make_unique<BoxPrompts>();
    }
    MachineServices services(productName_, *prompts);
    bool complete = false;
    {
        // One group connection for every group and item the passes undo.
        GroupServiceUse groups;
        if (log != nullptr) {
            LoggedPass pass(records_, *log);
            session.startOrStop(pass, services);
            // A rollback is done when nothing is left to undo, also when its
            // installation failed before it changed anything.
            complete = settings_.rollback ? !session.workLeft() : session.quitCheck(pass) == QuitResult::Complete;
            if (!readUpTo_.empty()) {
                // What the torn end held cannot be known, so it cannot be undone.
                log->line("rolled back as far as the working log reads; stopped at the damage: " + readUpTo_);
                complete = false;
            }
        }
        for (bool again = log == nullptr; again;) {
            again = false;
            UndoDialogResult result = UndoDialogResult::Incomplete;
            switch (uninstallMode_) {
                case 0:
                    result = SimpleUndoDialog(session, services, productName_).run();
                    break;
                case 1:
                    result = AdvancedUndoDialog(session, services, productName_).run();
                    break;
                default:
                    result = AutomaticUndoDialog(session, services, productName_).run();
                    break;
            }
            if (result == UndoDialogResult::SwitchMode) {
                uninstallMode_ = uninstallMode_ == 0 ? 1 : 0;
                again = true;
            }
            complete = result == UndoDialogResult::Complete;
        }
    }
    // The automatic dialog ends on its own; the others end with a word when
    // nothing was left (not when the user chose to forget what was).
    if (complete && log == nullptr && uninstallMode_ != 2 && !session.workLeft())
        ShowUninstallFinished(productName_, backMode_ ? std::string() : programDir_, logPath_);
    languageLoaded_ = false;
    language.free();
    if (complete) {
        complete = finishComplete();
    } else {
        finishIncomplete();
    }
    return complete;
}

bool UninstallController::anyUndone() const {
    return std::any_of(records_.begin(), records_.end(),
                       [](const auto& record) { return record->state == OpLogState::Undone; });
}

bool UninstallController::finishComplete() {
    if (!backMode_) {
        // A log that stays would be loaded again: the uninstallation is not complete.
        if (!DeleteFileA(logPath_.c_str()) && win32::PathExists(logPath_))
            return fail("Unable to delete file %s", logPath_);
        ForgetFileIdentity(productName_, FileNameOf(logPath_));
        return true;
    }
    if (movedItself_) WriteProfileStringA(kBackSection, nullptr, nullptr);
    // The registration was written with the product name as it is; logs of
    // installations that wrote it without spaces are served as well.
    bool registrationGone = true;
    std::vector<std::string> names{productName_};
    if (WithoutSpaces(productName_) != productName_) names.push_back(WithoutSpaces(productName_));
    for (const std::string& product : names) {
        if (DeleteUninstallKey(product)) continue;
        fail("Unable to delete registration key %s", kUninstallKey + product);
        registrationGone = false;
    }
    CompanionFiles(NumberedOpLogName(0), languageModuleName()).remove(programDir_);
    keptAside_.restore();
    DeferredMove order;
    order.from = programFile();
    // A registration that stays names an uninstaller that is gone: not complete.
    if (WriteMoveOrderAndStartHelper(order)) return registrationGone;
    // Everything else is gone; the program file stays in the root.
    if (settings_.unattended) settings_.unattended->error("Unable to launch cvmove: " + order.from + " stays");
    return false;
}

void UninstallController::finishIncomplete() {
    if (!backMode_) return;
    if (movedItself_) WriteProfileStringA(kBackSection, nullptr, nullptr);
    // The pass may have removed the directory already (its own record was
    // undone, a later one kept): the program still belongs there.
    if (settings_.unattended) CreateDirectoryA(backDir_.c_str(), nullptr);
    std::string missing;
    if (!CompanionFiles(NumberedOpLogName(0), languageModuleName()).move(programDir_, backDir_, missing) &&
        settings_.unattended)
        settings_.unattended->error("Unable to move " + missing + " back into " + backDir_);
    keptAside_.restore();
    DeferredMove order;
    order.from = programFile();
    order.to = backDir_;
    WriteMoveOrderAndStartHelper(order);
}

}  // namespace pellam::installer
