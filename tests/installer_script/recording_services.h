/*
 * Fakes the two interfaces a script run talks to, so a test can drive events without touching the
 * machine and then compare plain strings. A test sets the public answer and failure fields first,
 * starts the run, and afterwards reads back calls, phases, eventBounds and reports. Many overrides
 * turn their request into name and value pairs and hand them to record, which keeps the line, may
 * break the log and decides the returned success. Results that go back through a pointer or
 * reference are filled in before that, so a service told to fail still delivers them. Expected
 * lines depend on the field names and their order here.
 */
#pragma once
// A stand-in for the install controller: it records every service call as
// one line ("copyFiles destDir=c:\\p"), answers the facts it was given and
// fails the services it was told to fail.

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/installer/expressions/expression_services.h"
#include "core/installer/interpreter/event_services.h"

namespace pellam::installer::testing {

class RecordingHost : public ExpressionHost {
public:
    // Fixed, so expected texts can spell out the expanded source directory.
    const char* sourceDirectory() override { return "d:\\disk1"; }
    void reportError(const char* message) override { reports.push_back(message); }
    std::vector<std::string> reports;
};

class RecordingServices : public EventServices {
public:
    // Kept in call order. Custom events, skipped files and the completion message add their lines
    // directly, so failing and logFailingIn have no effect on them.
    std::vector<std::string> calls;
    std::vector<std::int32_t> phases;
    std::set<std::string> failing;          // service names that answer false
    std::set<std::string> logFailingIn;     // service names whose change's record does not reach the log
    // Nothing here clears it: once record has set it, logFailed answers true for the rest of the
    // run.
    bool logBroken = false;
    std::set<std::size_t> disabledEvents;   // eventEnabled answers 0 for these
    std::map<std::size_t, bool> customResults;  // the hook's answer by index (default true)
    std::int32_t customRunResult = 1;       // what the hook leaves as the run result
    bool restart = false;
    std::int32_t completionAnswer = -1;     // -1: the message keeps the result
    std::string windowsDir = "c:\\windows";
    // The low byte is the major number and the high byte the minor one: 0x04 is 4 and 0x0A is 10.
    std::uint32_t version = 0x0A04;         // 4.10
    std::int32_t processor = 586;
    std::int32_t language = 3;
    // Returned unchanged, with both spaces between the words.
    std::string arguments = "/s  extra";
    // Prompts answered with the initial text before one is answered
    // "c:\\short" (-1: all of them).
    int promptsBeforeShortAnswer = -1;

    // Kept apart from calls, so expected call lists need not mention phases.
    void setLogPhase(std::int32_t phase) override { phases.push_back(phase); }
    // "start N", "end N ok", "end N result R", as the run reports them.
    std::vector<std::string> eventBounds;
    void eventStarting(std::size_t index) override { eventBounds.push_back("start " + std::to_string(index)); }
    // The run result is written only for a failed event: index 3 with result 5 gives "end 3 result
    // 5", but after success just "end 3 ok". stopRequested compares against this exact text.
    void eventEnded(std::size_t index, bool succeeded, std::int32_t runResult) override {
        eventBounds.push_back("end " + std::to_string(index) +
                              (succeeded ? std::string(" ok") : " result " + std::to_string(runResult)));
    }
    // The user leaves the installation while the event of this index runs.
    std::optional<std::size_t> stopDuring;
    // True only while the newest entry is the successful end of the chosen event. With stopDuring
    // 2 the last entry must be "end 2 ok", so a failed event 2 does not stop the run, and the next
    // eventStarting turns the answer back to false.
    bool stopRequested() override {
        return stopDuring && !eventBounds.empty() && eventBounds.back() == "end " + std::to_string(*stopDuring) + " ok";
    }
    bool eventEnabled(std::size_t index) override { return disabledEvents.count(index) == 0; }
    bool logFailed() override { return logBroken; }
    // The run result is written whether the hook succeeds or not. An index missing from
    // customResults counts as success, so a test lists only the events that should fail.
    bool runCustomEvent(std::size_t index, std::int32_t& runResult) override {
        calls.push_back("runCustomEvent " + std::to_string(index));
        runResult = customRunResult;
        auto found = customResults.find(index);
        return found == customResults.end() || found->second;
    }

    std::string windowsDirectory() override { return windowsDir; }
    std::string systemDirectory() override { return windowsDir + "\\system"; }
    std::string installerDirectory() override { return "c:\\temp\\cv"; }
    std::uint32_t windowsVersion() override { return version; }
    std::int32_t processorType() override { return processor; }
    std::int32_t languageIndex() override { return language; }
    std::string argumentText() override { return arguments; }
    bool restartPending() override { return restart; }
    // Records the incoming result, before completionAnswer can replace it. Zero is a real answer;
    // a negative value keeps the result.
    std::int32_t showCompletionMessage(std::int32_t result) override {
        calls.push_back("completionMessage " + std::to_string(result));
        return completionAnswer < 0 ? result : completionAnswer;
    }

    bool copyFiles(const CopyFilesRequest& r) override {
        return record("copyFiles", {{"statusText", r.statusText}, {"sourceDir", r.sourceDir},
                                    {"destDir", r.destDir}, {"destName", r.destName}});
    }
    void countSkippedFiles(const events::CopyFilesEvent& e) override {
        calls.push_back("countSkippedFiles " + std::to_string(e.files.size()));
    }
    bool createGroupItem(const GroupItemRequest& r) override {
        return record("createGroupItem", {{"groupName", r.groupName}, {"itemName", r.itemName},
                                          {"commandLine", r.commandLine}});
    }
    bool writeIniEntry(const IniWriteRequest& r) override {
        return record("writeIniEntry", {{"iniFile", r.iniFile}, {"value", r.value}});
    }
    bool setRegistryValue(const RegistryWriteRequest& r) override {
        return record("setRegistryValue", {{"keyPath", r.keyPath}, {"valueData", r.valueData}});
    }
    bool runProgram(const RunProgramRequest& r) override {
        // Set even when runProgram is listed in failing, so the exit code and the success of the
        // call can be checked separately.
        if (r.exitCode != nullptr) *r.exitCode = 7;
        return record("runProgram", {{"commandLine", r.commandLine}, {"waitMode", std::to_string(r.waitMode)}});
    }
    bool showMessage(std::int32_t style, const std::string& text) override {
        return record("showMessage", {{"style", std::to_string(style)}, {"text", text}});
    }
    bool promptString(const PromptRequest& r) override {
        if (r.result != nullptr) {
            // Decided before the counter goes down. Starting at 2, two prompts return their
            // initial text (2 to 1, then 1 to 0) and the third and later ones get the short
            // answer, because 0 is not lowered further.
            const bool shortAnswer = promptsBeforeShortAnswer == 0;
            if (promptsBeforeShortAnswer > 0) --promptsBeforeShortAnswer;
            // The caller's buffer must hold kStringVariableSize bytes; a longer initial text is
            // cut to fit, terminator included.
            std::snprintf(r.result, kStringVariableSize, "%s", shortAnswer ? "c:\\short" : r.initialText.c_str());
        }
        return record("promptString", {{"promptText", r.promptText}, {"requiredSpace", std::to_string(r.requiredSpace)}});
    }
    bool findCdDrive(std::int32_t* exists, char* root) override {
        if (exists != nullptr) *exists = 1;
        if (root != nullptr) std::snprintf(root, kStringVariableSize, "e:");
        return record("findCdDrive", {});
    }
    // Only the request is recorded and no result is delivered through it; the two reads below work
    // the same way.
    bool findFile(const FindFileRequest& r) override { return record("findFile", {{"pattern", r.pattern}}); }
    bool readIniEntry(const IniReadRequest& r) override { return record("readIniEntry", {{"entry", r.entry}}); }
    bool readRegistryValue(const RegistryReadRequest& r) override {
        return record("readRegistryValue", {{"keyPath", r.keyPath}});
    }
    // The answer is 0 on every call, and the style is not part of the line.
    bool askYesNo(std::int32_t, const std::string& question, std::int32_t& answer) override {
        answer = 0;
        return record("askYesNo", {{"question", question}});
    }
    bool showProgress(std::int32_t x, std::int32_t y, std::int32_t) override {
        return record("showProgress", {{"x", std::to_string(x)}, {"y", std::to_string(y)}});
    }
    bool hideProgress() override { return record("hideProgress", {}); }
    bool showLanguageNote(int number) override { return record("showLanguageNote", {{"text", std::to_string(number)}}); }
    bool showNote(const NoteRequest& r) override { return record("showNote", {{"textA", r.textA}, {"textB", r.textB}}); }
    bool hideNote() override { return record("hideNote", {}); }
    bool installUninstaller(const UninstallerRequest& r) override {
        return record("installUninstaller", {{"targetDir", r.targetDir},
                                             {"append", std::to_string(r.appendToLastLog)},
                                             {"second", r.hasSecondFile ? "1" : "0"}});
    }
    bool moveFile(const std::string& from, const std::string& to) override {
        return record("moveFile", {{"from", from}, {"to", to}});
    }
    bool deleteFile(const std::string& path) override { return record("deleteFile", {{"path", path}}); }
    bool backUpFile(const std::string& path) override { return record("backUpFile", {{"path", path}}); }
    bool createDirectory(const std::string& path) override { return record("createDirectory", {{"path", path}}); }
    bool deleteGroupItem(const std::string& group, const std::string& item) override {
        return record("deleteGroupItem", {{"group", group}, {"item", item}});
    }
    bool deleteGroup(const std::string& group) override { return record("deleteGroup", {{"group", group}}); }
    bool runUserDialog(const std::string& name, std::int32_t* result) override {
        if (result != nullptr) *result = 2;
        return record("runUserDialog", {{"name", name}});
    }

private:
    // Appends the fields in the order given, so an empty list leaves the bare name. The line is
    // stored before the outcome is decided, so a failed call still shows up in calls. A name in
    // logFailingIn breaks the log without making the call itself fail.
    bool record(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields) {
        std::string line = name;
        for (const auto& [key, value] : fields) line += " " + key + "=" + value;
        calls.push_back(line);
        if (logFailingIn.count(name) != 0) logBroken = true;
        return failing.count(name) == 0;
    }
};

}  // namespace pellam::installer::testing
