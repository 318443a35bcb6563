// The event interpreter against a recording stand-in for the controller,
// and the product's custom-event hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/installer/check/check.h"
#include "core/installer/interpreter/event_interpreter.h"
#include "core/installer/product/custom_events.h"
#include "tests/installer_script/recording_services.h"

namespace pellam::installer {
namespace {

using testing::RecordingHost;
using testing::RecordingServices;

// Drives EventInterpreter over event lists built in memory and compares what reached the recording
// services and host with the expected calls. The Interpreter fixture wires a document, variables,
// recorders and the interpreter together; tests append events in run order, set the recorders'
// answers, call runEvents, then read its result, the recorded calls and the variables. Completion
// adds a table of endings to that fixture, and ProductHook passes single event indices to
// RunProductCustomEvent, which can call back into the interpreter. The last tests use objects of
// their own for dialog lookup, the progress total and coverage of the event kinds.
class Interpreter : public ::testing::Test {
protected:
    Interpreter() : expressions(variables, host), interpreter(document, expressions, services) {
        // Files of 30 and 75 KB serve the selected-size test. One build must exist because
        // eventMode() writes builds[0].
        document.buildSet.projectFiles.resize(2);
        document.buildSet.projectFiles[0].unpackedSize = 30 * 1024;
        document.buildSet.projectFiles[1].unpackedSize = 75 * 1024;
        document.buildSet.builds.resize(1);
    }

    template <class E>
    E& add(const char* condition = "1") {
        auto event = std::make_unique<E>();
        event->condition = condition;
        // The reference is taken before the pointer moves into the list. It stays valid when the
        // list grows, since the owning pointers move and not the events, and ends when
        // document.events is cleared or that entry is replaced.
        E& added = *event;
        document.events.push_back(std::move(event));
        return added;
    }
    events::SetStringEvent& setString(const char* variable, const char* value, const char* condition = "1") {
        auto& e = add<events::SetStringEvent>(condition);
        e.variable = variable;
        e.value = value;
        return e;
    }
    events::ShowMessageEvent& message(const char* text) {
        auto& e = add<events::ShowMessageEvent>();
        e.messageText = text;
        return e;
    }
    void eventMode(std::int32_t mode) { document.buildSet.builds[0].eventMode = mode; }
    char* string(const char* name) { return variables.findStringVariable(name); }
    // The result is dereferenced unchecked, so the name must be an integer variable the product
    // has. The reference lets a test set the value as well as read it.
    std::int32_t& integer(const char* name) { return *variables.findIntVariable(name); }

    // Members are initialised in this order, and expressions and interpreter are built from
    // members above them, so moving either up would hand it objects not yet constructed.
    ScriptDocument document;
    ProductVariables variables;
    RecordingHost host;
    ExpressionServices expressions;
    RecordingServices services;
    EventInterpreter interpreter;
};

TEST_F(Interpreter, ConditionZeroSkipsAndUnparsableConditionFailsTheRun) {
    setString("i", "skipped", "0");
    // The condition is 0 whatever `found` holds. A skipped copy still reports its files, hence
    // "countSkippedFiles 2" for files 0 and 1.
    auto& copy = add<events::CopyFilesEvent>("found && 0");
    copy.files = {0, 1};
    message("after the skips");
    message("never shown").condition = "1 +";
    message("nor this");
    // A condition of 0 passes over one event, while one that cannot be parsed ends the run with 1,
    // so the message after it is not shown either.
    EXPECT_EQ(interpreter.runEvents(), 1);
    EXPECT_STREQ(string("i"), "");
    EXPECT_EQ(services.calls, (std::vector<std::string>{"countSkippedFiles 2", "showMessage style=0 text=after the skips"}));
    EXPECT_EQ(host.reports, std::vector<std::string>{"Syntax error in expression 1 +"});
}

TEST_F(Interpreter, EachEventOfTheRunIsReportedUntilOneEndsIt) {
    message("shown");
    setString("i", "skipped", "0");
    auto& complete = add<events::CompleteEvent>();
    complete.completionMode = 3;
    complete.stopRun = 1;
    message("never reached");
    EXPECT_EQ(interpreter.runEvents(), 4);
    // The skipped event 1 is bracketed by start and end like one that ran. Completion mode 3 gives
    // result 4, and stopRun makes event 2 the last, so its end carries that result.
    EXPECT_EQ(services.eventBounds,
              (std::vector<std::string>{"start 0", "end 0 ok", "start 1", "end 1 ok", "start 2", "end 2 result 4"}));
}

// The user left during an event that still succeeded (a prompt whose dialog
// the exit button ended): no further event runs, and the run fails.
TEST_F(Interpreter, NoEventRunsAfterTheUserHasLeft) {
    message("shown");
    message("left while it was up");
    message("never shown");
    services.stopDuring = 1;
    EXPECT_EQ(interpreter.runEvents(), 1);
    EXPECT_EQ(services.eventBounds, (std::vector<std::string>{"start 0", "end 0 ok", "start 1", "end 1 ok"}));
}

TEST_F(Interpreter, OptionalEventRunsOnlyWhileEnabled) {
    message("optional, disabled").optional = 1;
    message("optional, enabled").optional = 1;
    message("disabled but not optional");
    // These are event indices. Event 2 is listed as disabled too but runs, because its optional
    // flag is not set.
    services.disabledEvents = {0, 2};
    EXPECT_EQ(interpreter.runEvents(), 0);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"showMessage style=0 text=optional, enabled",
                                                        "showMessage style=0 text=disabled but not optional"}));
}

TEST_F(Interpreter, EachEventRunsUnderItsUndoPhase) {
    message("a").undoPhase = 2;
    message("b").undoPhase = 0;
    message("c").undoPhase = 1;
    EXPECT_EQ(interpreter.runEvents(), 0);
    EXPECT_EQ(services.phases, (std::vector<std::int32_t>{2, 0, 1}));
}

TEST_F(Interpreter, EventModeZeroFailsCustomKindsAndSkipsCustomNotes) {
    add<events::CustomNoteEvent>();
    message("after the note");
    add<events::CustomEvent>();
    message("never");
    // The note is passed over in silence, but the custom event fails: the report speaks of
    // skipping, while the run ends with 1 before "never".
    EXPECT_EQ(interpreter.runEvents(), 1);
    EXPECT_EQ(services.calls, std::vector<std::string>{"showMessage style=0 text=after the note"});
    EXPECT_EQ(host.reports, std::vector<std::string>{"An uninterpretible event is being skipped"});
}

TEST_F(Interpreter, EventModeThreeReadAsTwoHandsCustomKindsToTheHook) {
    // Stored 3, read as 2.
    eventMode(2);
    add<events::CustomNoteEvent>();
    add<events::CustomEvent>();
    message("plain kinds still run");
    add<events::CustomValuesEvent>();
    add<events::CustomTextEvent>();
    // The hook's answer decides: events 0, 1 and 3 succeed and the run goes on; event 4 fails, and
    // the run returns the result the hook set, 6, instead of the usual 1.
    services.customResults[4] = false;
    services.customRunResult = 6;
    EXPECT_EQ(interpreter.runEvents(), 6);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"runCustomEvent 0", "runCustomEvent 1",
                                                        "showMessage style=0 text=plain kinds still run",
                                                        "runCustomEvent 3", "runCustomEvent 4"}));
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(Interpreter, FailingEventStopsTheRunAndKeepsWhatWasDone) {
    setString("i", "c:\\pellam");
    auto& copy = add<events::CopyFilesEvent>();
    copy.destDir = "${i}\\bin";
    copy.statusText = "Copying to $i";
    add<events::DeleteFileEvent>().path = "c:\\never";
    services.failing = {"copyFiles"};
    EXPECT_EQ(interpreter.runEvents(), 1);
    // A failure rolls back no variable: the value event 0 stored stays.
    EXPECT_STREQ(string("i"), "c:\\pellam");
    EXPECT_EQ(services.calls, std::vector<std::string>{
                                  "copyFiles statusText=Copying to c:\\pellam sourceDir= destDir=c:\\pellam\\bin destName="});
}

// A change made whose record did not reach the log: the run stops after
// that event and fails, even when the event itself answered success (a
// group event may go on after its item's record failed) or a completion
// before it chose another result.
TEST_F(Interpreter, ALogThatCouldNotBeWrittenEndsTheRunAsFailed) {
    // Mode 1 alone would let the run end with 0, so the 1 below comes from the failed log.
    add<events::CompleteEvent>().completionMode = 1;
    add<events::CreateDirectoryEvent>().path = "c:\\made";
    add<events::DeleteFileEvent>().path = "c:\\never";
    services.logFailingIn = {"createDirectory"};
    EXPECT_EQ(interpreter.runEvents(), 1);
    EXPECT_EQ(services.calls.back(), "createDirectory path=c:\\made");
    EXPECT_EQ(services.eventBounds.back(), "end 1 ok");
}

TEST_F(Interpreter, GatheringFailuresFailTheEventBeforeItsService) {
    add<events::RunProgramEvent>().exitCodeVariable = "no_such_variable";
    EXPECT_EQ(interpreter.runEvents(), 1);
    EXPECT_TRUE(services.calls.empty());

    // The interpreter reads the same document object, so a fresh event list needs no new
    // interpreter. Reports accumulate across both runs, hence back().
    document.events.clear();
    message("${unknown}");
    EXPECT_EQ(interpreter.runEvents(), 1);
    EXPECT_TRUE(services.calls.empty());
    EXPECT_EQ(host.reports.back(), "Unknown variable in expression ${unknown}");
}

// One ending of a run: the completion event's settings, what the services answer, and what
// runEvents must return. `restart` matters in mode 0, where a pending restart turns 0 into 2; in
// mode 1 the result stays 0 even with it. `laterEventsRun` tells whether the message after the
// completion is shown.
struct CompletionCase {
    const char* name;
    std::int32_t mode;
    bool restart;
    std::int32_t stopRun;
    std::int32_t showMessage;
    std::int32_t answer;  // the user's choice in the message, -1 none
    std::int32_t runResult;
    bool laterEventsRun;
};

void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

// Interpreter already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class Completion : public Interpreter, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(Completion, RunResult) {
    const CompletionCase& c = GetParam();
    auto& complete = add<events::CompleteEvent>();
    complete.completionMode = c.mode;
    complete.stopRun = c.stopRun;
    complete.showMessage = c.showMessage;
    message("later");
    services.restart = c.restart;
    services.completionAnswer = c.answer;
    EXPECT_EQ(interpreter.runEvents(), c.runResult);
    // The list may be empty when stopRun ends the run, so that is tested before back().
    EXPECT_EQ(!services.calls.empty() && services.calls.back() == "showMessage style=0 text=later", c.laterEventsRun);
}

// Mode 0 gives 0, or 2 with a restart pending; modes 1, 2, 3 and 4 give 0, 2, 4 and 1. Without
// stopRun the later event runs even after mode 4; with it the result is the same but nothing
// follows. In mode 0 the answer 0 to the message turns the pending restart's 2 back into 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Completion,
    ::testing::Values(CompletionCase{"AutomaticWithoutRestart", 0, false, 0, 0, -1, 0, true},
                      CompletionCase{"AutomaticAfterDeferredCopy", 0, true, 0, 0, -1, 2, true},
                      CompletionCase{"AutomaticStayHere", 0, true, 0, 1, 0, 0, true},
                      CompletionCase{"Completed", 1, true, 0, 0, -1, 0, true},
                      CompletionCase{"RestartWindows", 2, false, 0, 0, -1, 2, true},
                      CompletionCase{"RestartDos", 3, false, 0, 0, -1, 4, true},
                      CompletionCase{"FailedWithoutStop", 4, false, 0, 0, -1, 1, true},
                      CompletionCase{"StopRunCompleted", 1, false, 1, 0, -1, 0, false},
                      CompletionCase{"StopRunRestart", 2, false, 1, 1, -1, 2, false},
                      CompletionCase{"StopRunFailed", 4, false, 1, 0, -1, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Interpreter, LaterCompletionReplacesTheFinalResult) {
    add<events::CompleteEvent>().completionMode = 2;
    add<events::CompleteEvent>().completionMode = 3;
    // Mode 2 alone would give 2; the second completion overwrites it with mode 3's 4.
    EXPECT_EQ(interpreter.runEvents(), 4);
}

TEST_F(Interpreter, SimpleActionsStoreTheirFacts) {
    add<events::GetWindowsDirEvent>().variable = "w";
    add<events::GetSystemDirEvent>().variable = "y";
    add<events::GetInstallerDirEvent>().variable = "t";
    auto& version = add<events::GetWindowsVersionEvent>();
    version.majorVariable = "m_exist";
    version.minorVariable = "c_exist";
    // With no variable named there is nothing to store, and the event must still succeed.
    add<events::GetWindowsVersionEvent>();  // neither named
    add<events::GetProcessorEvent>().variable = "h_exist";
    add<events::GetFlagAEvent>().variable = "found";
    add<events::GetFlagBEvent>().variable = "admin";
    add<events::GetLanguageIndexEvent>().variable = "minspace";
    auto& copy = add<events::CopyFilesEvent>();
    copy.files = {0, 1};  // 30 + 75 KB
    add<events::GetSelectedSizeEvent>().variable = "lic_disagree";
    add<events::GetArgumentCountEvent>().variable = "keyExist";
    ASSERT_EQ(interpreter.runEvents(), 0) << (host.reports.empty() ? "" : host.reports[0]);
    EXPECT_STREQ(string("w"), "c:\\windows");
    EXPECT_STREQ(string("y"), "c:\\windows\\system");
    EXPECT_STREQ(string("t"), "c:\\temp\\cv");
    EXPECT_EQ(integer("m_exist"), 4);
    EXPECT_EQ(integer("c_exist"), 10);
    EXPECT_EQ(integer("h_exist"), 586);
    EXPECT_EQ(integer("found"), 1);
    EXPECT_EQ(integer("admin"), 1);
    EXPECT_EQ(integer("minspace"), 3);
    // 105 KB is stored as 10: the variable counts tens of kilobytes and drops the rest.
    EXPECT_EQ(integer("lic_disagree"), 10);
    EXPECT_EQ(integer("keyExist"), 2);
}

TEST_F(Interpreter, ProcessorOtherThanTheThreeKnownIsZero) {
    add<events::GetProcessorEvent>().variable = "found";
    services.processor = 686;
    // A value other than 0 beforehand shows that 0 was written and not merely left.
    integer("found") = 9;
    EXPECT_EQ(interpreter.runEvents(), 0);
    EXPECT_EQ(integer("found"), 0);
}

TEST_F(Interpreter, FactsFailForAMissingVariableOrOneTooLong) {
    // Variable names are matched with case: "w" exists, "W" does not.
    add<events::GetWindowsDirEvent>().variable = "W";
    EXPECT_EQ(interpreter.runEvents(), 1);
    document.events.clear();
    add<events::GetWindowsDirEvent>().variable = "w";
    // 300 characters do not fit a string variable. The event fails and leaves it empty rather than
    // storing a cut text.
    services.windowsDir = std::string(300, 'x');
    EXPECT_EQ(interpreter.runEvents(), 1);
    EXPECT_STREQ(string("w"), "");
}

TEST_F(Interpreter, RequestsCarryExpandedTextsAndResolvedVariables) {
    setString("i", "c:\\pellam");
    auto& run = add<events::RunProgramEvent>();
    run.commandLine = "$i\\setup.exe /q";
    run.waitMode = kWaitForExit;
    // The recorded program returns 7, and `found` receives it before the later events are
    // gathered: "found * 10" becomes 70 and "found == 7" becomes 1. Expressions are thus evaluated
    // event by event, not ahead of the run.
    run.exitCodeVariable = "found";
    auto& prompt = add<events::PromptStringEvent>();
    prompt.initialText = "${i}\\new";
    prompt.promptText = "Where to?";
    prompt.requiredSpace = "found * 10";
    prompt.resultVariable = "g";
    auto& uninstaller = add<events::InstallUninstallerEvent>();
    uninstaller.targetDir = "$i";
    uninstaller.appendExpression = "found == 7";
    uninstaller.secondFileFlag = "x";
    add<events::ShowCopyNoteEvent>();
    add<events::HideNoteCEvent>();
    add<events::FindCdDriveEvent>().rootVariable = "path";
    ASSERT_EQ(interpreter.runEvents(), 0);
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"runProgram commandLine=c:\\pellam\\setup.exe /q waitMode=1",
                                        "promptString promptText=Where to? requiredSpace=70",
                                        "installUninstaller targetDir=c:\\pellam append=1 second=1",
                                        "showLanguageNote text=57", "hideNote", "findCdDrive"}));
    EXPECT_EQ(integer("found"), 7);
    EXPECT_STREQ(string("g"), "c:\\pellam\\new");
    EXPECT_STREQ(string("path"), "e:");
}

// ---- the product's hook ---------------------------------------------------------

class RecordingActions : public ProductActions {
public:
    bool showWelcomePage(const char* text) override {
        // Records whether the text contains the expected words, not the text itself, so "?" in the
        // list marks a wrong one.
        calls.push_back(std::string("welcome ") + (std::strstr(text, "install Pellam") ? "text" : "?"));
        return welcomeAnswer;
    }
    void writeAdminFile(const std::string& path, const char* text) override {
        calls.push_back("admin " + path + " " + text);
    }
    void installDiagramFont(const char* directory) override { calls.push_back(std::string("font ") + directory); }
    std::vector<std::string> calls;
    bool welcomeAnswer = true;
};

class ProductHook : public Interpreter {
protected:
    ProductHook() {
        eventMode(1);
        // Fourteen events make indices 12 and 13 valid; the tests put their own event in slot 12.
        for (int i = 0; i < 14; ++i) add<events::CustomEvent>();
    }
    // Makes one hook call and also checks that the run result is 1 afterwards, whether the hook
    // succeeds or fails. The index may lie past the event list, as 127, 128 and 200 do below.
    bool run(std::size_t index) {
        std::int32_t result = 0;
        const bool ok = RunProductCustomEvent(index, result, variables, interpreter, actions);
        EXPECT_EQ(result, 1);
        return ok;
    }
    RecordingActions actions;
};

TEST_F(ProductHook, LongInstallDirectoryIsAskedForAgain) {
    // Event 12 stands for the directory prompt: each run shortens "i".
    auto prompt = std::make_unique<events::SetStringEvent>();
    prompt->variable = "i";
    prompt->value = "c:\\short";
    document.events[12] = std::move(prompt);
    std::snprintf(string("i"), kStringVariableSize, "%s", std::string(60, 'd').c_str());
    EXPECT_TRUE(run(13));
    EXPECT_STREQ(string("i"), "c:\\short");

    // Already short: event 12 does not run.
    static_cast<events::SetStringEvent&>(*document.events[12]).value = "changed";
    // Had event 12 run, "i" would now hold "changed".
    EXPECT_TRUE(run(13));
    EXPECT_STREQ(string("i"), "c:\\short");

    // An event 12 that is no prompt and changes nothing would loop for ever.
    std::snprintf(string("i"), kStringVariableSize, "%s", std::string(53, 'd').c_str());
    // "$i" writes the variable to itself. At 53 characters it is one over the limit, and since
    // event 12 did not change it, the hook gives up and fails.
    static_cast<events::SetStringEvent&>(*document.events[12]).value = "$i";
    EXPECT_FALSE(run(13));

    // Event 12 failing fails the hook.
    std::snprintf(string("i"), kStringVariableSize, "%s", std::string(53, 'd').c_str());
    // The unknown variable makes the event itself fail before it can store a value.
    static_cast<events::SetStringEvent&>(*document.events[12]).variable = "nope";
    EXPECT_FALSE(run(13));
}

TEST_F(ProductHook, PromptAskedAgainUntilTheUserGivesAShortPath) {
    auto prompt = std::make_unique<events::PromptStringEvent>();
    prompt->resultVariable = "i";
    prompt->initialText = "$y";  // the stand-in "user" types what "y" holds
    prompt->requiredSpace = "0";
    document.events[12] = std::move(prompt);
    std::snprintf(string("i"), kStringVariableSize, "%s", std::string(60, 'd').c_str());
    // "y" holds the same 60 characters as "i", so the first answers leave "i" unchanged. After a
    // prompt this does not count as an endless loop, since the user may still answer differently,
    // and the hook asks again.
    std::snprintf(string("y"), kStringVariableSize, "%s", std::string(60, 'd').c_str());
    services.promptsBeforeShortAnswer = 2;
    EXPECT_TRUE(run(13));
    EXPECT_STREQ(string("i"), "c:\\short");
    // Two long answers and then the short one make three prompts. rfind with position 0 matches
    // just the start of the call's text.
    EXPECT_EQ(std::count_if(services.calls.begin(), services.calls.end(),
                            [](const std::string& call) { return call.rfind("promptString", 0) == 0; }),
              3);
}

TEST_F(ProductHook, WelcomeAdminFileFontAndTheRest) {
    std::snprintf(string("i"), kStringVariableSize, "c:\\pellam");
    std::snprintf(string("admindir"), kStringVariableSize, "c:\\admin");
    EXPECT_TRUE(run(3));
    actions.welcomeAnswer = false;
    EXPECT_FALSE(run(3));
    // 127 writes "data\admin" under "i" with the value of "admindir" as its text, and 128 passes
    // "i" to the font action. 0 and 200 call no action and still succeed.
    EXPECT_TRUE(run(127));
    EXPECT_TRUE(run(128));
    EXPECT_TRUE(run(0));
    EXPECT_TRUE(run(200));
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"welcome text", "welcome text",
                                                       "admin c:\\pellam\\data\\admin c:\\admin", "font c:\\pellam"}));
}

}  // namespace
}  // namespace pellam::installer

namespace pellam::installer {
namespace {

// The check reporter is a lambda without captures, so the texts go to a variable at namespace
// scope. The test that uses it clears it first.
std::vector<std::string> gChecks;

// Every kind has an action: none reaches the check for kinds without one.
TEST(UserDialogs, FoundByNameWithoutCase) {
    UserDialogList list;
    list.dialogs.resize(2);
    list.dialogs[0].dialogName = "Options";
    list.dialogs[1].dialogName = "Licence";
    EXPECT_EQ(FindUserDialog(list, "licence"), &list.dialogs[1]);
    EXPECT_EQ(FindUserDialog(list, "OPTIONS"), &list.dialogs[0]);
    EXPECT_EQ(FindUserDialog(list, "Option"), nullptr);
}

TEST(ProgressGauge, TotalIsTheEnabledEventsBetweenTheFirstShowAndHide) {
    ScriptDocument document;
    document.buildSet.projectFiles.resize(1);
    document.buildSet.projectFiles[0].unpackedSize = 8 * 1024;
    auto copy = [&] {
        auto event = std::make_unique<events::CopyFilesEvent>();
        event->files = {0};
        document.events.push_back(std::move(event));
    };
    copy();                                                                 // 0: before the range
    document.events.push_back(std::make_unique<events::ShowProgressEvent>());  // 1
    copy();                                                                 // 2
    copy();                                                                 // 3: disabled
    document.events.push_back(std::make_unique<events::ShowProgressEvent>());  // 4: not the first
    copy();                                                                 // 5
    document.events.push_back(std::make_unique<events::HideProgressEvent>());  // 6
    copy();                                                                 // 7: after it
    EXPECT_EQ(document.progressRange().show, 1u);
    EXPECT_EQ(document.progressRange().hide, 6u);
    // Copies 2 and 5 count, 8 KB each, which makes 16. Copies 0 and 7 lie outside the range and 3
    // is disabled.
    EXPECT_EQ(document.progressTotal([](std::size_t i) { return i != 3; }), 16);
    document.events.erase(document.events.begin() + 6);
    // With the hide event gone the range runs to the end of the list. The former event 7 now
    // counts, and with nothing disabled copies 2, 3, 5 and 7 make 4 * 8 = 32.
    EXPECT_EQ(document.progressTotal([](std::size_t) { return true; }), 32);
}

TEST(InterpreterKinds, EveryKindHasItsAction) {
    ScriptDocument document;
    for (EventKind kind : AllEventKinds()) document.events.push_back(CreateScriptEvent(static_cast<std::int32_t>(kind)));
    ProductVariables variables;
    RecordingHost host;
    ExpressionServices expressions(variables, host);
    RecordingServices services;
    EventInterpreter interpreter(document, expressions, services);
    gChecks.clear();
    // The reporter and the diagnostics file outlive this test, so the previous ones are kept and
    // put back for the tests that follow.
    const CheckReporter previous = SetCheckReporter([](const char* text) { gChecks.push_back(text); });
    const std::string previousFile = CheckDiagnosticsFile();
    SetCheckDiagnosticsFile("");
    // The events have nothing filled in and may well fail, so their results are ignored; the
    // reported checks alone count.
    for (std::size_t i = 0; i < document.events.size(); ++i) {
        std::int32_t runResult;
        (void)interpreter.executeEvent(i, runResult);
    }
    SetCheckReporter(previous);
    SetCheckDiagnosticsFile(previousFile);
    // front() is evaluated just when the expectation fails, and then the list has an entry.
    EXPECT_TRUE(gChecks.empty()) << gChecks.front();
}

}  // namespace
}  // namespace pellam::installer
