#pragma once
// The install controller bound to the install script: the document answers
// the controller's questions, the interpreter runs its events, and the
// services the events call are served here, each through the module that
// makes that kind of change.

#include <memory>
#include <string>

#include "core/installer/expressions/expression_services.h"
#include "core/installer/interpreter/event_interpreter.h"
#include "core/installer/script/script_reader.h"
#include "installer/controller/install_controller.h"
#include "installer/scriptdialogs/note_window.h"
#include "installer/scriptdialogs/progress_window.h"
#include "installer/scriptdialogs/string_prompt.h"

namespace pellam::installer {

class ScriptedInstaller : public InstallController,
                          public EventServices,
                          public ExpressionHost,
                          public PromptServices {
public:
    ScriptedInstaller() = default;

    const ScriptDocument& document() const { return script_.document(); }
    // Valid only between a successful loadScript and unloadScript, and the same holds for
    // interpreter(). Outside that time the pointers are null, and using the reference is
    // undefined. runEvents therefore tests the pointer itself.
    ExpressionServices& expressions() { return *expressions_; }
    EventInterpreter& interpreter() { return *interpreter_; }

    // ExpressionHost
    const char* sourceDirectory() override { return sourceDir().c_str(); }
    void reportError(const char* message) override { reportText(message); }

protected:
    // The product's part.
    virtual VariableStore& variables() = 0;
    // Called through runCustomEvent with the event's index in the script, so the product tells its
    // custom events apart by their place; moving events in the script changes these numbers.
    virtual bool productCustomEvent(std::size_t index, std::int32_t& runResult) = 0;

    // InstallController
    bool loadScript() override;
    // Ends the references given out by document(), expressions() and interpreter(), so none may be
    // kept across this call.
    void unloadScript() override;
    std::int32_t runEvents() override;
    void getLogSettingsValues(std::int32_t& a, std::int32_t& b) override;
    void getUninstallParameters(std::int32_t& mode, std::int32_t& stepMillis) override;
    bool wants3DControls() override { return document().settings.use3DControls != 0; }
    std::string getProductName() override { return document().settings.productName; }
    int getGroupsFlag() override { return document().settings.groupsFlag; }
    bool buildDiskMap(DiskMap& map) override;
    // The pointer leads into the loaded document, as does the one from getInstallScreen; neither
    // may be used after unloadScript.
    const LanguageSet* getLanguageSet() override { return &document().languageSet; }
    const InstallScreen* getInstallScreen() override { return &document().installScreen; }
    std::size_t getEventCount() override { return document().events.size(); }
    int getCopyPacing() override { return document().settings.copyPacingMillis; }

    // EventServices
    void setLogPhase(std::int32_t phase) override { writer().setPhase(phase); }
    void eventStarting(std::size_t index) override;
    void eventEnded(std::size_t index, bool succeeded, std::int32_t runResult) override;
    bool stopRequested() override;
    bool eventEnabled(std::size_t index) override { return InstallController::eventEnabled(index); }
    bool logFailed() override { return operations().logFailed(); }
    bool runCustomEvent(std::size_t index, std::int32_t& runResult) override {
        return productCustomEvent(index, runResult);
    }
    std::string windowsDirectory() override;
    std::string systemDirectory() override;
    std::string installerDirectory() override { return installerDir(); }
    std::uint32_t windowsVersion() override;
    std::int32_t processorType() override;
    std::int32_t languageIndex() override { return InstallController::languageIndex(); }
    std::string argumentText() override { return InstallController::argumentText(); }
    bool restartPending() override { return InstallController::restartPending(); }
    std::int32_t showCompletionMessage(std::int32_t result) override { return completionMessage(result); }
    bool copyFiles(const CopyFilesRequest& request) override;
    void countSkippedFiles(const events::CopyFilesEvent& event) override;
    bool createGroupItem(const GroupItemRequest& request) override;
    bool writeIniEntry(const IniWriteRequest& request) override;
    bool setRegistryValue(const RegistryWriteRequest& request) override;
    bool runProgram(const RunProgramRequest& request) override { return InstallController::runProgram(request); }
    bool showMessage(std::int32_t messageStyle, const std::string& text) override;
    bool promptString(const PromptRequest& request) override;
    bool findCdDrive(std::int32_t* exists, char* root) override;
    bool findFile(const FindFileRequest& request) override;
    bool readIniEntry(const IniReadRequest& request) override;
    bool readRegistryValue(const RegistryReadRequest& request) override;
    bool askYesNo(std::int32_t messageStyle, const std::string& question, std::int32_t& answer) override;
    bool showProgress(std::int32_t x, std::int32_t y, std::int32_t style) override;
    bool hideProgress() override;
    bool showLanguageNote(int textNumber) override;
    bool showNote(const NoteRequest& request) override;
    bool hideNote() override;
    bool installUninstaller(const UninstallerRequest& request) override {
        return InstallController::installUninstaller(request);
    }
    bool moveFile(const std::string& from, const std::string& to) override;
    bool deleteFile(const std::string& path) override;
    bool backUpFile(const std::string& path) override;
    bool createDirectory(const std::string& path) override;
    bool deleteGroupItem(const std::string& group, const std::string& item) override;
    bool deleteGroup(const std::string& group) override;
    bool runUserDialog(const std::string& name, std::int32_t* result) override;

    // PromptServices
    bool abortQuery() override { return InstallController::abortQuery(); }
    bool driveUsable(const std::string& path) override;
    int checkFreeSpace(const std::string& path, long required) override;
    std::vector<std::string> programGroups() override;

private:
    // The unattended answers to the dialog events.
    bool answerYesNo(const std::string& question, std::int32_t& answer);
    // Like the functions beside it, this uses the session unchecked; the public function tests
    // unattended() before calling.
    bool answerPrompt(const PromptRequest& request);
    bool answerUserDialog(const std::string& name, std::int32_t* result);
    // The unattended event that runs now, when it is an `Event`.
    template <class Event>
    const Event* runningEvent() {
        UnattendedSession* session = unattended();
        if (session == nullptr || !session->inEvent()) return nullptr;
        const ScriptEvent* event = interpreter().event(session->eventIndex());
        // The kind must be compared before the cast, since static_cast does not check the type
        // itself. A null result also covers having no session or no running event; answerPrompt
        // takes it as a prompt that is asked again.
        return event != nullptr && event->kind() == Event::kKind ? static_cast<const Event*>(event) : nullptr;
    }
    // Unattended: the window is not shown, the log says what it was.
    bool notShown(const std::string& what);


    // The order of these members matters: they are destroyed from last to first, so the
    // interpreter goes before the expressions and both go before the script, just as in
    // unloadScript.
    InstallScript script_;
    std::unique_ptr<ExpressionServices> expressions_;
    std::unique_ptr<EventInterpreter> interpreter_;
    // Shared by the script's notes and the search note of findFile, so a search that showed its
    // note also takes down one the script had put up.
    NoteWindow note_;
    // copyFiles passes its address on even while the window is hidden, so it must live as long as
    // the copying.
    ProgressWindow progress_;
};

}  // namespace pellam::installer
