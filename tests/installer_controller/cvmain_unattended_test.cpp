// cvmain unattended, as the bootstrap starts it with "unattended", "answers"
// and "log" in "cvmain.ini": the answers take the place of the person, no
// window of the process is ever shown, and the unattended log says what
// each event did.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/installer_controller/cvmain_fixture.h"
#include "tests/installer_controller/cvmain_run.h"
#include "tests/installer_ops/pending_renames.h"
#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

using namespace std::chrono_literals;

// The script and the expected log lines both take the text from here, so a change of wording
// cannot make them disagree.
constexpr char kQuestion[] = "Associate .java files with Pellam?";

// Asks for the directory and a yes/no question, says something, installs
// into the directory, and sets "Associate" only when the answer was yes.
ScriptDocument AskingScript(const Product& product) {
    // The order of the calls below fixes the event numbers: 0 prompt, 1 message, 2 question, 3
    // directory, 4 copy, 5 and 6 registry values, 7 uninstaller, 8 complete. The expected log
    // lines and EventAt use these numbers, so an event added in the middle shifts the ones after
    // it.
    ScriptDocument document = DistributionScript(product);
    auto& prompt = Add<events::PromptStringEvent>(document);  // event 0
    prompt.promptType = 1;
    // One name ties three things together: the prompt stores its answer in this variable, the
    // answers file gives it under [values], and later events read it as "$progdir".
    prompt.resultVariable = "progdir";
    prompt.initialText = "C:\\Pellam";
    prompt.promptText = "Install Pellam into:";
    prompt.promptTitle = "Destination";
    prompt.requiredSpace = "0";
    // The message holds a real newline. The log is expected to show it as a backslash and an "n",
    // which keeps the event on one line of the log.
    Add<events::ShowMessageEvent>(document).messageText = "Welcome to Pellam\nthe IDE";  // event 1
    auto& question = Add<events::AskYesNoEvent>(document);                                  // event 2
    question.questionText = kQuestion;
    question.answerVariable = "associatejava";
    Add<events::CreateDirectoryEvent>(document).path = "$progdir";
    auto& copy = Add<events::CopyFilesEvent>(document);
    for (std::size_t i = 0; i < product.files.size(); ++i) {
        // The number is the file's place in product.files and the name goes beside it, so the two
        // lists must grow together. Tests below count on product.files[1] being PELLAM.JAR.
        copy.files.push_back(static_cast<std::int32_t>(i));
        copy.fileNames.push_back(product.files[i].first);
    }
    copy.destDir = "$progdir";
    copy.timeStampMode = 1;  // the fixture's entries carry no time
    for (const char* name : {"Home", "Associate"}) {
        auto& value = Add<events::SetRegistryValueEvent>(document);
        value.rootKey = 2;
        value.keyPath = "Software\\VANTOR\\" + product.name;
        value.valueName = name;
        // Both values hold the expanded directory, so reading either one back also shows which
        // answer the prompt took.
        value.valueData = "$progdir";
        // With the answer no, the value is not written at all. The key still exists because "Home"
        // has no condition, so a reader gets "(no value)" and not "(no key)".
        if (std::string(name) == "Associate") value.condition = "associatejava";
    }
    auto& uninstaller = Add<events::InstallUninstallerEvent>(document);
    uninstaller.targetDir = "$progdir\\uninst";
    uninstaller.showInfo = 1;
    uninstaller.appendExpression = "0";
    // Keep this event last: tests below reach it with script.events.back() and cast it to
    // CompleteEvent to change its mode.
    auto& complete = Add<events::CompleteEvent>(document);
    complete.completionMode = 1;
    complete.showMessage = 1;
    return document;
}

// The text must reach the end of a log line but need not start at its beginning, so the tail of a
// longer line also matches.
bool Has(const std::string& text, const std::string& line) { return text.find(line + "\r\n") != std::string::npos; }

class CvmainUnattended : public CvmainProductTest {
protected:
    // The product's name is part of the registry path and of the completion messages the tests
    // spell out, so those texts must change with it.
    CvmainUnattended() : CvmainProductTest("Pellam Unattended") {}

    // Runs add to this log and do not replace it. A test with several runs sees all of them here
    // unless it deletes the file in between.
    std::string log = scratch.file("unattended.log");
    std::string answers = scratch.file("answers.ini");
    // This must stay the same path as the keyPath in AskingScript, or the registry checks would
    // look at a key the script never writes. It can use the product because the base class is
    // constructed before this member.
    std::string key = "Software\\VANTOR\\" + product.name;
};

TEST_F(CvmainUnattended, InstallsWithTheAnswersAndLogsEveryEvent) {
    // Both keys are variable names from the script. The answer for progdir replaces the prompt's
    // initial "C:\Pellam", so the files land in the test's own target directory.
    WriteWholeFile(answers, "[values]\r\nprogdir=" + product.target + "\r\n[questions]\r\nassociatejava=yes\r\n");
    CvmainRun run(AskingScript(product), product);
    const UnattendedRun unattended = RunUnattended(run, answers, log);
    ExpectUnattended(unattended);
    EXPECT_EQ(run.result(), 0);
    for (const auto& [name, content] : product.files) {
        EXPECT_EQ(ReadWholeFile(product.target + "\\" + name), content) << name;
    }
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, key, "Home"), product.target);
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, key, "Associate"), product.target) << "the answer was yes";
    EXPECT_FALSE(LogKinds(product.target + "\\uninst\\cvlog3.000").empty()) << "the operation log placed as usual";

    const std::string text = ReadWholeFile(log);
    // The line carries the prompt's text and the value stored, so it proves that the answer went
    // into progdir and not merely that the event ran.
    EXPECT_TRUE(Has(text, "event 0 PromptString: prompt \"Install Pellam into:\": progdir = \"" + product.target +
                              "\"; done"))
        << text;
    EXPECT_TRUE(Has(text, "event 1 ShowMessage: message \"Welcome to Pellam\\nthe IDE\" not shown; done")) << text;
    EXPECT_TRUE(Has(text, std::string("event 2 AskYesNo: question \"") + kQuestion + "\": yes; done")) << text;
    EXPECT_TRUE(Has(text, "event 4 CopyFiles: done")) << text;
    EXPECT_TRUE(Has(text, "event 7 InstallUninstaller: done")) << text;
    EXPECT_TRUE(Has(text, "event 8 Complete: completion message \"Congratulations!\\nPellam Unattended has been "
                          "installed successfully\": result 0; done"))
        << text;
    EXPECT_TRUE(Has(text, "result 0")) << text;
    // The word is looked for in the whole log, so no path, product name or message used by this
    // test may contain it.
    EXPECT_EQ(text.find("error"), std::string::npos) << text;
    std::printf("unattended install: %lld ms\n", static_cast<long long>(unattended.took.count()));
}

TEST_F(CvmainUnattended, ARestartIsLeftToTheBootstrapWithoutAsking) {
    WriteWholeFile(answers, "[values]\r\nprogdir=" + product.target + "\r\n[questions]\r\nassociatejava=no\r\n");
    ScriptDocument script = AskingScript(product);
    // The change must come before CvmainRun is built from the script. The cast is unchecked and
    // relies on the last event being the CompleteEvent.
    static_cast<events::CompleteEvent&>(*script.events.back()).completionMode = 2;
    CvmainRun run(script, product);
    // A wanted restart is no failure of the process: the same expectation holds as for a plain
    // success, and only the result differs.
    ExpectUnattended(RunUnattended(run, answers, log));
    EXPECT_EQ(run.result(), 2) << "as the restart message's \"&Restart\" would have left it";
    EXPECT_TRUE(Has(ReadWholeFile(log), "event 8 Complete: completion message \"Pellam Unattended has been installed "
                                        "successfully\\nbut we need to restart\\nWindows for the changes to take "
                                        "effect\": result 2; done"))
        << ReadWholeFile(log);
}

// An installation into a drive's root could never be uninstalled (its
// uninstaller cannot leave the root it runs from): refused at the prompt,
// before anything changes.
TEST_F(CvmainUnattended, ADriveRootAsTheDestinationIsRefusedBeforeAnythingChanges) {
    // The root is tried with and without its backslash. The error repeats the spelling that was
    // given, so each pass expects its own text.
    for (const char* root : {"C:\\", "C:"}) {
        SCOPED_TRACE(root);
        // The log is appended to, so it is removed for each spelling to be judged by its own run
        // alone.
        DeleteFileA(log.c_str());
        WriteWholeFile(answers, std::string("[values]\r\nprogdir=") + root + "\r\n[questions]\r\nassociatejava=no\r\n");
        CvmainRun run(AskingScript(product), product);
        ExpectUnattended(RunUnattended(run, answers, log));
        EXPECT_EQ(run.result(), 1);
        const std::string text = ReadWholeFile(log);
        EXPECT_TRUE(Has(text, std::string("error: event 0 PromptString: ") + root +
                                  " is the root of a drive. An installation there could never be uninstalled: "
                                  "choose a directory on the drive."))
            << text;
        // These are the paths a run would have written with progdir at the root, for example
        // "C:\README.TXT". None of them may exist on the test machine beforehand.
        for (const auto& [name, content] : product.files) EXPECT_FALSE(PathExists(std::string("C:\\") + name)) << name;
        EXPECT_FALSE(PathExists("C:\\uninst"));
        // "(no key)" is stronger than a missing value: not even the key was created, so neither
        // registry event ran.
        EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, key, "Home"), "(no key)");
    }
}

TEST_F(CvmainUnattended, ASecondInstallIntoTheSameDirectoryTakesItsOwnAnswers) {
    WriteWholeFile(answers, "[values]\r\nprogdir=" + product.target + "\r\n[questions]\r\nassociatejava=yes\r\n");
    CvmainRun first(AskingScript(product), product);
    ExpectUnattended(RunUnattended(first, answers, log));
    // The rest is about installing over an existing installation and means nothing unless the
    // first one succeeded.
    ASSERT_EQ(first.result(), 0);
    // The first run set "Associate" and the second will not touch it. Without this deletion the
    // old value would still be there and the check for "(no value)" would fail.
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());

    // The event's own answer comes before its variable's.
    WriteWholeFile(answers, "[values]\r\nprogdir=" + product.target + "\r\n[questions]\r\nevent 2=no\r\nassociatejava=yes\r\n");
    CvmainRun second(AskingScript(product), product);
    ExpectUnattended(RunUnattended(second, answers, log));
    EXPECT_EQ(second.result(), 0);
    // The key was deleted after the first run, so this value can only come from the second.
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, key, "Home"), product.target);
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, key, "Associate"), "(no value)") << "the event's own answer was no";
    EXPECT_EQ(ReadWholeFile(product.target + "\\README.TXT"), "Pellam, the IDE\r\n");
    EXPECT_FALSE(LogKinds(product.target + "\\uninst\\cvlog3.000").empty());
    EXPECT_FALSE(LogKinds(product.target + "\\uninst\\cvlog3.001").empty()) << "the second run's log beside the first";
    const std::string text = ReadWholeFile(log);
    // The first run's last line must be followed directly by the second run's opening line, which
    // shows that the log was continued and not started afresh.
    EXPECT_NE(text.find("result 0\r\nunattended installation\r\n"), std::string::npos) << "both runs in one log\n" << text;
    EXPECT_TRUE(Has(text, std::string("event 2 AskYesNo: question \"") + kQuestion + "\": no; done")) << text;
}

TEST_F(CvmainUnattended, AnAnswerTheProductRefusesFailsInsteadOfBeingGivenForEver) {
    // The product's event 13 asks event 12 again while "i" is too long.
    ScriptDocument script = DistributionScript(product);
    script.buildSet.builds[0].eventMode = 1;
    // Twelve fillers take the numbers 0 to 11, which makes the prompt event 12 and the custom
    // event 13, the numbers the product's own code refers to.
    for (int i = 0; i < 12; ++i) {
        auto& filler = Add<events::SetStringEvent>(script);
        filler.variable = "w";
        filler.value = "x";
    }
    auto& prompt = Add<events::PromptStringEvent>(script);
    prompt.resultVariable = "i";
    // With no answer for "i" the prompt takes this text. It is 3 + 60 = 63 characters long, and
    // the same text would come back each time the prompt is asked again.
    prompt.initialText = "C:\\" + std::string(60, 'p');
    prompt.promptText = "Install Pellam into:";
    prompt.requiredSpace = "0";
    Add<events::CustomEvent>(script);
    // An empty answers file is valid. Only a question without an answer ends the run, and this
    // script asks none.
    WriteWholeFile(answers, "");
    CvmainRun run(script, product);
    ExpectUnattended(RunUnattended(run, answers, log));
    EXPECT_EQ(run.result(), 1);
    const std::string text = ReadWholeFile(log);
    // The error is logged under event 13, which asks again, though the prompt it quotes belongs to
    // event 12.
    EXPECT_TRUE(Has(text, "error: event 13 CustomEvent: prompt \"Install Pellam into:\" is asked again: the answer "
                          "given was not accepted"))
        << text;
}

// The value matters for buttons, where it is what the dialog ends with. The combo box gets its
// three entries as one text separated by newlines, and the other types get none.
UserDialogControl Control(std::int32_t type, const char* variable, const char* text = "", std::int32_t value = 0) {
    UserDialogControl control;
    control.controlType = type;
    control.controlVariable = variable;
    control.controlText = text;
    control.controlExtra = type == kControlComboBox ? "none\nC and C++\nall" : "";
    control.controlValueA = value;
    control.width = 80;
    control.height = 14;
    return control;
}

TEST_F(CvmainUnattended, AUserDialogTakesTheAnswersAndKeepsTheRest) {
    ScriptDocument script = DistributionScript(product);
    UserDialog dialog;
    dialog.dialogName = "Options";
    dialog.dialogTitle = "Pellam options";
    // The order counts: unattended, the dialog ends with its first button, here "&Next" with 7.
    // With "&Back" in front it would end with 8 and "Ended" would not be written.
    dialog.controls = {Control(kControlLabel, "", "Program group:"), Control(kControlEdit, "group"),
                       Control(kControlEdit, "progdir"), Control(kControlComboBox, "associatec"),
                       Control(kControlButton, "", "&Next", 7), Control(kControlButton, "", "&Back", 8)};
    script.userDialogs.dialogs.push_back(dialog);
    // progdir has its value before the dialog runs, and the answers file says nothing about it.
    // The dialog must therefore leave it as it is, which "Dir" checks.
    auto& before = Add<events::SetStringEvent>(script);
    before.variable = "progdir";
    before.value = product.target;
    auto& run = Add<events::RunUserDialogEvent>(script);
    // The dialog is defined as "Options" and asked for as "options", so the test also covers that
    // the name is found regardless of case.
    run.dialogName = "options";
    // The variable receives the value of the button that ended the dialog, which the "Ended" row
    // then compares with 7.
    run.resultVariable = "minspace";
    // Variables cannot be read from outside the run, so each row brings one out through the
    // registry, either as its text or as the outcome of a condition.
    const std::vector<std::pair<const char*, const char*>> values = {
        {"Group", "$group"}, {"Dir", "$progdir"}, {"C", "associatec == 1"}, {"Ended", "minspace == 7"}};
    for (const auto& [name, data] : values) {
        auto& value = Add<events::SetRegistryValueEvent>(script);
        value.rootKey = 2;
        value.keyPath = key;
        value.valueName = name;
        // A leading "$" means the data is the variable itself, such as "$group". Otherwise the
        // text is a condition, such as "associatec == 1", and "yes" is written only when it holds.
        value.valueData = data[0] == '$' ? data : "yes";
        if (data[0] != '$') value.condition = data;
    }
    WriteWholeFile(answers, "[values]\r\ngroup=Pellam Tools\r\nassociatec=1\r\n");
    CvmainRun cvmain(script, product);
    ExpectUnattended(RunUnattended(cvmain, answers, log));
    EXPECT_EQ(cvmain.result(), 0);
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, key, "Group"), "Pellam Tools") << "answered";
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, key, "Dir"), product.target) << "kept";
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, key, "C"), "yes") << "the combo box's answer";
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, key, "Ended"), "yes") << "the first button's value";
    const std::string text = ReadWholeFile(log);
    // The dialog is event 1 because SetString took 0. The line lists the controls that have a
    // variable, in their order; the label and the buttons have none and do not appear.
    EXPECT_TRUE(Has(text, "event 1 RunUserDialog: group = \"Pellam Tools\"; progdir = \"" + product.target +
                              "\"; associatec = 1; user dialog options ended with 7 (its first button); done"))
        << text;
}

struct FailingRun {
    // The name becomes the end of the test's name, so it may hold only letters, digits and
    // underscores and must differ from the other rows'.
    const char* name;
    const char* answers;     // {dir} is the target directory
    bool removePackagedFile; // a file the distribution lacks
    int result;              // "r", -1 when not written
    std::vector<std::string> lines;  // {dir} as above
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing test would print the struct's raw bytes.
void PrintTo(const FailingRun& c, std::ostream* os) { *os << c.name; }

// The tables are built before a fixture exists, so they write {dir} and the test fills in the
// target here. The search starts from the beginning after each replacement, so the directory must
// not itself contain "{dir}" or the loop would not end.
std::string WithDirectory(std::string text, const std::string& directory) {
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, directory);
    return text;
}

// The parameter comes through WithParamInterface because CvmainUnattended already brings the test
// base class.
class CvmainUnattendedFailure : public CvmainUnattended, public testing::WithParamInterface<FailingRun> {};

TEST_P(CvmainUnattendedFailure, FailsFastAndTheLogSaysWhy) {
    WriteWholeFile(answers, WithDirectory(GetParam().answers, product.target));
    CvmainRun run(AskingScript(product), product);
    // The file goes after CvmainRun has laid out the distribution, so the script still lists it
    // and event 4 fails on it.
    if (GetParam().removePackagedFile) DeleteFileA((run.distributionDirectory() + "\\PELLAM.JAR").c_str());
    // The second argument is 1 only for the row whose run wrote no result. A run stopped by an
    // event still expects 0 here and reports its failure through result().
    ExpectUnattended(RunUnattended(run, answers, log), GetParam().result == -1 ? 1 : 0);
    EXPECT_EQ(run.result(), GetParam().result);
    const std::string text = ReadWholeFile(log);
    for (const std::string& line : GetParam().lines) {
        EXPECT_TRUE(Has(text, WithDirectory(line, product.target))) << WithDirectory(line, product.target) << "\n" << text;
    }
    // This holds for each row: they stop before event 0, at event 2 or at event 4, while the
    // registry is first written by event 5.
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, key, "Home"), "(no key)") << "the run stopped before the registry";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CvmainUnattendedFailure,
    testing::Values(
        FailingRun{"AQuestionWithoutAnswer",
                   "[values]\r\nprogdir={dir}\r\n",
                   false,
                   1,
                   {std::string("error: event 2 AskYesNo: question \"") + kQuestion +
                        "\" has no answer: give [questions] \"event 2\" or \"associatejava\" = yes or no",
                    "event 2 AskYesNo: ended the run with result 1", "result 1"}},
        FailingRun{"ACopyThatFailsIsAbortedAtOnce",
                   "[values]\r\nprogdir={dir}\r\n[questions]\r\nassociatejava=no\r\n",
                   true,
                   1,
                   {"event 4 CopyFiles: abort query \"Installation is incomplete\\nAre you sure you want to abort the "
                    "installation?\": abort; ended the run with result 1",
                    "result 1"}},
        FailingRun{"ABadAnswersFileInstallsNothing",
                   "[values]\r\nprogdir={dir}\r\n[questions]\r\nassociatejava=sometimes\r\n",
                   false,
                   -1,
                   {"error: answers file: line 4: the answer to associatejava is \"sometimes\", not yes or no",
                    "error: the answers file cannot be used; nothing was installed"}}),
    [](const testing::TestParamInfo<FailingRun>& info) { return std::string(info.param.name); });

// What the attended installation shows in a box or a dialog, unattended: the
// run ends within the bound with its documented result, no window of the
// process was ever visible, and the log says what was asked or wrong (a
// failure ends the run with result 1 before the uninstaller is installed).
struct BoxPath {
    const char* name;
    // Makes the failure happen; the files of `product` may be replaced.
    std::function<void(ScriptDocument&, Product&)> change;
    // Unlike the lines of FailingRun these are matched anywhere in the log. A row that cares where
    // the line ends writes the "\r\n" itself.
    std::vector<std::string> lines;  // {dir} is the target directory
    int result = 1;
    // This is appended after the [questions] section, so text for another section must begin with
    // that section's header. A {dir} in it is not replaced.
    const char* answers = "";  // more of the answers file
};

void PrintTo(const BoxPath& c, std::ostream* os) { *os << c.name; }

class CvmainUnattendedBox : public CvmainUnattended, public testing::WithParamInterface<BoxPath> {};

TEST_P(CvmainUnattendedBox, ShowsNoWindowAndTheLogSaysWhatHappened) {
    const BoxPath& c = GetParam();
    WriteWholeFile(answers, WithDirectory("[values]\r\nprogdir={dir}\r\n[questions]\r\nassociatejava=no\r\n", product.target) +
                                c.answers);
    ScriptDocument script = AskingScript(product);
    // The change must come before CvmainRun is built, which takes both the script and the product.
    // A file replaced later would not reach the distribution.
    c.change(script, product);
    CvmainRun run(script, product);
    ExpectUnattended(RunUnattended(run, answers, log));
    EXPECT_EQ(run.result(), c.result);
    const std::string text = ReadWholeFile(log);
    for (const std::string& line : c.lines) {
        EXPECT_NE(text.find(WithDirectory(line, product.target)), std::string::npos)
            << WithDirectory(line, product.target) << "\n" << text;
    }
}

// The cast is not checked, so the type and the number must fit the order in AskingScript. A number
// past the end throws from at().
template <class Event>
Event& EventAt(ScriptDocument& script, std::size_t index) {
    return static_cast<Event&>(*script.events.at(index));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CvmainUnattendedBox,
    testing::Values(
        // More than any drive here has free (the figure in KB saturates).
        BoxPath{"NotEnoughFreeSpace",
                [](ScriptDocument& script, Product&) {
                    // The prompt still stores its answer before the run ends: the row expects both
                    // the error and the line with progdir set.
                    auto& prompt = EventAt<events::PromptStringEvent>(script, 0);
                    prompt.checkSpace = 1;
                    prompt.requiredSpace = "2147483647";
                },
                {"error: event 0 PromptString: There is not enough space on the destination drive.\\n2147483647 KB "
                 "are needed, ",
                 "event 0 PromptString: prompt \"Install Pellam into:\": progdir = \"{dir}\"; ended the run with result 1",
                 "result 1\r\n"}},
        BoxPath{"ADriveThatCannotBeUsed",
                [](ScriptDocument& script, Product&) {
                    auto& prompt = EventAt<events::PromptStringEvent>(script, 0);
                    prompt.checkSpace = 1;
                    // With another variable the progdir answer no longer applies, so the prompt
                    // falls back to its initial text on Q:. The row needs a machine where that
                    // drive cannot be used.
                    prompt.resultVariable = "group";
                    prompt.initialText = "Q:\\Pellam";
                },
                {"error: event 0 PromptString: the drive of Q:\\Pellam cannot be used", "result 1\r\n"}},
        BoxPath{"ADirectoryThatCannotBeMade",
                [](ScriptDocument& script, Product& product) {
                    // A file takes the place of the target directory, so "$progdir\sub" has no
                    // parent to be made in. The message names {dir}, the level that failed, and
                    // not the subdirectory asked for.
                    WriteWholeFile(product.target, "a file where the directory should be");
                    EventAt<events::CreateDirectoryEvent>(script, 3).path = "$progdir\\sub";
                },
                {"error: event 3 CreateDirectory: Unable to create directory {dir}\r\n", "result 1\r\n"}},
        BoxPath{"ARegistryValueThatCannotBeSet",
                [](ScriptDocument& script, Product&) { EventAt<events::SetRegistryValueEvent>(script, 5).rootKey = 7; },
                {"error: event 5 SetRegistryValue: Unable to set or create registration key Software\\VANTOR\\Pellam "
                 "Unattended",
                 "result 1\r\n"}},
        BoxPath{"AProgramThatCannotBeStarted",
                [](ScriptDocument& script, Product&) {
                    auto program = std::make_unique<events::RunProgramEvent>();
                    program->commandLine = "C:\\nowhere\\missing.exe";
                    // The program goes in after the copy and before "Home", so it becomes event 5
                    // and the later events move up by one. The vector takes ownership of it.
                    script.events.insert(script.events.begin() + 5, std::move(program));
                },
                {"error: event 5 RunProgram: Unable to execute C:\\nowhere\\missing.exe", "result 1\r\n"}},
        // The same version in another language: the person would choose in
        // the version dialog; the answers file keeps the installed file.
        BoxPath{"AVersionConflict",
                [](ScriptDocument& script, Product& product) {
                    // The content is replaced before the script is rebuilt, since the script
                    // describes the files as they are at that moment.
                    product.files[1].second = ReadWholeFile(BuildFile("tests\\installer_ops\\ver_app_2_0.dll"));
                    script = AskingScript(product);  // the entry's size is the new content's
                    CreateDirectoryA(product.target.c_str(), nullptr);
                    // The installed file is the German build of the same version, put in place
                    // before the run so that the copy meets it.
                    WriteWholeFile(product.target + "\\PELLAM.JAR",
                                   ReadWholeFile(BuildFile("tests\\installer_ops\\ver_app_2_0_deu.dll")));
                    // This must follow the rebuilding of the script above, which would otherwise
                    // throw the setting away.
                    EventAt<events::CopyFilesEvent>(script, 4).overwriteRule = 3;
                },
                {"version conflict on {dir}\\PELLAM.JAR: keep", "result 0\r\n"},
                0,
                "[files]\r\nconflict=keep\r\n"}),
    [](const testing::TestParamInfo<BoxPath>& info) { return std::string(info.param.name); });

// A file of the product that a running program holds open when the copy
// reaches it: the answers file's "in use" decides, not the script's mode.
struct InUseRun {
    const char* name;
    // It is a whole line such as "in use=defer". When it is empty the [files] section is left out
    // altogether, so the run has no answer at all.
    const char* answer;   // the [files] line, empty for none
    // The first two rows set the mode against the answer, so the outcome shows which of the two
    // was followed.
    std::int32_t scriptMode;  // the event's own in-use mode
    int result;
    bool deferred;        // the new content waits beside it for the restart
    std::vector<std::string> lines;  // {dir} is the target directory
};

void PrintTo(const InUseRun& c, std::ostream* os) { *os << c.name; }

class CvmainUnattendedInUse : public CvmainUnattended, public testing::WithParamInterface<InUseRun> {};

TEST_P(CvmainUnattendedInUse, TheAnswerDecidesWhatBecomesOfTheHeldFile) {
    const InUseRun& c = GetParam();
    WriteWholeFile(answers, WithDirectory("[values]\r\nprogdir={dir}\r\n[questions]\r\nassociatejava=no\r\n", product.target) +
                                (c.answer[0] != '\0' ? std::string("[files]\r\n") + c.answer + "\r\n" : ""));
    ScriptDocument script = AskingScript(product);
    for (const auto& event : script.events) {
        // The kind is checked before the cast, so the loop finds the copy wherever it stands and
        // needs no event number.
        if (event->kind() == events::CopyFilesEvent::kKind)
            static_cast<events::CopyFilesEvent&>(*event).inUseMode = c.scriptMode;
    }
    static_cast<events::CompleteEvent&>(*script.events.back()).completionMode = 0;  // restart when one is pending
    CreateDirectoryA(product.target.c_str(), nullptr);
    const std::string held = product.target + "\\PELLAM.JAR";
    // The file must exist before it can be held, and its text differs from the product's so that
    // the check afterwards can tell old from new.
    WriteWholeFile(held, "the running version");
    CvmainRun run(script, product);
    // The outcome is needed after the block, while the holder must live only inside it. The
    // optional lets the variable be declared first and filled in within.
    std::optional<UnattendedRun> unattended;
    {
        HeldFile holder(held);
        // Without a hold the copy would simply succeed and the row would say nothing about files
        // in use.
        ASSERT_TRUE(holder.held());
        unattended = RunUnattended(run, answers, log);
    }
    ExpectUnattended(*unattended);
    EXPECT_EQ(run.result(), c.result);
    EXPECT_EQ(ReadWholeFile(held), "the running version") << "never half-written";
    const std::string waiting = product.target + "\\tmp000.000";
    if (c.deferred) {
        EXPECT_EQ(ReadWholeFile(waiting), product.files[1].second);
        // The waiting file alone is not enough: Windows must also have it in its list of renames
        // for the next start, or it would keep its temporary name.
        EXPECT_NE(pellam::installer::test::PendingRenames().find(waiting), std::string::npos)
            << pellam::installer::test::PendingRenames();
    } else {
        // Windows returns this value when it finds no such file, so a run that failed must not
        // have left the temporary copy in the target.
        EXPECT_EQ(GetFileAttributesA(waiting.c_str()), INVALID_FILE_ATTRIBUTES) << "no new content left behind";
    }
    const std::string text = ReadWholeFile(log);
    for (const std::string& line : c.lines) {
        EXPECT_NE(text.find(WithDirectory(line, product.target)), std::string::npos)
            << WithDirectory(line, product.target) << "\n" << text;
    }
}

// Only the deferred row goes on to event 8 and ends with 2, because a restart is then pending. The
// other two end at event 4 with 1, and the last shows that the script's mode does not stand in for
// a missing answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, CvmainUnattendedInUse,
    testing::Values(
        InUseRun{"DeferWhereTheScriptWouldFail", "in use=defer", 2, 2, true,
                 {"{dir}\\PELLAM.JAR in use: deferred to the restart; done",
                  "event 8 Complete: completion message \"Pellam Unattended has been installed successfully\\nbut we "
                  "need to restart\\nWindows for the changes to take effect\": result 2; done",
                  "result 2\r\n"}},
        InUseRun{"FailWhereTheScriptWouldDefer", "in use=fail", 0, 1, false,
                 {"error: event 4 CopyFiles: The file {dir}\\PELLAM.JAR could not be copied.",
                  "{dir}\\PELLAM.JAR in use: fail; abort query", "ended the run with result 1", "result 1\r\n"}},
        InUseRun{"NoAnswerFails", "", 1, 1, false,
                 {"error: event 4 CopyFiles: {dir}\\PELLAM.JAR is in use and that has no answer: give [files] in use = "
                  "defer or fail",
                  "result 1\r\n"}}),
    [](const testing::TestParamInfo<InUseRun>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellam::installer
