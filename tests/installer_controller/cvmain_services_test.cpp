// The install controller's services to the events, through cvmain as the
// bootstrap starts it: where the log goes when the uninstaller directory
// already holds logs, a second uninstaller event, the completion after a
// replacement deferred to the restart, copies that fail and are tried
// again, and programs the script runs. The boxes are answered from here.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/path_exists.h"
#include "tests/installer_controller/cvmain_fixture.h"
#include "tests/installer_controller/cvmain_run.h"
#include "tests/installer_ops/pending_renames.h"
#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

using namespace std::chrono_literals;

// Gives the first event of the kind, so in a script with two uninstaller events the second is out
// of reach. The cast holds because kind() was compared with the type's own kKind. Without a match
// the exception fails the test, which spares callers a check for null.
template <class Event>
Event& Find(ScriptDocument& script) {
    for (auto& event : script.events) {
        if (event->kind() == Event::kKind) return static_cast<Event&>(*event);
    }
    throw std::logic_error("no such event");
}

class CvmainServices : public CvmainProductTest {
protected:
    CvmainServices() : CvmainProductTest("Pellam Services") {}

    // Has to be the same path as the targetDir that InstallScript gives the uninstaller event. The
    // base class is constructed first, so `product` can be read in this initializer.
    std::string uninstallDir = product.target + "\\uninst";
};

// ---- the destination prompt ----

// A directory prompt with "create" set makes the directory chosen, its
// missing parent first, and logs each, so that the uninstaller removes them.
TEST_F(CvmainServices, TheDestinationPromptCreatesAndLogsTheDirectoryChosen) {
    ScriptDocument script = DistributionScript(product);
    auto& prompt = Add<events::PromptStringEvent>(script);
    prompt.promptType = 1;
    prompt.createDir = 1;
    prompt.resultVariable = "progdir";
    prompt.initialText = product.target + "\\chosen";
    prompt.promptText = "Choose the directory";
    prompt.promptTitle = "Destination";
    prompt.requiredSpace = "0";
    // The script has no uninstaller event, so the log is looked for under its working name in the
    // installer directory. Two records are expected: one for product.target, the missing parent,
    // and one for "chosen" below it.
    CvmainRun run(script, product);
    // run() gives an optional, so this one comparison fails for a child that did not start, one
    // that was killed and one that ended with another status.
    ASSERT_EQ(run.run([](DWORD pid) { AnswerBoxes(pid, {{"Choose the directory", IDOK}}); }), 0);
    EXPECT_EQ(run.result(), 0);
    EXPECT_TRUE(win32::IsDirectory(product.target + "\\chosen"));
    EXPECT_EQ(LogKinds(run.installerDirectory() + "\\cvlog3.nnn"),
              (std::vector<OpLogKind>{OpLogKind::DirCreated, OpLogKind::DirCreated}));
}

// ---- the log's place ----

// An earlier installation's logs cvlog3.000 to .004, one record each.
void EarlierLogs(const std::string& directory) {
    // Makes one level only, so the caller has to create the parent first; CvmainLogPlacement does
    // so with product.target.
    CreateDirectoryA(directory.c_str(), nullptr);
    for (int n = 0; n <= 4; ++n) {
        OpLogHeader header;
        header.productName = "Pellam Services";
        header.languageIndex = 3;
        // Each round writes its log under the working name cvlog3.nnn and then renames it, which
        // frees that name for the next round. The writer is closed and released before the move,
        // because an open file may refuse to be renamed. After the round with n = 4 the directory
        // holds cvlog3.000 to cvlog3.004.
        auto writer = FileOpLogWriter::Create(directory, header);
        ASSERT_TRUE(writer);
        writer->logDirCreated(directory + "\\earlier" + std::to_string(n));
        writer->close();
        writer.reset();
        char name[16];
        std::snprintf(name, sizeof name, "cvlog3.%03d", n);
        ASSERT_TRUE(MoveFileA((directory + "\\cvlog3.nnn").c_str(), (directory + "\\" + name).c_str()));
    }
}

// The expression "1" extends cvlog3.004: its earlier record is followed by this run's, among them
// two FileCreated. With "0" cvlog3.004 keeps its single record and the two FileCreated are in a
// new cvlog3.005.
struct Placement {
    const char* name;
    const char* appendExpression;
    bool log005;  // else this run's records follow the earlier one in .004
};

// gtest finds this function by the argument's type and uses it to show the parameter; without it,
// the bytes of the struct would be printed.
void PrintTo(const Placement& c, std::ostream* os) { *os << c.name; }

class CvmainLogPlacement : public CvmainServices, public testing::WithParamInterface<Placement> {};

TEST_P(CvmainLogPlacement, ExtendsTheLastLogOrTakesTheNextNumber) {
    const Placement& c = GetParam();
    CreateDirectoryA(product.target.c_str(), nullptr);
    EarlierLogs(uninstallDir);
    ScriptDocument script = InstallScript(product, false, false);
    // InstallScript sets "0", so the case's own expression replaces it here, before CvmainRun
    // saves the script to install.inf. A change to the script after that would not reach the run.
    Find<events::InstallUninstallerEvent>(script).appendExpression = c.appendExpression;
    CvmainRun run(script, product);
    ASSERT_EQ(run.run([](DWORD pid) { AnswerBoxes(pid, {}); }), 0);
    EXPECT_EQ(run.result(), 0);
    const auto kinds = LogKinds(uninstallDir + "\\cvlog3.004");
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), OpLogKind::DirCreated) << "the earlier record first";
    if (c.log005) {
        EXPECT_EQ(kinds.size(), 1u);
        EXPECT_FALSE(PathExists(run.installerDirectory() + "\\cvlog3.nnn")) << "the working log was moved";
    }
    // The fixture's product has two files, hence 2 when this run's records were appended, and 0
    // when they went into a log of their own.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), OpLogKind::FileCreated), c.log005 ? 0 : 2);
    EXPECT_EQ(PathExists(uninstallDir + "\\cvlog3.005"), c.log005);
    if (c.log005) {
        const auto placed = LogKinds(uninstallDir + "\\cvlog3.005");
        EXPECT_EQ(std::count(placed.begin(), placed.end(), OpLogKind::FileCreated), 2) << "this run's two files";
    }
    // Whichever place was chosen, the logs .000 to .003 must still hold the one record EarlierLogs
    // wrote.
    for (int n = 0; n < 4; ++n) EXPECT_EQ(LogKinds(uninstallDir + "\\cvlog3.00" + std::to_string(n)).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Runs, CvmainLogPlacement,
                         testing::Values(Placement{"AppendedToTheLast", "1", false},
                                         Placement{"BesideTheOthers", "0", true}),
                         [](const testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

// A failed run after the uninstaller whose log finds no free number: the
// rollback could not undo it, so none is ordered and the result is 1.
TEST_F(CvmainServices, NoFreeLogNumberArrangesNoRollback) {
    // Target first, then the directory below it, as CreateDirectoryA does not make missing
    // parents. Both must be there before the 1000 log files can be written.
    CreateDirectoryA(product.target.c_str(), nullptr);
    CreateDirectoryA(uninstallDir.c_str(), nullptr);
    ASSERT_NO_FATAL_FAILURE(TakeEveryLogNumber(uninstallDir));
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string order = std::string(windows) + "\\cvmove.ini";
    // An order left by an earlier run would look like one made by this run. The file lies in the
    // Windows directory, outside the scratch directories, so it is shared by whatever runs at the
    // same time and must be removed by hand.
    DeleteFileA(order.c_str());
    CvmainRun run(InstallScript(product, false, true), product);
    // The exit status is 0 although the installation fails: the outcome is in "r", which is 1
    // here. Two boxes come in this order, the report of the directory that cannot be made and the
    // closing report.
    ASSERT_EQ(run.run([](DWORD pid) {
        AnswerBoxes(pid, {{"C:\\no|such<directory", kFirstButton}, kNotInstalledReport});
    }), 0);
    EXPECT_EQ(run.result(), 1);
    EXPECT_FALSE(PathExists(order)) << "no rollback ordered";
    EXPECT_FALSE(LogKinds(run.installerDirectory() + "\\cvlog3.nnn").empty()) << "the working log stays";
    DeleteFileA(order.c_str());
}

TEST_F(CvmainServices, ASecondUninstallerEventDoesNothing) {
    ScriptDocument script = InstallScript(product, false, false);
    auto& second = Add<events::InstallUninstallerEvent>(script);
    second.targetDir = product.target + "\\second";
    second.appendExpression = "1";
    // Add puts the new event last, after the completion. Rotating the last two turns "completion,
    // second" into "second, completion", so the event comes up before the run completes. `second`
    // stays valid, since just the owning pointers move.
    std::rotate(script.events.end() - 2, script.events.end() - 1, script.events.end());  // before the completion
    CvmainRun run(script, product);
    ASSERT_EQ(run.run([](DWORD pid) { AnswerBoxes(pid, {}); }), 0);
    EXPECT_EQ(run.result(), 0);
    EXPECT_FALSE(PathExists(product.target + "\\second")) << "not even its directory";
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product.name,
                           "UninstallString"),
              "\"" + uninstallDir + "\\cvmain.exe\"");
    // The first event's expression is "0" and its directory held no logs before, so the log takes
    // number 000. The second event asked for "1" and another directory, neither of which may have
    // an effect.
    EXPECT_FALSE(LogKinds(uninstallDir + "\\cvlog3.000").empty()) << "placed by the first event's rule";
}

// The uninstaller event's own files: the first referenced one goes into the
// Windows directory, the second (when the event says there is one) beside
// the uninstaller; neither is in the log, which only has the product's copies.
class CvmainUninstallerFiles : public CvmainServices, public testing::WithParamInterface<bool> {};

TEST_P(CvmainUninstallerFiles, GoIntoTheWindowsDirectoryAndBesideTheUninstaller) {
    const bool second = GetParam();
    // Added before InstallScript is called, because the script takes its file list from
    // product.files. The product has two files already, so these become indexes 2 and 3, the
    // numbers that uninstallerFiles refers to.
    product.files.push_back({"PLMUNIN1.DAT", "the uninstaller's own data"});
    product.files.push_back({"PLMUNIN2.DAT", "the uninstaller's second file"});
    ScriptDocument script = InstallScript(product, false, false);
    auto& uninstaller = Find<events::InstallUninstallerEvent>(script);
    uninstaller.uninstallerFiles = {2, 3};
    uninstaller.secondFileFlag = second ? "PLMUNIN2.DAT" : "";
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string inWindows = std::string(windows) + "\\PLMUNIN1.DAT";
    CvmainRun run(script, product);
    ASSERT_EQ(run.run([](DWORD pid) { AnswerBoxes(pid, {}); }), 0);
    EXPECT_EQ(run.result(), 0);
    EXPECT_EQ(ReadWholeFile(inWindows), product.files[2].second);
    EXPECT_EQ(PathExists(uninstallDir + "\\PLMUNIN2.DAT"), second);
    EXPECT_FALSE(PathExists(uninstallDir + "\\PLMUNIN1.DAT"));
    const auto kinds = LogKinds(uninstallDir + "\\cvlog3.000");
    // The copy event lists all four files of the product, the two for the uninstaller included, so
    // four records are right in both cases. If the uninstaller event logged its own copies too,
    // there would be five or six.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), OpLogKind::FileCreated), 4) << "the CopyFiles event's four";
    // This copy lies in the Windows directory, outside the product's target, so the test has to
    // delete it itself.
    DeleteFileA(inWindows.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, CvmainUninstallerFiles, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FirstAndSecond" : "FirstOnly");
                         });

// ---- completion ----

struct Completion {
    const char* name;
    bool heldFile;  // PELLAM.JAR is in use: its replacement waits for the restart
    std::string message;
    int button;
    int result;
};

void PrintTo(const Completion& c, std::ostream* os) { *os << c.name; }

class CvmainCompletion : public CvmainServices, public testing::WithParamInterface<Completion> {};

// An older PELLAM.JAR is in place before each run, so the copy is a replacement in every case. If
// the file is held, the new content waits as tmp000.000 and the completion asks for a restart: the
// first button gives the result 2, the second 0. If it is free, the new content is in place at
// once and the result is 0.
TEST_P(CvmainCompletion, AutomaticModeAsksForTheRestartAPendingReplacementNeeds) {
    const Completion& c = GetParam();
    ScriptDocument script = InstallScript(product, false, false);
    Find<events::CopyFilesEvent>(script).inUseMode = 1;  // deferred without asking
    auto& complete = Find<events::CompleteEvent>(script);
    complete.completionMode = 0;
    complete.showMessage = 1;
    CreateDirectoryA(product.target.c_str(), nullptr);
    const std::string jar = product.target + "\\PELLAM.JAR";
    WriteWholeFile(jar, "the running version");
    CvmainRun run(script, product);
    {
        // Declared outside the `if` so that the holder lives through the whole run; the file has
        // to be in use still when the completion decides whether a restart is needed.
        std::unique_ptr<HeldFile> holder;
        if (c.heldFile) {
            holder = std::make_unique<HeldFile>(jar);
            ASSERT_TRUE(holder->held());
        }
        ASSERT_EQ(run.run([&](DWORD pid) { AnswerBoxes(pid, {{c.message, c.button}}); }), 0);
    }
    EXPECT_EQ(run.result(), c.result);
    if (c.heldFile) {
        EXPECT_EQ(ReadWholeFile(jar), "the running version");
        EXPECT_EQ(ReadWholeFile(product.target + "\\tmp000.000"), product.files[1].second) << "waiting for the restart";
    } else {
        EXPECT_EQ(ReadWholeFile(jar), product.files[1].second);
    }
}

// AnswerBoxes searches the box's text for this string as it stands, so the line breaks have to
// agree as well. The product name is spelled out and must follow the one given in the constructor
// of CvmainServices.
const char kRestartText[] = "Pellam Services has been installed successfully\nbut we need to restart\nWindows";

INSTANTIATE_TEST_SUITE_P(
    Runs, CvmainCompletion,
    testing::Values(Completion{"RestartChosen", true, kRestartText, kFirstButton, 2},
                    Completion{"StayHereChosen", true, kRestartText, kSecondButton, 0},
                    Completion{"NothingPending", false, "Congratulations!\nPellam Services has been installed",
                               kFirstButton, 0}),
    [](const testing::TestParamInfo<Completion>& info) { return std::string(info.param.name); });

// The completion modes other than the automatic one, and a completion that
// ends the run: the event after it does not run.
struct CompletionMode {
    const char* name;
    std::int32_t mode;
    std::int32_t stopRun;
    std::string message;  // empty: none shown
    int button;
    int result;
};

void PrintTo(const CompletionMode& c, std::ostream* os) { *os << c.name; }

class CvmainCompletionMode : public CvmainServices, public testing::WithParamInterface<CompletionMode> {};

// The message and its button decide together: mode 2 gives the result 2, mode 3 gives 4 and mode 4
// gives 6 with the first button, while the second button gives 0 for modes 2 and 3. Without a
// message the list of answers is empty, and a box that appears all the same fails the test.
TEST_P(CvmainCompletionMode, ChoosesTheResultAndTheUserMayStay) {
    const CompletionMode& c = GetParam();
    ScriptDocument script = InstallScript(product, false, false);
    auto& complete = Find<events::CompleteEvent>(script);
    complete.completionMode = c.mode;
    complete.stopRun = c.stopRun;
    complete.showMessage = c.message.empty() ? 0 : 1;
    // Added behind the completion, so its value shows whether the run went on. When the run
    // stopped, "(no value)" is expected and not "(no key)": InstallScript's own "Home" value has
    // already made the key.
    auto& after = Add<events::SetRegistryValueEvent>(script);
    after.rootKey = 2;
    after.keyPath = "Software\\VANTOR\\" + product.name;
    after.valueName = "After";
    after.valueData = "ran";
    CvmainRun run(script, product);
    std::vector<BoxAnswer> answers;
    if (!c.message.empty()) answers.push_back({c.message, c.button});
    ASSERT_EQ(run.run([&](DWORD pid) { AnswerBoxes(pid, answers); }), 0);
    EXPECT_EQ(run.result(), c.result);
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\VANTOR\\" + product.name, "After"),
              c.stopRun ? "(no value)" : "ran");
    if (c.result == 6) {  // rollback scheduled
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, sizeof windows);
        const std::string order = std::string(windows) + "\\cvmove.ini";
        char from[MAX_PATH] = {};
        GetPrivateProfileStringA("x", "f", "", from, sizeof from, order.c_str());
        char expected[MAX_PATH] = {};
        // GetShortPathNameA reads the short names from the file system, so the uninstaller must
        // still be in its place here.
        GetShortPathNameA((uninstallDir + "\\cvmain.exe").c_str(), expected, sizeof expected);
        EXPECT_EQ(std::string(from), expected) << "the rollback's order names the uninstaller (short form)";
        // The order lies in the Windows directory and would outlast the test's own directories.
        DeleteFileA(order.c_str());
    }
}

const char kDosText[] = "Pellam Services has been installed successfully\nbut we need to restart\nDOS";

INSTANTIATE_TEST_SUITE_P(
    Modes, CvmainCompletionMode,
    testing::Values(CompletionMode{"CompletedWithoutMessage", 1, 0, "", 0, 0},
                    CompletionMode{"WindowsRestartStayHere", 2, 0, kRestartText, kSecondButton, 0},
                    CompletionMode{"DosRestart", 3, 0, kDosText, kFirstButton, 4},
                    CompletionMode{"DosRestartStayHere", 3, 0, kDosText, kSecondButton, 0},
                    CompletionMode{"RestartThatEndsTheRun", 2, 1, kRestartText, kFirstButton, 2},
                    // A failure after the uninstaller: its rollback is ordered.
                    CompletionMode{"AbortedAndRolledBack", 4, 1, "Installation is being aborted", kFirstButton, 6}),
    [](const testing::TestParamInfo<CompletionMode>& info) { return std::string(info.param.name); });

TEST_F(CvmainServices, AProgramThatCannotBeStartedFailsTheRun) {
    ScriptDocument script = DistributionScript(product);
    auto& program = Add<events::RunProgramEvent>(script);
    program.waitMode = 1;
    // The file is never created, so the start must fail. The box is expected to quote the command
    // line in full, with the " -x" after the path.
    program.commandLine = scratch.file("no such program.exe") + " -x";
    CvmainRun run(script, product);
    ASSERT_EQ(run.run([&](DWORD pid) {
        AnswerBoxes(pid, {{"Unable to execute " + program.commandLine, kFirstButton}, kNotInstalledReport});
    }), 0);
    EXPECT_EQ(run.result(), 1);
}

// The install screen's close request between two files (the first one's
// pacing keeps the installer waiting): a confirmed abort stops the next
// copy, a refused one lets the installation go on.
struct ScreenAbort {
    const char* name;
    int button;  // to the abort query
    int result;
};

void PrintTo(const ScreenAbort& c, std::ostream* os) { *os << c.name; }

class CvmainScreenAbort : public CvmainServices, public testing::WithParamInterface<ScreenAbort> {};

TEST_P(CvmainScreenAbort, StopsTheNextCopyWhenConfirmed) {
    const ScreenAbort& c = GetParam();
    ScriptDocument script = InstallScript(product, false, false);
    // README.TXT is copied first, and the pacing of 1500 ms then holds back the next copy. That
    // leaves the test time to see the finished file and post the close request before PELLAM.JAR
    // has its turn.
    script.settings.copyPacingMillis = 1500;
    CvmainRun run(script, product);
    ASSERT_EQ(run.run([&](DWORD pid) {
        // A failed ASSERT in here leaves the lambda only. run() then goes on to wait for the
        // process, and the check around run() has its own say about the exit status.
        ASSERT_TRUE(pellam::test::WaitForFileContaining(product.target + "\\README.TXT", product.files[0].second, 15s));
        HWND screen = FindProcessWindow(pid, "wndclasscvbk");
        ASSERT_NE(screen, nullptr);
        PostMessageA(screen, WM_CLOSE, 0, 0);
        std::vector<BoxAnswer> answers = {{"abort the installation", c.button}};
        // A confirmed abort brings a second box, the closing report; after a refusal the run is
        // expected to end without another.
        if (c.result != 0) answers.push_back(kNotInstalledReport);
        AnswerBoxes(pid, answers);
    }), 0);
    EXPECT_EQ(run.result(), c.result);
    // PELLAM.JAR is the second file, so it exists just when the abort was refused.
    EXPECT_EQ(PathExists(product.target + "\\PELLAM.JAR"), c.result == 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, CvmainScreenAbort,
                         testing::Values(ScreenAbort{"Confirmed", kFirstButton, 1},
                                         ScreenAbort{"Refused", kSecondButton, 0}),
                         [](const testing::TestParamInfo<ScreenAbort>& info) { return std::string(info.param.name); });

// ---- a destination in use ----

// PELLAM.JAR held open by a running program while the installer replaces
// it, by the event's in-use mode and the user's answers; the automatic
// completion (without its message) gives 2 when the replacement waits for
// the restart.
struct InUse {
    // Mode 1 defers the replacement without a box. Modes 0 and 2 ask, and differ in what a cancel
    // leads to: in mode 0 the replacement is deferred and the result is 2, in mode 2 the copy
    // fails and, after the confirmed abort, the result is 1.
    const char* name;
    std::int32_t mode;
    // "retry when free", "retry", "cancel", "abort" (the abort query)
    std::vector<const char*> answers;
    int result;
    const char* content;  // PELLAM.JAR afterwards: "old" or "new"
    bool waiting;         // the new content beside it, for the restart
};

void PrintTo(const InUse& c, std::ostream* os) { *os << c.name; }

class CvmainInUse : public CvmainServices, public testing::WithParamInterface<InUse> {};

TEST_P(CvmainInUse, TheModeAndTheAnswersDecide) {
    const InUse& c = GetParam();
    ScriptDocument script = InstallScript(product, false, false);
    Find<events::CopyFilesEvent>(script).inUseMode = c.mode;
    Find<events::CompleteEvent>(script).completionMode = 0;
    CreateDirectoryA(product.target.c_str(), nullptr);
    const std::string jar = product.target + "\\PELLAM.JAR";
    WriteWholeFile(jar, "old");
    auto holder = std::make_unique<HeldFile>(jar);
    ASSERT_TRUE(holder->held());
    std::vector<BoxAnswer> answers;
    // The copy into a std::string makes the comparisons below compare text; two `const char*`
    // would be compared as addresses.
    for (const std::string answer : c.answers) {
        if (answer == "retry when free") {
            // The callback runs before the button is pressed, and resetting the holder waits for
            // its process to end, so the file is free by the time the installer tries again.
            // `holder` is captured by reference and has to outlive the run.
            answers.push_back({"PELLAM.JAR", kFirstButton, [&] { holder.reset(); }});
        } else if (answer == "retry" || answer == "cancel") {
            answers.push_back({"PELLAM.JAR", answer == "retry" ? kFirstButton : kSecondButton});
        } else {
            // An "abort" stands for two boxes, the query and the closing report. The answers
            // "cancel", "cancel", "abort" thus cover four boxes, the first two of which name
            // PELLAM.JAR.
            answers.push_back({"abort the installation", kFirstButton});
            answers.push_back(kNotInstalledReport);
        }
    }
    CvmainRun run(script, product);
    ASSERT_EQ(run.run([&](DWORD pid) { AnswerBoxes(pid, answers); }), 0);
    // Ends the holder in the cases where no answer did; after "retry when free" it is empty
    // already and this does nothing.
    holder.reset();
    EXPECT_EQ(run.result(), c.result);
    EXPECT_EQ(ReadWholeFile(jar), std::string(c.content) == "old" ? "old" : product.files[1].second);
    EXPECT_EQ(PathExists(product.target + "\\tmp000.000"), c.waiting);
    const std::string pending = pellam::installer::test::PendingRenames();
    // The waiting file and its entry in the list of pending renames must come together: a file
    // without an entry would stay beside the old one after the restart, and an entry without a
    // file would have nothing to move.
    EXPECT_EQ(pending.find(product.target + "\\tmp000.000") != std::string::npos, c.waiting) << pending;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CvmainInUse,
    testing::Values(InUse{"DeferredWithoutAsking", 1, {}, 2, "old", true},
                    InUse{"AskedThenDeferred", 0, {"cancel"}, 2, "old", true},
                    InUse{"AskedAndTriedAgainOnceFree", 0, {"retry when free"}, 0, "new", false},
                    InUse{"AskedAgainWhileHeld", 2, {"retry", "retry when free"}, 0, "new", false},
                    InUse{"AskedThenFailed", 2, {"cancel", "cancel", "abort"}, 1, "old", false}),
    [](const testing::TestParamInfo<InUse>& info) { return std::string(info.param.name); });

// ---- a copy that fails ----

struct FailedCopy {
    const char* name;
    // Say, "retry" after the file is back, "retry", "cancel", "no" (to the abort query), "abort".
    std::vector<const char*> answers;
    int result;
};

void PrintTo(const FailedCopy& c, std::ostream* os) { *os << c.name; }

class CvmainFailedCopy : public CvmainServices, public testing::WithParamInterface<FailedCopy> {};

TEST_P(CvmainFailedCopy, TheFailureReportAndTheAbortQueryDecide) {
    const FailedCopy& c = GetParam();
    CvmainRun run(InstallScript(product, false, false), product);
    const std::string packaged = run.distributionDirectory() + "\\PELLAM.JAR";
    // Deleted after the constructor of CvmainRun has put it into the distribution and before the
    // run starts, so the copy fails at the second file. "back and retry" writes it again just
    // before the button is pressed.
    DeleteFileA(packaged.c_str());
    std::vector<BoxAnswer> answers;
    for (const std::string answer : c.answers) {
        if (answer == "back and retry") {
            answers.push_back({"PELLAM.JAR", kFirstButton, [&] { WriteWholeFile(packaged, product.files[1].second); }});
        } else if (answer == "retry" || answer == "cancel") {
            answers.push_back({"PELLAM.JAR", answer == "retry" ? kFirstButton : kSecondButton});
        } else {
            answers.push_back({"abort the installation", answer == "abort" ? kFirstButton : kSecondButton});
            if (answer == "abort") answers.push_back(kNotInstalledReport);
        }
    }
    // Counts the boxes of failed internal checks, one for each failed attempt. With "cancel",
    // "no", "cancel", "abort" the answers hold two boxes that name PELLAM.JAR, so two checks are
    // expected among five answered boxes.
    int checks = 0;
    ASSERT_EQ(run.run([&](DWORD pid) { AnswerBoxes(pid, answers, &checks); }), 0);
    EXPECT_EQ(run.result(), c.result);
    // A one-directory medium has no other disk to ask for: each failed
    // attempt's request for one is an internal check that fails.
    EXPECT_EQ(checks, std::count_if(answers.begin(), answers.end(),
                                    [](const BoxAnswer& a) { return a.text == "PELLAM.JAR"; }));
    EXPECT_EQ(ReadWholeFile(product.target + "\\README.TXT"), product.files[0].second) << "copied before";
    if (c.result == 0) {
        EXPECT_EQ(ReadWholeFile(product.target + "\\PELLAM.JAR"), product.files[1].second);
        EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\VANTOR\\" + product.name, "Home"), product.target);
    } else {
        EXPECT_FALSE(PathExists(product.target + "\\PELLAM.JAR"));
        // The event that writes "Home" comes after the copy event. "(no key)" therefore shows that
        // it did not run, provided the key was not there before the test.
        EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\VANTOR\\" + product.name, "Home"), "(no key)")
            << "the run ended at the copy";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CvmainFailedCopy,
    testing::Values(FailedCopy{"TriedAgainOnceTheFileIsBack", {"back and retry"}, 0},
                    FailedCopy{"TriedAgainThenAborted", {"retry", "cancel", "abort"}, 1},
                    FailedCopy{"AbortRefusedThenAborted", {"cancel", "no", "cancel", "abort"}, 1},
                    FailedCopy{"AbortRefusedThenTheFileIsBack", {"cancel", "no", "back and retry"}, 0}),
    [](const testing::TestParamInfo<FailedCopy>& info) { return std::string(info.param.name); });

// ---- running programs ----

struct ProgramRun {
    // For waitMode 0 the program's own exit code cannot be known yet, so the NoWait case expects
    // `found` to be 0 although the target ends with 3 later.
    const char* name;
    std::int32_t waitMode;
    std::string steps;  // the target's steps after its record
    int exitCode;       // what "found" holds afterwards
    bool useShell = false;
    bool spacedPath = false;  // the program in a directory whose name has a blank
};

void PrintTo(const ProgramRun& c, std::ostream* os) { *os << c.name; }

class CvmainRunProgram : public CvmainServices, public testing::WithParamInterface<ProgramRun> {};

// The target's window has a title of this test's own: other programs of the
// session may show a wedge target's window meanwhile.
constexpr char kTargetClass[] = "WedgeTargetWindow";
// The process id keeps two test runs in one session apart. The definition has to stay above the
// instantiation below, which builds one case's steps from this title.
const std::string kTargetTitle = "cvmain-test-target-" + std::to_string(GetCurrentProcessId());

TEST_P(CvmainRunProgram, WaitsAsAskedAndKeepsTheExitCode) {
    const ProgramRun& c = GetParam();
    ScriptDocument script = DistributionScript(product);
    const std::string record = scratch.file("target.record");
    auto& program = Add<events::RunProgramEvent>(script);
    program.waitMode = c.waitMode;
    std::string target = BuildFile("wedge\\companions\\wedgetarget.exe");
    if (c.spacedPath) {
        CreateDirectoryA(scratch.file("Pellam Tools").c_str(), nullptr);
        const std::string copy = scratch.file("Pellam Tools\\wedgetarget.exe");
        ASSERT_TRUE(pellam::test::CopyWholeFile(target, copy));
        target = copy;
    }
    // The quotes are needed for the cases with a blank in the directory's name; without them
    // "Pellam Tools" could be split in two.
    program.commandLine = "\"" + target + "\" record:" + record + " " + c.steps;
    program.useShell = c.useShell ? 1 : 0;
    program.workingDir = scratch.path();
    program.exitCodeVariable = "found";
    program.windowClass = kTargetClass;
    program.windowTitle = kTargetTitle;
    auto& value = Add<events::SetRegistryValueEvent>(script);
    value.rootKey = 2;
    value.keyPath = "Software\\VANTOR\\" + product.name;
    value.valueName = "Exit";
    value.valueData = "kept";
    // Makes the variable visible from outside: the value is written only if `found` equals the
    // expected code. For UntilItEnds the condition is "found == 7", and any other code would leave
    // "Exit" unset.
    value.condition = "found == " + std::to_string(c.exitCode);
    CvmainRun run(script, product);
    bool waitedForTheWindow = false;
    const auto exit = run.run([&](DWORD pid) {
        // In waitMode 2 nobody looks for boxes; the callback closes the target's window instead,
        // since the installer is expected to wait as long as that window exists.
        if (c.waitMode != 2) return AnswerBoxes(pid, {});
        const auto end = std::chrono::steady_clock::now() + 15s;
        HWND window = nullptr;
        while (!(window = FindWindowA(kTargetClass, kTargetTitle.c_str())) && std::chrono::steady_clock::now() < end)
            pellam::test::SleepMilliseconds(30);
        ASSERT_NE(window, nullptr) << "the program's window";
        // Gives an installer that does not wait 400 ms to end. It must still be running
        // afterwards, and only then is the window asked to close; closing it first would prove
        // nothing about the wait.
        pellam::test::SleepMilliseconds(400);
        waitedForTheWindow = ProcessRunning(pid);
        PostMessageA(window, WM_CLOSE, 0, 0);
    });
    ASSERT_EQ(exit, 0);
    EXPECT_EQ(run.result(), 0);
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\VANTOR\\" + product.name, "Exit"), "kept")
        << "found == " << c.exitCode;
    const std::string recorded = ReadWholeFile(record);
    EXPECT_NE(recorded.find("started"), std::string::npos) << recorded;
    switch (c.waitMode) {
        case 0:
            // Relies on the installer ending within the 3000 ms the target sleeps. The wait that
            // follows lets the target finish before the test's directories go away; its "exit 3"
            // is fixed, so another case with waitMode 0 would need the same exit code.
            EXPECT_EQ(recorded.find("exit"), std::string::npos) << "still running when the installer ended";
            EXPECT_TRUE(pellam::test::WaitForFileContaining(record, "exit 3", 15s));
            break;
        case 1:
            EXPECT_NE(recorded.find("exit " + std::to_string(c.exitCode)), std::string::npos) << recorded;
            break;
        case 2: EXPECT_TRUE(waitedForTheWindow) << "the installer waited while the window was there"; break;
    }
}

// 259 is the value of STILL_ACTIVE, which GetExitCodeProcess gives for a running process. An
// installer that asked for the code in a loop until it changed would not notice the end in that
// case, so the wait has to be on the process itself.
INSTANTIATE_TEST_SUITE_P(
    Modes, CvmainRunProgram,
    testing::Values(ProgramRun{"NoWait", 0, "sleep:3000 exit:3", 0},
                    ProgramRun{"UntilItEnds", 1, "sleep:500 exit:7", 7},
                    ProgramRun{"UntilItEndsWithTheCodeThatMeansStillActive", 1, "exit:259", 259},
                    ProgramRun{"UntilItsWindowComesAndGoes", 2, "title:" + kTargetTitle + " window hang", 0},
                    ProgramRun{"FromADirectoryWithABlank", 1, "exit:5", 5, false, true},
                    ProgramRun{"ThroughTheShell", 1, "exit:6", 6, true, false},
                    ProgramRun{"ThroughTheShellFromADirectoryWithABlank", 1, "exit:9", 9, true, true}),
    [](const testing::TestParamInfo<ProgramRun>& info) { return std::string(info.param.name); });

// ---- copy pacing ----

ULONGLONG LastWritten(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    // A file time comes in two halves of 32 bits and counts steps of 100 ns. The high half is
    // widened before the shift, as a 32-bit value cannot be shifted by 32.
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

TEST_F(CvmainServices, EachFileTakesAtLeastTheCopyPacing) {
    ScriptDocument script = InstallScript(product, false, false);
    // The check at the end allows 50 ms less than this: 750 * 10000 = 7,500,000 steps of 100 ns
    // are 750 ms.
    script.settings.copyPacingMillis = 800;
    CvmainRun run(script, product);
    ASSERT_EQ(run.run([](DWORD pid) { AnswerBoxes(pid, {}); }), 0);
    EXPECT_EQ(run.result(), 0);
    // The files keep no time of their own (time stamp mode 1): each was
    // written as it was copied.
    const ULONGLONG first = LastWritten(product.target + "\\README.TXT");
    const ULONGLONG second = LastWritten(product.target + "\\PELLAM.JAR");
    // LastWritten gives 0 for a file it cannot find, and a difference from 0 would be large enough
    // to pass the check below.
    ASSERT_NE(first, 0u);
    // Each time is taken when its file is closed, the pacing counts from the
    // start of the first copy: a little slack for the first copy's own time
    // and the tick count's steps.
    EXPECT_GE(second - first, 750ull * 10000) << "the second file's copy began after the first one's pacing";
}

}  // namespace
}  // namespace pellam::installer
