#include "companions/authoring/script_dry_run.h"

#include "core/installer/expressions/expression_services.h"
#include "core/installer/interpreter/event_interpreter.h"

namespace pellam::authoring {

namespace {

using namespace installer;

// Each report replaces the one before, so `last` holds just the newest message. The text is copied
// into the string and does not depend on the reporter's buffer afterwards.
class QuietHost : public ExpressionHost {
public:
    const char* sourceDirectory() override { return "1"; }
    void reportError(const char* message) override { last = message; }
    std::string last;
};

// Every service succeeds and changes nothing.
class NoServices : public EventServices {
public:
    void setLogPhase(std::int32_t) override {}
    bool eventEnabled(std::size_t) override { return true; }
    bool runCustomEvent(std::size_t, std::int32_t& runResult) override {
        runResult = 0;
        return true;
    }
    std::string windowsDirectory() override { return "1"; }
    std::string systemDirectory() override { return "1"; }
    std::string installerDirectory() override { return "1"; }
    std::uint32_t windowsVersion() override { return 4; }
    std::int32_t processorType() override { return 586; }
    std::int32_t languageIndex() override { return kUsEnglishIndex; }
    std::string argumentText() override { return std::string(); }
    bool restartPending() override { return false; }
    // Hands back the result it was given, so the message changes nothing about the outcome.
    std::int32_t showCompletionMessage(std::int32_t result) override { return result; }
    bool copyFiles(const CopyFilesRequest&) override { return true; }
    void countSkippedFiles(const events::CopyFilesEvent&) override {}
    bool createGroupItem(const GroupItemRequest&) override { return true; }
    bool writeIniEntry(const IniWriteRequest&) override { return true; }
    bool setRegistryValue(const RegistryWriteRequest&) override { return true; }
    bool runProgram(const RunProgramRequest&) override { return true; }
    bool showMessage(std::int32_t, const std::string&) override { return true; }
    bool promptString(const PromptRequest&) override { return true; }
    bool findCdDrive(std::int32_t*, char*) override { return true; }
    bool findFile(const FindFileRequest&) override { return true; }
    bool readIniEntry(const IniReadRequest&) override { return true; }
    bool readRegistryValue(const RegistryReadRequest&) override { return true; }
    // The answer is set to 1 on every call, so the caller never reads a value nobody wrote.
    bool askYesNo(std::int32_t, const std::string&, std::int32_t& answer) override {
        answer = 1;
        return true;
    }
    bool showProgress(std::int32_t, std::int32_t, std::int32_t) override { return true; }
    bool hideProgress() override { return true; }
    bool showLanguageNote(int) override { return true; }
    bool showNote(const NoteRequest&) override { return true; }
    bool hideNote() override { return true; }
    bool installUninstaller(const UninstallerRequest&) override { return true; }
    bool moveFile(const std::string&, const std::string&) override { return true; }
    bool deleteFile(const std::string&) override { return true; }
    bool backUpFile(const std::string&) override { return true; }
    bool createDirectory(const std::string&) override { return true; }
    bool deleteGroupItem(const std::string&, const std::string&) override { return true; }
    bool deleteGroup(const std::string&) override { return true; }
    // The caller may pass null when it has no use for the dialog's result; otherwise it gets 1.
    bool runUserDialog(const std::string&, std::int32_t* result) override {
        if (result != nullptr) *result = 1;
        return true;
    }
};

}  // namespace

// `failedEvent` is a zero-based index and, like `reason`, is written only on failure. A document
// without events passes.
bool DryRunScript(const ScriptDocument& document, std::size_t& failedEvent, std::string& reason) {
    ProductVariables variables;
    for (int i = 0; i < ProductVariables::kIntCount; ++i) variables.intAt(i) = 1;
    for (int i = 0; i < ProductVariables::kStringCount; ++i) {
        variables.stringAt(i)[0] = '1';
        variables.stringAt(i)[1] = '\0';
    }
    QuietHost host;
    ExpressionServices expressions(variables, host);
    NoServices services;
    EventInterpreter interpreter(document, expressions, services);
    for (std::size_t i = 0; i < document.events.size(); ++i) {
        const ScriptEvent& event = *document.events[i];
        host.last.clear();
        std::int32_t value = 0;
        // Only whether the condition evaluates matters: an event whose condition yields 0 is still
        // executed below, which finds mistakes in events an ordinary run might skip. Standing
        // before the skip, this also covers the conditions of custom and completion events.
        if (!expressions.evaluate(event.condition.c_str(), value)) {
            failedEvent = i;
            reason = "the condition cannot be evaluated: " + host.last;
            return false;
        }
        // The custom kinds are the product's hook's; a completion that
        // stops the run ends it by design.
        if (event.isCustom() || event.kind() == EventKind::Complete) continue;
        // Required by the call but not looked at afterwards; the returned bool alone decides.
        std::int32_t runResult = 0;
        // If the third event fails here, `failedEvent` becomes 2, and events 0 and 1 have already
        // gone through.
        if (!interpreter.executeEvent(i, runResult)) {
            failedEvent = i;
            // An empty `last` means the interpreter refused without a report. This relies on the
            // clearing at the top of the loop; otherwise an earlier event's message could be
            // blamed on this one.
            reason = host.last.empty() ? "a variable it names is not one of the product's, or not of that kind"
                                       : host.last;
            return false;
        }
    }
    return true;
}

}  // namespace pellam::authoring
