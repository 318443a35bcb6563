/*
 * Carries out what the loaded script asks for: the interpreter built in loadScript calls back into
 * this object for file, registry, INI, program group, search, message and dialog events, and they
 * are passed to the shared operations and windows. Script variables receive their results through
 * StoreText, which refuses text that does not fit. Where an event would show a window, it first
 * looks at unattended(): if a session is there, the text goes to its log and answers come from its
 * answer file instead. loadScript has to succeed before document() or expressions() are of use,
 * and unloadScript takes the pieces down in reverse.
 */
#include "installer/controller/scripted_installer.h"

#include <cstring>

#include "core/installer/langset/language_texts.h"
#include "core/installer/media/find_cd_drive.h"
#include "core/installer/media/package_names.h"
#include "core/installer/prompts/directory_entry.h"
#include "core/installer/regini/ini_write_mode.h"
#include "core/installer/regini/registry_data.h"
#include "core/installer/script/script_disk_map.h"
#include "core/installer/userdialogs/user_dialog_binding.h"
#include "installer/fpath/find_file.h"
#include "installer/fpath/find_file_event.h"
#include "installer/fpath/system_folders.h"
#include "installer/media/system_drives.h"
#include "installer/msgbox/error_box.h"
#include "installer/operations/file_events.h"
#include "installer/regini/script_events.h"
#include "installer/scriptdialogs/message_events.h"
#include "installer/scriptdialogs/user_dialog.h"
#include "platform/win32/message_loop.h"

namespace pellam::installer {

namespace {

// The script is loaded while the operations are quiet; what keeps it from
// loading is shown all the same, as every reason the start fails is.
void ReportScript(void* context, const char* message) {
    // The context has to be exactly the ScriptedInstaller pointer that loadScript passes, since a
    // void pointer can only be cast back to the type it came from. The message travels as an
    // argument of "%s", so percent signs in it are printed and not read as formats.
    static_cast<ScriptedInstaller*>(context)->InstallController::reportError("%s", message);
}

// Copies a result into a script variable. A null variable means the script wants no result and
// counts as success; a text that is too long leaves the variable as it was and returns false.
bool StoreText(char* variable, const std::string& text) {
    if (variable == nullptr) return true;
    // The terminating zero needs a place too, so the longest text that fits has
    // kStringVariableSize - 1 characters.
    if (text.size() >= kStringVariableSize) return false;
    std::memcpy(variable, text.c_str(), text.size() + 1);
    return true;
}

// The search note of FindFile: the note window with text 73 while a search runs.
class SearchNoteWindow : public SearchNote {
public:
    SearchNoteWindow(NoteWindow& note, HWND screen) : note_(note), screen_(screen) {}
    void show(const char* pattern) override {
        char text[600];
        // Text 73 serves as the format, with the pattern as its one argument. A long pattern is
        // cut to the buffer and still ends in a zero.
        std::snprintf(text, sizeof text, TextOr(73, "Searching for %s...").c_str(), pattern);
        note_.show(screen_, 500, 500, text, "", 0);
    }
    void hide() override { note_.hide(); }
    // The search runs on the thread that owns the windows, so messages are dispatched here to keep
    // them painting. The result is constant: a search is not stopped from this class.
    bool Continue() override {
        win32::DispatchWaitingMessages(win32::KeyTranslation::Off);
        return true;
    }

private:
    NoteWindow& note_;
    HWND screen_;
};

}  // namespace

// The order matters: the interpreter is given references to the document and to the expression
// services, so both must exist first. If the script fails to load, interpreter_ stays empty and a
// later runEvents reports kInstallFailed.
bool ScriptedInstaller::loadScript() {
    if (!script_.load(installerDir(), &ReportScript, this)) return false;
    expressions_ = std::make_unique<ExpressionServices>(variables(), *this);
    interpreter_ = std::make_unique<EventInterpreter>(script_.document(), *expressions_, *this);
    return true;
}

void ScriptedInstaller::unloadScript() {
    // The interpreter goes first because it was built on the other two; unloading the script
    // earlier would leave it with references to a document that is gone.
    interpreter_.reset();
    expressions_.reset();
    script_.unload();
}

std::int32_t ScriptedInstaller::runEvents() { return interpreter_ ? interpreter_->runEvents() : kInstallFailed; }

void ScriptedInstaller::getLogSettingsValues(std::int32_t& a, std::int32_t& b) {
    a = document().settings.logValueA;
    b = document().settings.logValueB;
}

// The mode is the script's choice, while the step time is fixed at 100 milliseconds for every
// script.
void ScriptedInstaller::getUninstallParameters(std::int32_t& mode, std::int32_t& stepMillis) {
    mode = document().uninstallOptions.uninstallMode;
    stepMillis = 100;
}

bool ScriptedInstaller::buildDiskMap(DiskMap& map) { return BuildScriptDiskMap(document(), map); }

// Empty when the folder cannot be determined; callers get no other sign of it.
std::string ScriptedInstaller::windowsDirectory() {
    const auto folder = WindowsDirectory();
    return folder ? folder->text() : std::string();
}

std::string ScriptedInstaller::systemDirectory() {
    const auto folder = SystemDirectory();
    return folder ? folder->text() : std::string();
}

// Only the low word of GetVersion is kept: the major version in its low byte, the minor in its
// high byte. Version 6.2 therefore gives 0x0206, so values must not be compared as plain numbers
// without swapping the bytes.
std::uint32_t ScriptedInstaller::windowsVersion() { return static_cast<std::uint32_t>(GetVersion() & 0xFFFF); }

std::int32_t ScriptedInstaller::processorType() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<std::int32_t>(info.dwProcessorType);
}

bool ScriptedInstaller::copyFiles(const CopyFilesRequest& request) {
    CopyFilesContext context;
    context.diskMap = &diskMap();
    context.disks = this;
    context.packageBaseName = packageName();
    context.projectFiles = &document().buildSet.projectFiles;
    context.checksums = checksums();
    context.heldLibrary = &unpackLibrary();
    // Packaged copies hear the screen's cancel request whether or not the
    // progress window is up (the notifier only draws in it when it is).
    context.progress = &progress_;
    // This is the address of the controller's flag, not a copy, so a cancel request made while
    // files are being copied is visible to the running copy.
    context.cancelRequested = cancelRequested();
    context.productHigh = static_cast<std::uint32_t>(document().settings.logValueA);
    context.productLow = static_cast<std::uint32_t>(document().settings.logValueB);
    // A failed file is tried again unless the user confirms leaving.
    context.retryAfterFailure = [this] {
        // A log that cannot be written is not mended by trying again.
        if (operations().logFailed() || abortQuery()) return false;
        // The flag may still be set from the request that stopped the copy; left so, it would be
        // seen again by the next try.
        clearCancelRequest();
        return true;
    };
    // The pacing is per file: each takes at least the script's minimum.
    context.afterFile = [this](std::uint32_t started) { waitCopyPacing(started); };
    const bool ok = RunCopyFilesEvent(operations(), request, context);
    // Noted whether or not the event succeeded, because files replaced before a failure still need
    // the restart. It makes restartPending() true.
    if (context.rebootReplacePending) noteReplaceAtRestart();
    screen().jitter();
    return ok;
}

bool ScriptedInstaller::moveFile(const std::string& from, const std::string& to) {
    return RunMoveFileEvent(operations(), from, to);
}

bool ScriptedInstaller::deleteFile(const std::string& path) { return RunDeleteFileEvent(operations(), path); }

bool ScriptedInstaller::backUpFile(const std::string& path) { return RunBackUpFileEvent(operations(), path); }

bool ScriptedInstaller::createDirectory(const std::string& path) { return RunCreateDirectoryEvent(operations(), path); }

// Moves the progress window on by the size of files that will not be copied, so that skipping them
// does not leave the bar behind. Nothing happens while the window is hidden or when the size is
// zero or negative.
void ScriptedInstaller::countSkippedFiles(const events::CopyFilesEvent& event) {
    const std::int32_t kb = event.sizeA(document().buildSet.projectFiles);
    if (progress_.shown() && kb > 0) progress_.advance(static_cast<std::uint64_t>(kb));
}

bool ScriptedInstaller::createGroupItem(const GroupItemRequest& request) {
    GroupItemDefinition item;
    item.group = request.groupName;
    item.item = request.itemName;
    item.commandLine = request.commandLine;
    item.iconPath = request.iconPath;
    item.iconIndex = request.iconIndex;
    item.workingDirectory = request.workingDir;
    item.showMinimized = request.showMinimized != 0;
    return operations().groups().createGroupItem(item);
}

bool ScriptedInstaller::deleteGroupItem(const std::string& group, const std::string& item) {
    return operations().groups().deleteGroupItem(group, item);
}

bool ScriptedInstaller::deleteGroup(const std::string& group) {
    return operations().groups().deleteGroup(group);
}

// Splits the list of groups, one name to a line, and drops empty lines. A list that cannot be read
// gives an empty result, the same as a system without groups.
std::vector<std::string> ScriptedInstaller::programGroups() {
    std::vector<std::string> names;
    const auto list = operations().groups().listGroups();
    if (!list) return names;
    std::size_t start = 0;
    while (start < list->size()) {
        std::size_t end = list->find('\n', start);
        // The last line may lack a line feed and then runs to the end of the text. For "A\r\nB"
        // the first pass finds end 2 and yields "A" once the carriage return is dropped; the
        // second starts at 3, ends at 4 and yields "B"; start becomes 5 and the loop is over.
        if (end == std::string::npos) end = list->size();
        std::string name = list->substr(start, end - start);
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) names.push_back(name);
        start = end + 1;
    }
    return names;
}

bool ScriptedInstaller::writeIniEntry(const IniWriteRequest& request) {
    bool systemIni = false;
    const bool ok = WriteIniEntryEvent(expressions(), ini(), request.iniMode, request.iniFile.c_str(),
                                       request.section.c_str(), request.entry.c_str(), request.value.c_str(), systemIni);
    // The flag is passed on even when the write reports failure; it feeds restartPending().
    if (systemIni) noteSystemIniChanged();
    return ok;
}

bool ScriptedInstaller::setRegistryValue(const RegistryWriteRequest& request) {
    return SetRegistryValueEvent(expressions(), registry(), request.rootKey, request.valueType, request.keyPath.c_str(),
                                 request.valueName.c_str(), request.valueData.c_str());
}

// A missing entry is an answer and not an error, so the event succeeds either way. The variable
// then keeps its previous value, unlike in readRegistryValue, which empties it.
bool ScriptedInstaller::readIniEntry(const IniReadRequest& request) {
    char value[kStringVariableSize] = {};
    const std::string path = request.iniDir.empty() ? request.iniFile : JoinPath(request.iniDir, request.iniFile);
    GetPrivateProfileStringA(request.section.c_str(), request.entry.c_str(), kIniEntrySentinel, value, sizeof value,
                             path.c_str());
    // The sentinel is the default handed to the read, so getting it back means that the section,
    // entry or file is missing. An empty entry differs from it and counts as existing.
    const bool exists = std::strcmp(value, kIniEntrySentinel) != 0;
    if (request.exists != nullptr) *request.exists = exists ? 1 : 0;
    if (exists) StoreText(request.value, value);
    return true;
}

// A value too long for a script variable is reported as not existing, rather than being cut. The
// event itself succeeds in every case.
bool ScriptedInstaller::readRegistryValue(const RegistryReadRequest& request) {
    std::string text;
    const bool exists = registry().readString(RegistryKey{request.rootKey, request.keyPath}, request.valueName, text) &&
                        text.size() < kStringVariableSize;
    if (request.exists != nullptr) *request.exists = exists ? 1 : 0;
    StoreText(request.value, exists ? text : std::string());
    return true;
}

// Only an unattended run keeps this record. An index for which the interpreter has no event is
// begun with a null name.
void ScriptedInstaller::eventStarting(std::size_t index) {
    if (UnattendedSession* session = unattended()) {
        const ScriptEvent* event = interpreter().event(index);
        session->beginEvent(index, event != nullptr ? EventKindName(static_cast<std::int32_t>(event->kind())) : nullptr);
    }
}

// Reads the same flag that copyFiles hands to the copies, so one cancel request reaches both the
// interpreter and a running copy.
bool ScriptedInstaller::stopRequested() { return *cancelRequested() != 0; }

void ScriptedInstaller::eventEnded(std::size_t, bool succeeded, std::int32_t runResult) {
    if (UnattendedSession* session = unattended()) session->endEvent(succeeded, runResult);
}

// For unattended runs only: the session is used without a check, so callers test unattended()
// first. It returns true because a window nobody would see must not fail its event.
bool ScriptedInstaller::notShown(const std::string& what) {
    unattended()->note(what + " not shown");
    return true;
}

bool ScriptedInstaller::showMessage(std::int32_t messageStyle, const std::string& text) {
    if (unattended()) return notShown("message \"" + text + "\"");
    ShowScriptMessage(dialogContext(), text, messageStyle);
    return true;
}

// Looks up the answer by the event's index and by the name of its answer variable, which is empty
// when the running event is not a yes/no event. Without an answer the event fails and `answer` is
// left untouched, since no default could stand for a person's decision.
bool ScriptedInstaller::answerYesNo(const std::string& question, std::int32_t& answer) {
    UnattendedSession& session = *unattended();
    const auto* event = runningEvent<events::AskYesNoEvent>();
    const std::string variable = event != nullptr ? event->answerVariable : "";
    const auto given = session.answers().yesNo(session.eventIndex(), variable);
    if (!given) {
        session.error("question \"" + question + "\" has no answer: give [questions] \"event " +
                      std::to_string(session.eventIndex()) + "\"" + (variable.empty() ? "" : " or \"" + variable + "\"") +
                      " = yes or no");
        return false;
    }
    answer = *given ? 1 : 0;
    session.note("question \"" + question + "\": " + (*given ? "yes" : "no"));
    return true;
}

// Yes and No both succeed and differ only in `answer`. The dialog is given abortQuery so that
// leaving it can be confirmed first; any other outcome returns false without setting `answer`.
bool ScriptedInstaller::askYesNo(std::int32_t messageStyle, const std::string& question, std::int32_t& answer) {
    if (unattended()) return answerYesNo(question, answer);
    switch (AskYesNo(dialogContext(), question, messageStyle, [this] { return abortQuery(); })) {
        case YesNoAnswer::Yes: answer = 1; return true;
        case YesNoAnswer::No: answer = 0; return true;
        default: return false;
    }
}

// The unattended counterpart of the string prompt. It makes the checks in order (an answer exists,
// the destination is acceptable, the drive has room, the directory can be made) and stores the
// value last, so a failed check leaves the script's variable unchanged.
bool ScriptedInstaller::answerPrompt(const PromptRequest& request) {
    UnattendedSession& session = *unattended();
    const auto* event = runningEvent<events::PromptStringEvent>();
    if (event == nullptr) {
        // The product asks again when it refused the answer; the same
        // answer again would be refused for ever.
        session.error("prompt \"" + request.promptText + "\" is asked again: the answer given was not accepted");
        return false;
    }
    const std::string variable = event->resultVariable;
    const auto given = session.answers().value(variable);
    // An answer from the answer file wins over the script's initial text, which is the fallback.
    const std::string value = given.value_or(request.initialText);
    if (value.empty()) {
        session.error("prompt \"" + request.promptText + "\" has no answer and no initial text: give [values] \"" +
                      variable + "\"");
        return false;
    }
    session.note("prompt \"" + request.promptText + "\": " + variable + " = \"" + value + "\"" +
                 (given ? "" : " (initial text)"));
    // Type 1 is the prompt whose value is used as a destination, so only it gets the destination
    // and free space checks.
    if (request.promptType == 1) {
        if (const auto refusal = DestinationRefusal(value)) {
            session.error(*refusal);
            return false;
        }
    }
    if (request.promptType == 1 && request.checkSpace != 0) {
        // The drive is tested first so that free space is not asked of a drive that is not there.
        // Zero means enough room; 2 stands for an unusable drive, whether found here or by
        // checkFreeSpace, and is the one result reported here. Any other value still fails the
        // prompt.
        const int space = driveUsable(value) ? checkFreeSpace(value, request.requiredSpace) : 2;
        if (space == 2) session.error("the drive of " + value + " cannot be used");
        if (space != 0) return false;
    }
    if (request.createDir != 0 && !createDirectory(value)) return false;
    return StoreText(request.result, value);
}

bool ScriptedInstaller::promptString(const PromptRequest& request) {
    if (unattended()) return answerPrompt(request);
    StringPromptRequest prompt;
    prompt.type = request.promptType;
    prompt.title = request.promptTitle;
    prompt.text = request.promptText;
    prompt.initial = request.initialText;
    prompt.checkSpace = request.checkSpace != 0;
    prompt.requiredSpace = request.requiredSpace;
    prompt.createDirectory = request.createDir != 0;
    StringPrompt dialog(dialogContext(), prompt, *this);
    const auto entered = dialog.run();
    // A dialog left without a value and a value too long for the variable both fail the event.
    return entered && StoreText(request.result, *entered);
}

// Tests only paths that begin with a drive letter: "D:\\APP" is cut to "D:" and asked about as the
// root "D:\\". Others, such as network paths or relative ones, are accepted as they are, because
// there is no drive to ask about.
bool ScriptedInstaller::driveUsable(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return true;
    const std::string root = path.substr(0, 2) + "\\";
    const UINT type = GetDriveTypeA(root.c_str());
    return type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR;
}

// A negative requirement counts as zero; converted directly it would turn into a huge unsigned
// number that no drive could meet.
int ScriptedInstaller::checkFreeSpace(const std::string& path, long required) {
    return operations().checkFreeSpace(path, required > 0 ? static_cast<std::uint32_t>(required) : 0);
}

// Having no CD drive is a valid answer: `exists` becomes 0, the root variable is emptied and the
// event succeeds. Only a root that does not fit makes it fail.
bool ScriptedInstaller::findCdDrive(std::int32_t* exists, char* root) {
    SystemDrives drives;
    const std::string drive = FirstCdDrive(drives);
    if (exists != nullptr) *exists = drive.empty() ? 0 : 1;
    return StoreText(root, drive);
}

// Finding nothing is a success with `found` set to 0, and the path variable then keeps its value.
// The event fails only when a file was found but its path does not fit.
bool ScriptedInstaller::findFile(const FindFileRequest& request) {
    FileSearch search;
    search.searchWhere = request.searchWhere;
    search.searchCdRom = request.searchCdRom != 0;
    search.searchFixed = request.searchFixed != 0;
    search.searchRemote = request.searchRemote != 0;
    search.searchSubdirs = request.searchSubdirs != 0;
    search.startDir = request.startDir;
    search.pattern = request.pattern;
    SearchNoteWindow note(note_, screen().window());
    // Values 1 and 2 of searchWindow ask for the note. Even when it is not shown, the note object
    // goes to the search, which can then still keep messages moving through Continue.
    const bool showNote = !unattended() && (request.searchWindow == 1 || request.searchWindow == 2);
    if (showNote) note.show(request.pattern.c_str());
    const auto found = FindFile(search, note);
    if (showNote) note.hide();
    if (request.found != nullptr) *request.found = found ? 1 : 0;
    if (!found) return true;
    if (!StoreText(request.path, found->text())) {
        reportText("Path too long: " + found->text());
        return false;
    }
    return true;
}

// The total is taken from the document with the events' enabled state at this moment, so events
// enabled or disabled later do not change the bar's range.
bool ScriptedInstaller::showProgress(std::int32_t x, std::int32_t y, std::int32_t) {
    if (unattended()) return notShown("progress window");
    const std::int64_t total = document().progressTotal([this](std::size_t i) { return eventEnabled(i); });
    // Set before the window appears so that its cancel button works from the start. It takes the
    // same way as leaving from the install screen, with no window to give the focus back to.
    progress_.setCancelHandler([this] { exitRequest(nullptr); });
    if (!progress_.show(dialogContext(), screen().window(), x, y, static_cast<std::uint64_t>(total))) return false;
    return true;
}

bool ScriptedInstaller::hideProgress() {
    progress_.hide();
    return true;
}

bool ScriptedInstaller::showLanguageNote(int textNumber) {
    if (unattended()) return notShown("note \"" + LanguageText(textNumber) + "\"");
    return note_.show(screen().window(), 500, 500, LanguageText(textNumber), "", 3000);
}

bool ScriptedInstaller::showNote(const NoteRequest& request) {
    if (unattended()) return notShown("note \"" + request.textA + "\"");
    return note_.show(screen().window(), request.x, request.y, request.textA, request.textB,
                      static_cast<unsigned>(request.millis));
}

bool ScriptedInstaller::hideNote() {
    note_.hide();
    return true;
}

// Ends a script dialog without showing it, in two steps: the loop collects and checks a value for
// every control, and only then are the variables stored. A refused answer therefore leaves none of
// them half changed.
bool ScriptedInstaller::answerUserDialog(const std::string& name, std::int32_t* result) {
    UnattendedSession& session = *unattended();
    BoundUserDialog bound;
    if (BindUserDialog(document().userDialogs, name, expressions(), bound) != BindResult::Ok) return false;
    // Each variable keeps its value unless the answers give another.
    std::vector<std::string> texts(bound.controls.size());
    std::vector<std::int32_t> selections(bound.controls.size(), 0);
    std::optional<std::int32_t> firstButton;
    for (std::size_t i = 0; i < bound.controls.size(); ++i) {
        const BoundControl& control = bound.controls[i];
        const std::string& variable = control.layout->controlVariable;
        const auto given = session.answers().value(variable);
        if (control.stringVariable != nullptr) {
            // Texts are taken as given; without an answer the variable's present content is kept.
            texts[i] = given.value_or(control.stringVariable);
            session.note(variable + " = \"" + texts[i] + "\"");
        }
        if (control.intVariable != nullptr) {
            selections[i] = *control.intVariable;
            if (given) {
                char* end = nullptr;
                const long chosen = std::strtol(given->c_str(), &end, 10);
                // The answer is a line number counted from zero. With 3 lines, "0" to "2" pass,
                // while "3" and "-1" are out of range and "2x" stops the conversion at the x.
                // Empty text needs its own test, because there the conversion ends on the
                // terminating zero and would pass as 0.
                if (given->empty() || *end != '\0' || chosen < 0 ||
                    static_cast<std::size_t>(chosen) >= control.items.size()) {
                    session.error("user dialog " + name + ": " + variable + " = \"" + *given +
                                  "\" is not the number of one of its " + std::to_string(control.items.size()) +
                                  " lines");
                    return false;
                }
                selections[i] = static_cast<std::int32_t>(chosen);
            }
            session.note(variable + " = " + std::to_string(selections[i]));
        }
        const std::int32_t type = control.layout->controlType;
        // Remembers the result value of the first button in layout order, of either button type,
        // as the way the dialog ends when the answers name none.
        if (!firstButton && (type == kControlButton || type == kControlCaptionButton)) {
            firstButton = control.layout->controlValueA;
        }
    }
    const auto ended = session.answers().dialogResult(name);
    if (!ended && !firstButton) {
        session.error("user dialog " + name + " has no button and no answer: give [dialogs] \"" + name + "\"");
        return false;
    }
    StoreUserDialogResults(bound, texts, selections);
    const std::int32_t value = ended.value_or(*firstButton);
    session.note("user dialog " + name + " ended with " + std::to_string(value) + (ended ? "" : " (its first button)"));
    if (result != nullptr) *result = value;
    return true;
}

bool ScriptedInstaller::runUserDialog(const std::string& name, std::int32_t* result) {
    if (unattended()) return answerUserDialog(name, result);
    return RunUserDialog(dialogContext(), document().userDialogs, name, expressions(), result);
}

}  // namespace pellam::installer
