#include "uninstaller/uninstall_controller.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "controls3d/controls_3d.h"
#include "deferredmove/deferred_move.h"
#include "installer/langset/language_table.h"
#include "langset/language_module.h"
#include "msgbox/error_box.h"
#include "msgbox/message_box.h"
#include "uninstaller/companion_files.h"
#include "uninstaller/questions.h"
#include "uninstaller/undo_actions.h"
#include "uninstaller/undo_dialogs.h"
#include "groups/group_service_holder.h"
#include "win32/owned_handle.h"

namespace pellam::installer {

namespace {

constexpr char kBackSection[] = "CVMAIN";
constexpr char kBackEntry[] = "b";
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string WithoutSpaces(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

void DeleteUninstallKey(const std::string& product) {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kUninstallKey + product).c_str());
}

// The pass's reach into the machine: the confirmation, the undo actions
// (a fresh set per record, as each record's operations stand alone) and a
// pump that keeps the dialogs answering.
class MachineServices : public UndoPassServices {
public:
    explicit MachineServices(const std::string& productName) : productName_(productName) {}

    bool confirm() override { return AskYesNo(154, productName_, 155); }
    bool undo(const OpLogRecord& record) override {
        UndoActions actions;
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
    void pumpBriefly() override {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            HWND top = GetAncestor(message.hwnd, GA_ROOT);
            if (top == nullptr || !IsDialogMessageA(top, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }

private:
    const std::string& productName_;
    LARGE_INTEGER frequency_ = [] {
        LARGE_INTEGER frequency;
        if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart < 1000) frequency.QuadPart = 0;
        return frequency;
    }();
};

}  // namespace

bool UninstallController::fail(const char* format, const std::string& argument) {
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof text, format, argument.c_str());
    if (languageLoaded_) {
        ShowErrorBox(nullptr, "%s", text);
    } else {
        MessageBoxA(nullptr, text, nullptr, MB_OK);
    }
    return false;
}

std::string UninstallController::programFile() const {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length < MAX_PATH ? length : 0);
}

std::string UninstallController::languageModuleName() const { return LanguageModuleName(languageIndex_); }

bool UninstallController::load() {
    Controls3d::acquire(GetModuleHandleA(nullptr));
    programDir_ = ProgramDirectory();
    std::string logName;
    if (IsDriveRoot(programDir_)) {
        backMode_ = true;
        char back[MAX_PATH] = {};
        GetProfileStringA(kBackSection, kBackEntry, "", back, sizeof back);
        backDir_ = back;
        if (backDir_.empty()) return fail("Back dir is undefined");
        WriteProfileStringA(kBackSection, nullptr, nullptr);
        logName = NumberedOpLogName(0);
    } else {
        SetCurrentDirectoryA((DriveRootOf(programDir_) + "\\").c_str());
        const int last = LastExistingOpLogNumber(programDir_);
        if (last < 0) return fail("No log file");
        logName = NumberedOpLogName(last);
    }
    logPath_ = JoinPath(programDir_, logName);
    {
        win32::OwnedHandle probe(CreateFileA(logPath_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe) return fail("Unable to open %s", logPath_);
    }
    OpLogHeader header;
    if (!ReadOpLogFile(logPath_, header, records_).ok()) {
        records_.clear();  // nothing of a damaged log is undone
        return fail(kOpLogBadData);
    }
    uninstallMode_ = header.uninstallMode;
    languageIndex_ = header.languageIndex;
    undoStepMillis_ = header.undoStepMillis;
    productName_ = header.productName;
    if (backMode_ || logName != NumberedOpLogName(0)) return true;
    leaveProgramDirectory();
    return false;
}

bool UninstallController::leaveProgramDirectory() {
    // The last installation of the directory: the program moves to the root
    // with its companions so that the directory can be removed, and is
    // started there again by the move helper.
    WriteProfileStringA(kBackSection, kBackEntry, programDir_.c_str());
    const std::string root = DriveRootOf(programDir_);
    const CompanionFiles companions(NumberedOpLogName(0), languageModuleName());
    std::string missing;
    if (!companions.move(programDir_, root, missing)) return fail("%s not found", missing);
    DeferredMove order;
    order.from = programFile();
    order.to = root + "\\";
    order.start = true;
    if (!WriteMoveOrderAndStartHelper(order)) {
        fail("Unable to launch cvmove");
        companions.move(root, programDir_, missing);
        return false;
    }
    return true;
}

bool UninstallController::run() {
    LanguageModule language;
    if (!language.loadFrom(programDir_, languageIndex_)) {
        fail("Unable to load language DLL");
        // The back-directory entry is gone already: left in the root, the
        // uninstaller could never be started again, so it goes back home.
        if (backMode_) finishIncomplete();
        return false;
    }
    languageLoaded_ = true;
    UndoSession session(records_, undoStepMillis_);
    MachineServices services(productName_);
    bool complete = false;
    {
        // One group connection for every group and item the passes undo.
        GroupServiceUse groups;
        for (bool again = true; again;) {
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
    languageLoaded_ = false;
    language.free();
    if (complete) {
        finishComplete();
    } else {
        finishIncomplete();
    }
    return complete;
}

void UninstallController::finishComplete() {
    if (!backMode_) {
        DeleteFileA(logPath_.c_str());
        return;
    }
    // The registration was written with the product name as it is; logs of
    // installations that wrote it without spaces are served as well.
    DeleteUninstallKey(productName_);
    const std::string packed = WithoutSpaces(productName_);
    if (packed != productName_) DeleteUninstallKey(packed);
    CompanionFiles(NumberedOpLogName(0), languageModuleName()).remove(programDir_);
    DeferredMove order;
    order.from = programFile();
    WriteMoveOrderAndStartHelper(order);
}

void UninstallController::finishIncomplete() {
    if (!backMode_) return;
    std::string missing;
    CompanionFiles(NumberedOpLogName(0), languageModuleName()).move(programDir_, backDir_, missing);
    DeferredMove order;
    order.from = programFile();
    order.to = backDir_;
    WriteMoveOrderAndStartHelper(order);
}

}  // namespace pellam::installer
