#include "core/installer/interpreter/event_interpreter.h"

#include <cstring>
#include <vector>

#include "core/installer/check/check.h"
#include "core/installer/expressions/variable_events.h"
#include "core/installer/script/script_names.h"

namespace pellam::installer {

namespace {

// The cast is unchecked, so the event's kind() must have been matched to E before the call, as the
// switches below do.
template <class E>
const E& As(const ScriptEvent& event) {
    return static_cast<const E&>(event);
}

}  // namespace

// A pending restart matters only in mode 0, which then gives 2 instead of 0. The other modes have
// fixed results, and a mode not listed, such as 1, gives 0.
std::int32_t CompletionResult(std::int32_t completionMode, bool restartPending) {
    switch (completionMode) {
    case 0:
        return restartPending ? 2 : 0;
    case 2:
        return 2;
    case 3:
        return 4;
    case 4:
        return 1;
    default:
        return 0;
    }
}

std::int32_t EventInterpreter::runEvents() {
    finalResult_ = 0;
    for (std::size_t index = 0; index < document_.events.size(); ++index) {
        std::int32_t runResult = 1;
        services_.eventStarting(index);
        const bool succeeded = runEvent(index, runResult);
        services_.eventEnded(index, succeeded, runResult);
        if (services_.logFailed()) return 1;
        if (!succeeded) return runResult;
        // Failed, as an event that fails without a result of its own.
        if (services_.stopRequested()) return 1;
    }
    return finalResult_;
}

// The order of the steps matters. The undo phase is set before the tests, so an event that is then
// skipped has still switched the phase. A disabled optional event leaves before its condition is
// evaluated, so a condition that does not parse cannot fail the run there. Skipping answers true,
// since false would stop the run.
bool EventInterpreter::runEvent(std::size_t index, std::int32_t& runResult) {
    runResult = 1;
    if (!CV_CHECK(index < document_.events.size())) return false;
    const ScriptEvent& event = *document_.events[index];
    services_.setLogPhase(event.undoPhase);
    if (event.optional != 0 && !services_.eventEnabled(index)) return true;

    std::int32_t condition = 0;
    if (!expressions_.evaluate(event.condition.c_str(), condition)) return false;
    if (condition == 0) {
        // Only a copy event whose condition is 0 is counted; one that is optional and disabled has
        // already returned above.
        if (event.kind() == EventKind::CopyFiles) services_.countSkippedFiles(As<events::CopyFilesEvent>(event));
        return true;
    }
    // With a non-zero mode the hook's answer and runResult stand for a custom event, and other
    // events go on to execute(). With mode 0 an event that isInterpretable() refuses is reported
    // and passed over as a success.
    if (document_.eventMode() != 0) {
        if (event.isCustom()) return services_.runCustomEvent(index, runResult);
    } else if (!event.isInterpretable()) {
        expressions_.report("An uninterpretible event is being skipped");
        return true;
    }
    return execute(event, runResult);
}

// The undo phase is not touched either, so the action runs under the phase that was set last.
bool EventInterpreter::executeEvent(std::size_t index, std::int32_t& runResult) {
    runResult = 1;
    if (!CV_CHECK(index < document_.events.size())) return false;
    return execute(*document_.events[index], runResult);
}

// Runs the action of one event. The kinds that need runResult or finalResult_ are handled here;
// the rest go to the group methods, whose failures leave runResult at the 1 its callers put in.
bool EventInterpreter::execute(const ScriptEvent& event, std::int32_t& runResult) {
    switch (event.kind()) {
    case EventKind::CustomTextEvent:
    case EventKind::CustomEvent:
    case EventKind::CustomValuesEvent:
        // Meant only for the product's hook.
        return false;
    case EventKind::CustomNote:
        // A note for the hook, with nothing to run.
        return true;
    case EventKind::Complete: {
        const auto& e = As<events::CompleteEvent>(event);
        std::int32_t result = CompletionResult(e.completionMode, services_.restartPending());
        // The message may replace the result, so the code used below is the one it answers, not
        // the one from CompletionResult().
        if (e.showMessage != 0) result = services_.showCompletionMessage(result);
        if (e.stopRun != 0) {
            runResult = result;
            return false;
        }
        // Without stopRun the later events still run, and a later Complete event overwrites this
        // value. In mode 0 with a restart pending and no message, 2 is kept here and returned at
        // the end of the list.
        finalResult_ = result;
        return true;
    }
    default:
        break;
    }
    // Each group method reports through `handled` whether the kind is its own. Its return value
    // counts only then, because an unclaimed kind also answers false and would otherwise look like
    // a failed event.
    bool handled = false;
    bool ok = executeVariableKind(event, handled);
    if (!handled) ok = executeFactKind(event, handled);
    if (!handled) ok = executeDialogKind(event, handled);
    if (!handled) ok = executeSystemKind(event, handled);
    if (!handled) {
        // No group claimed the kind. After the check the event counts as done, so the run goes on
        // with the next one.
        CV_CHECK(false);  // a kind without an action
        return true;
    }
    return ok;
}

// ---- gathering ---------------------------------------------------------------

bool EventInterpreter::expand(const std::string& text, std::string& out, std::size_t size) {
    // The result is read back as a C string, so the buffer must hold the NUL as well: the default
    // size of 256 leaves room for 255 characters. When the expansion fails, `out` is left as it
    // was.
    std::vector<char> buffer(size);
    if (!expressions_.expand(text.c_str(), buffer.data(), buffer.size())) return false;
    out = buffer.data();
    return true;
}

bool EventInterpreter::destinationStays(const std::string& text, const std::string& expanded,
                                        const std::string* name) {
    if (name != nullptr && !name->empty()) {
        if (const auto problem = RelativePathProblem(*name)) {
            expressions_.report("The destination name %s", problem->c_str());
            return false;
        }
    }
    const auto base = DestinationBase(text);
    if (!base) return true;
    std::string directory;
    if (!expand(*base, directory)) return false;
    if (!DestinationLeavesBase(expanded, directory)) return true;
    expressions_.report("The destination %s lies outside %s", expanded.c_str(), directory.c_str());
    return false;
}

// Success does not mean a non-null pointer: callers that pass mayBeEmpty as true must be ready for
// nullptr, or hand it on to a service that is. With false, success always comes with a variable,
// and an empty name is looked up like any other.
bool EventInterpreter::intVariable(const std::string& name, bool mayBeEmpty, std::int32_t*& variable) {
    variable = nullptr;
    if (name.empty() && mayBeEmpty) return true;
    variable = expressions_.intVariable(name.c_str());
    return variable != nullptr;
}

bool EventInterpreter::stringVariable(const std::string& name, bool mayBeEmpty, char*& variable) {
    variable = nullptr;
    if (name.empty() && mayBeEmpty) return true;
    variable = expressions_.stringVariable(name.c_str());
    return variable != nullptr;
}

// The variable must be non-null and have room for kStringVariableSize bytes. The longest value
// taken is one character shorter, since the copy includes the NUL; a longer one is refused, not
// cut, and the variable keeps its old text.
bool EventInterpreter::store(char* variable, const std::string& value) {
    if (value.size() >= kStringVariableSize) {
        expressions_.report("Value too long for a variable: %s", value.c_str());
        return false;
    }
    std::memcpy(variable, value.c_str(), value.size() + 1);
    return true;
}

// Adds up the events whose enabled flag is set, whether or not they are optional, and does not
// look at their conditions. The sum is kept in 64 bits so that it can pass the 32-bit range before
// the division: 3,000,000,000 comes out as 300,000,000. The division drops the remainder.
std::int32_t EventInterpreter::selectedSize() {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < document_.events.size(); ++i) {
        if (services_.eventEnabled(i)) total += document_.events[i]->sizeB(document_.buildSet.projectFiles);
    }
    return static_cast<std::int32_t>(total / 10);
}

// ---- the kinds -----------------------------------------------------------------

bool EventInterpreter::executeVariableKind(const ScriptEvent& event, bool& handled) {
    // Set before the switch so that each case can return its result directly; only the default
    // takes it back. The other group methods work the same way.
    handled = true;
    switch (event.kind()) {
    case EventKind::SetString: {
        const auto& e = As<events::SetStringEvent>(event);
        // The variable kinds pass their fields on as the script has them. Looking up names and
        // evaluating values is left to the called functions, so intVariable() and expand() are not
        // used in this method.
        return installer::SetStringEvent(expressions_, e.variable.c_str(), e.value.c_str());
    }
    case EventKind::SetInteger: {
        const auto& e = As<events::SetIntegerEvent>(event);
        return installer::SetIntegerEvent(expressions_, e.variable.c_str(), e.value.c_str());
    }
    case EventKind::CompareStrings: {
        const auto& e = As<events::CompareStringsEvent>(event);
        return installer::CompareStringsEvent(expressions_, e.caseSensitive, e.left.c_str(), e.right.c_str(),
                                              e.variable.c_str());
    }
    case EventKind::IntegerToString: {
        const auto& e = As<events::IntegerToStringEvent>(event);
        return installer::IntegerToStringEvent(expressions_, e.variable.c_str(), e.value.c_str());
    }
    case EventKind::StringToInteger: {
        const auto& e = As<events::StringToIntegerEvent>(event);
        return installer::StringToIntegerEvent(expressions_, e.variable.c_str(), e.value.c_str());
    }
    case EventKind::SplitPath: {
        const auto& e = As<events::SplitPathEvent>(event);
        return installer::SplitPathEvent(expressions_, e.path.c_str(), e.dirVariable.c_str(), e.nameVariable.c_str());
    }
    case EventKind::GetArgumentCount: {
        const auto& e = As<events::GetArgumentCountEvent>(event);
        const std::string arguments = services_.argumentText();
        return installer::GetArgumentCountEvent(expressions_, arguments.c_str(), e.variable.c_str());
    }
    case EventKind::GetArgument: {
        const auto& e = As<events::GetArgumentEvent>(event);
        const std::string arguments = services_.argumentText();
        return installer::GetArgumentEvent(expressions_, arguments.c_str(), e.variable.c_str(), e.value.c_str());
    }
    default:
        handled = false;
        return false;
    }
}

// The lookup does not accept an empty name as success, so `variable` is non-null by the time
// store() copies into it. An unknown name or a value that is too long fails the event, and with it
// the run.
bool EventInterpreter::storeFact(const std::string& variableName, const std::string& value) {
    char* variable;
    return stringVariable(variableName, false, variable) && store(variable, value);
}

bool EventInterpreter::setFact(const std::string& variableName, std::int32_t value) {
    std::int32_t* variable;
    if (!intVariable(variableName, false, variable)) return false;
    *variable = value;
    return true;
}

bool EventInterpreter::executeFactKind(const ScriptEvent& event, bool& handled) {
    handled = true;
    switch (event.kind()) {
    case EventKind::GetWindowsDir:
        return storeFact(As<events::GetWindowsDirEvent>(event).variable, services_.windowsDirectory());
    case EventKind::GetSystemDir:
        return storeFact(As<events::GetSystemDirEvent>(event).variable, services_.systemDirectory());
    case EventKind::GetInstallerDir:
        return storeFact(As<events::GetInstallerDirEvent>(event).variable, services_.installerDirectory());
    case EventKind::GetSelectedSize:
        return setFact(As<events::GetSelectedSizeEvent>(event).variable, selectedSize());
    case EventKind::GetProcessor: {
        const std::int32_t type = services_.processorType();
        // Only these three types are passed on to the script; a type such as 8664 is stored as 0.
        return setFact(As<events::GetProcessorEvent>(event).variable,
                       type == 386 || type == 486 || type == 586 ? type : 0);
    }
    case EventKind::GetFlagA:
        // This flag and the next are constants: no service is asked, and the variable receives 1.
        return setFact(As<events::GetFlagAEvent>(event).variable, 1);
    case EventKind::GetFlagB:
        return setFact(As<events::GetFlagBEvent>(event).variable, 1);
    case EventKind::GetLanguageIndex:
        return setFact(As<events::GetLanguageIndexEvent>(event).variable, services_.languageIndex());
    case EventKind::GetWindowsVersion: {
        const auto& e = As<events::GetWindowsVersionEvent>(event);
        std::int32_t* major;
        std::int32_t* minor;
        // Both names are resolved before either variable is written, so a wrong minor name does
        // not leave the major number changed. Either may be left empty, hence the null tests
        // below.
        if (!intVariable(e.majorVariable, true, major) || !intVariable(e.minorVariable, true, minor)) return false;
        const std::uint32_t version = services_.windowsVersion();
        // The major number is in the lowest byte and the minor in the next one: 0x0A04 gives major
        // 4 and minor 10.
        if (major != nullptr) *major = static_cast<std::int32_t>(version & 0xFF);
        if (minor != nullptr) *minor = static_cast<std::int32_t>((version >> 8) & 0xFF);
        return true;
    }
    default:
        handled = false;
        return false;
    }
}

bool EventInterpreter::executeDialogKind(const ScriptEvent& event, bool& handled) {
    handled = true;
    switch (event.kind()) {
    case EventKind::ShowMessage: {
        const auto& e = As<events::ShowMessageEvent>(event);
        std::string text;
        // The short-circuit keeps the message from being shown when its text does not expand. The
        // other dialog kinds rely on the same order, with the service call last.
        return expand(e.messageText, text, kEventMessageSize) && services_.showMessage(e.messageStyle, text);
    }
    case EventKind::AskYesNo: {
        const auto& e = As<events::AskYesNoEvent>(event);
        std::int32_t* answer;
        std::string question;
        // The answer variable is required, so the pointer can be dereferenced in the service call
        // without a null test.
        return intVariable(e.answerVariable, false, answer) && expand(e.questionText, question, kEventMessageSize) &&
               services_.askYesNo(e.messageStyle, question, *answer);
    }
    case EventKind::PromptString: {
        const auto& e = As<events::PromptStringEvent>(event);
        // The values are given by position, so they must follow the member order of PromptRequest.
        // The empty ones are filled in the chain below, before the request is handed over.
        PromptRequest request{e.promptType, e.createDir, e.checkSpace, 0, {}, {}, {}, nullptr};
        return stringVariable(e.resultVariable, false, request.result) &&
               expand(e.initialText, request.initialText) &&
               expand(e.promptText, request.promptText, kEventMessageSize) &&
               expand(e.promptTitle, request.promptTitle) &&
               expressions_.evaluate(e.requiredSpace.c_str(), request.requiredSpace) &&
               services_.promptString(request);
    }
    case EventKind::RunUserDialog: {
        const auto& e = As<events::RunUserDialogEvent>(event);
        std::int32_t* result;
        std::string name;
        // An event without a result variable is allowed; the service then receives nullptr.
        return intVariable(e.resultVariable, true, result) && expand(e.dialogName, name) &&
               services_.runUserDialog(name, result);
    }
    case EventKind::ShowProgress: {
        const auto& e = As<events::ShowProgressEvent>(event);
        return services_.showProgress(e.progressX, e.progressY, e.progressStyle);
    }
    case EventKind::HideProgress:
        return services_.hideProgress();
    case EventKind::ShowCopyNote:
        // This kind and the next two differ only in the fixed number they pass, while ShowNote
        // brings its own texts, position and time.
        return services_.showLanguageNote(57);
    case EventKind::ShowNoteB:
        return services_.showLanguageNote(43);
    case EventKind::ShowNoteC:
        return services_.showLanguageNote(44);
    case EventKind::ShowNote: {
        const auto& e = As<events::ShowNoteEvent>(event);
        NoteRequest request{e.noteX, e.noteY, e.noteMillis, {}, {}};
        return expand(e.noteTextA, request.textA, kEventMessageSize) &&
               expand(e.noteTextB, request.textB, kEventMessageSize) && services_.showNote(request);
    }
    // The four kinds share one call without an argument, so the service is not told which note the
    // event meant.
    case EventKind::HideCopyNote:
    case EventKind::HideNoteB:
    case EventKind::HideNoteC:
    case EventKind::HideNote:
        return services_.hideNote();
    default:
        handled = false;
        return false;
    }
}

bool EventInterpreter::executeSystemKind(const ScriptEvent& event, bool& handled) {
    handled = true;
    switch (event.kind()) {
    case EventKind::CopyFiles: {
        const auto& e = As<events::CopyFilesEvent>(event);
        CopyFilesRequest request{e, {}, {}, {}, {}, {}};
        return expand(e.statusText, request.statusText, kEventMessageSize) &&
               expand(e.sourceDir, request.sourceDir) && expand(e.destDir, request.destDir) &&
               expand(e.sourceName, request.sourceName) && expand(e.destName, request.destName) &&
               destinationStays(e.destDir, request.destDir, &request.destName) && services_.copyFiles(request);
    }
    case EventKind::CreateGroupItem: {
        const auto& e = As<events::CreateGroupItemEvent>(event);
        GroupItemRequest request{e.iconIndex, e.showMinimized, {}, {}, {}, {}, {}};
        return expand(e.itemName, request.itemName) && expand(e.groupName, request.groupName) &&
               expand(e.commandLine, request.commandLine, kEventCommandSize) &&
               expand(e.iconPath, request.iconPath) && expand(e.workingDir, request.workingDir) &&
               services_.createGroupItem(request);
    }
    case EventKind::WriteIniEntry: {
        const auto& e = As<events::WriteIniEntryEvent>(event);
        IniWriteRequest request{e.iniMode, {}, {}, {}, {}};
        return expand(e.iniFile, request.iniFile) && expand(e.section, request.section) &&
               expand(e.entry, request.entry) && expand(e.value, request.value, kEventMessageSize) &&
               services_.writeIniEntry(request);
    }
    case EventKind::SetRegistryValue: {
        const auto& e = As<events::SetRegistryValueEvent>(event);
        RegistryWriteRequest request{e.rootKey, e.valueType, {}, {}, {}};
        return expand(e.keyPath, request.keyPath) && expand(e.valueName, request.valueName) &&
               expand(e.valueData, request.valueData, kEventMessageSize) && services_.setRegistryValue(request);
    }
    case EventKind::RunProgram: {
        const auto& e = As<events::RunProgramEvent>(event);
        RunProgramRequest request{e.waitMode, e.showState, e.useShell, {}, {}, {}, {}, nullptr};
        return intVariable(e.exitCodeVariable, true, request.exitCode) &&
               expand(e.windowClass, request.windowClass) && expand(e.windowTitle, request.windowTitle) &&
               expand(e.commandLine, request.commandLine, kEventCommandSize) &&
               expand(e.workingDir, request.workingDir) && services_.runProgram(request);
    }
    case EventKind::FindCdDrive: {
        const auto& e = As<events::FindCdDriveEvent>(event);
        std::int32_t* exists;
        char* root;
        return intVariable(e.existsVariable, true, exists) && stringVariable(e.rootVariable, true, root) &&
               services_.findCdDrive(exists, root);
    }
    case EventKind::FindFile: {
        const auto& e = As<events::FindFileEvent>(event);
        FindFileRequest request{e.searchWindow, e.searchWhere, e.searchCdRom, e.searchFixed, e.searchRemote,
                                e.searchSubdirs, nullptr, nullptr, {}, {}};
        return intVariable(e.foundVariable, true, request.found) &&
               stringVariable(e.pathVariable, true, request.path) && expand(e.startDir, request.startDir) &&
               expand(e.pattern, request.pattern) && services_.findFile(request);
    }
    case EventKind::ReadIniEntry: {
        const auto& e = As<events::ReadIniEntryEvent>(event);
        IniReadRequest request{{}, {}, {}, {}, nullptr, nullptr};
        return intVariable(e.existsVariable, true, request.exists) &&
               stringVariable(e.valueVariable, true, request.value) && expand(e.iniDir, request.iniDir) &&
               expand(e.iniFile, request.iniFile) && expand(e.section, request.section) &&
               expand(e.entry, request.entry) && services_.readIniEntry(request);
    }
    case EventKind::ReadRegistryValue: {
        const auto& e = As<events::ReadRegistryValueEvent>(event);
        RegistryReadRequest request{e.rootKey, {}, {}, nullptr, nullptr};
        return intVariable(e.existsVariable, true, request.exists) &&
               stringVariable(e.valueVariable, true, request.value) && expand(e.keyPath, request.keyPath) &&
               expand(e.valueName, request.valueName) && services_.readRegistryValue(request);
    }
    case EventKind::InstallUninstaller: {
        const auto& e = As<events::InstallUninstallerEvent>(event);
        UninstallerRequest request{e, {}, {}, {}, 0, !e.secondFileFlag.empty(), e.showInfo};
        return expand(e.targetDir, request.targetDir) && destinationStays(e.targetDir, request.targetDir) &&
               expand(e.groupName, request.groupName) &&
               expand(e.iconSpec, request.iconSpec) &&
               expressions_.evaluate(e.appendExpression.c_str(), request.appendToLastLog) &&
               services_.installUninstaller(request);
    }
    case EventKind::MoveFile: {
        const auto& e = As<events::MoveFileEvent>(event);
        std::string from, to;
        return expand(e.fromPath, from) && expand(e.toPath, to) && services_.moveFile(from, to);
    }
    case EventKind::DeleteFile: {
        std::string path;
        return expand(As<events::DeleteFileEvent>(event).path, path) && services_.deleteFile(path);
    }
    case EventKind::BackUpFile: {
        std::string path;
        return expand(As<events::BackUpFileEvent>(event).path, path) && services_.backUpFile(path);
    }
    case EventKind::CreateDirectory: {
        std::string path;
        const std::string& text = As<events::CreateDirectoryEvent>(event).path;
        return expand(text, path) && destinationStays(text, path) && services_.createDirectory(path);
    }
    case EventKind::DeleteGroupItem: {
        const auto& e = As<events::DeleteGroupItemEvent>(event);
        std::string group, item;
        return expand(e.groupName, group) && expand(e.itemName, item) && services_.deleteGroupItem(group, item);
    }
    case EventKind::DeleteGroup: {
        const auto& e = As<events::DeleteGroupEvent>(event);
        std::string group;
        return expand(e.groupName, group) && services_.deleteGroup(group);
    }
    default:
        handled = false;
        return false;
    }
}

}  // namespace pellam::installer
