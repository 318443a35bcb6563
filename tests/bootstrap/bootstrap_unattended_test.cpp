// setup.exe unattended under Wine: nothing waits for a person (no message
// box, no restart question, with no standard streams at all), the exit
// status says how the installation ended, messages go into the unattended
// log, and the undo of a failure and the uninstaller of a rollback run
// unattended into the same log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "tests/bootstrap/bootstrap_fixture.h"

namespace pellam::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

void ExpectNobodyAsked(const SilentRun& run) {
    EXPECT_LT(run.took.count(), 20000) << "nothing waits for a person (ms)";
    // front() would be undefined on an empty list, but the streamed text is evaluated only when
    // the check fails, and then there is at least one window.
    EXPECT_TRUE(run.shownWindows.empty()) << "a window was shown: " << run.shownWindows.front();
}

struct StatusCase {
    const char* name;
    const char* arguments;
    int status;
    const char* logged;  // the log's whole text; "" for none
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.arguments; }

// The three restart results end with 2 and write nothing, as the status alone tells the caller. A
// failed undo turns 1 into 4. The last row stops before the path of the order's file, which is why
// the log is compared by its beginning.
const StatusCase kStatuses[] = {
    {"Installed", "r=0", 0, ""},
    {"FailedAndUndone", "r=1", 1, ""},
    {"RestartWindows", "r=2", 2, ""},
    {"RestartDos", "r=4", 2, ""},
    {"RestartWindowsForced", "r=5", 2, ""},
    {"FailedAndNotUndone", "r=1 undo-exit=2", 4,
     "error: setup: The installation failed, and what it changed cannot be undone completely: Undoing it "
     "(cvmain.exe /rollback /unattended /log=%s) ended with exit status 2.\r\n"},
    {"UnknownResult", "r=3", 1,
     "error: setup: The installer's result 3 is not one it gives. What it changed has been undone.\r\n"},
    {"NoResult", "crash", 1,
     "error: setup: The installer ended without a result (exit code 3221225477). What it changed has been "
     "undone.\r\n"},
    {"NoOrderForTheRollback", "r=6", 4,
     "error: setup: The installation failed, and what it changed cannot be undone: There is no complete order"},
};

using BootstrapUnattendedStatus = BootstrapCases<StatusCase>;

TEST_P(BootstrapUnattendedStatus, NeedsNobodyAndEndsWithTheStatus) {
    const StatusCase& c = GetParam();
    const std::string log = scratch.file("setup.log");
    SilentRun setup = runSilently("/unattended /log=" + log + " " + c.arguments);
    ExpectNobodyAsked(setup);
    EXPECT_EQ(setup.status, c.status);
    std::string expected = c.logged;
    // Here "%s" stands for the log, because an unattended undo writes into the installation's log
    // and not into one in the temporary directory.
    if (const std::size_t at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, log);
    if (expected.empty()) {
        // Without a message the log must not even be created; if it was, the failure prints what
        // it holds.
        EXPECT_FALSE(fs::exists(log)) << ReadWholeFile(log);
    } else {
        EXPECT_THAT(ReadWholeFile(log), ::testing::StartsWith(expected));
    }
    EXPECT_TRUE(Empty(temp));
}

INSTANTIATE_TEST_SUITE_P(Unattended, BootstrapUnattendedStatus, ::testing::ValuesIn(kStatuses), CaseName());

// Without /log the message lands in temp itself, so this test does not ask for an empty temp
// afterwards.
TEST_F(Bootstrap, UnattendedMessagesGoToStandardErrorAndTheDefaultLog) {
    SetupRun setup = run("/unattended r=3");
    EXPECT_EQ(setup.status, 1);
    const std::string text = "The installer's result 3 is not one it gives. What it changed has been undone.\r\n";
    EXPECT_EQ(setup.errors(), "Setup: " + text);
    EXPECT_EQ(ReadWholeFile(temp + "\\setup.log"), "error: setup: " + text);
}

// The undo after r=1 is told to run unattended into the installation's log
// (quoted when the path has a blank), and its exit status decides.
TEST_F(Bootstrap, AnUnattendedFailureIsUndoneUnattended) {
    const std::string undo = scratch.file("undo.txt");
    const std::string log = scratch.file("my logs.txt");
    // 0 stands for an undo that worked and 5 for one that did not; the code itself is not passed
    // on, and setup.exe ends with 1 or 4.
    for (int exit : {0, 5}) {
        SCOPED_TRACE(exit);
        // Clears the log so that its existence at the end of the round tells only about this
        // round.
        DeleteFileA(log.c_str());
        // The quotes enclose the whole word, option and path together, because "my logs.txt" has a
        // blank; the undo is expected to receive it in the same form.
        SilentRun setup = runSilently("/unattended \"/log=" + log + "\" r=1 undo-report=" + undo +
                                      " undo-exit=" + std::to_string(exit));
        ExpectNobodyAsked(setup);
        EXPECT_EQ(setup.status, exit == 0 ? 1 : 4);
        EXPECT_EQ(ReadReport(undo)["args"], "/rollback /unattended \"/log=" + log + "\"");
        EXPECT_EQ(fs::exists(log), exit != 0);
        EXPECT_TRUE(Empty(temp));
    }
}

struct RollbackCase {
    const char* name;
    bool answers;
    const char* uninstallerExit;
    int status;
};

void PrintTo(const RollbackCase& c, std::ostream* out) { *out << c.name; }

// Unlike the attended case, the uninstaller's exit status counts here: 1 gives status 4, since
// nobody was there to see what it could not undo.
const RollbackCase kRollbacks[] = {
    {"UndoneWithAnswers", true, "0", 3},
    {"UndoneWithoutAnswers", false, "0", 3},
    {"NotUndone", true, "1", 4},
};

using BootstrapUnattendedRollback = BootstrapCases<RollbackCase>;

TEST_P(BootstrapUnattendedRollback, StartsTheUninstallerUnattended) {
    const RollbackCase& c = GetParam();
    const std::string installed = scratch.file("app");
    fs::create_directories(installed);
    ASSERT_TRUE(CopyWholeFile(StandInCvmain(), installed + "\\cvmain.exe"));
    ASSERT_TRUE(WriteWholeFile(installed + "\\uninstall-exit.txt", c.uninstallerExit));
    const std::string answers = scratch.file("answers.ini");
    ASSERT_TRUE(WriteWholeFile(answers, "[files]\r\n"));
    const std::string log = scratch.file("setup.log");

    SilentRun setup = runSilently("/unattended /log=" + log + (c.answers ? " /answers=" + answers : "") +
                                  " rollback=" + installed + "\\cvmain.exe");
    ExpectNobodyAsked(setup);
    EXPECT_EQ(setup.status, c.status);
    auto uninstaller = ReadReport(installed + "\\uninstalled.txt");
    // The uninstaller gets the log and, when there was one, the answers file, but not the
    // installer's own words such as rollback=.
    EXPECT_EQ(uninstaller["args"], "/unattended /log=" + log + (c.answers ? " /answers=" + answers : ""));
    EXPECT_EQ(uninstaller["cwd"], installed);
    EXPECT_FALSE(OrderEntry("f")) << "carried out once";
    if (c.status == 4) {
        EXPECT_EQ(ReadWholeFile(log), "error: setup: The installation failed, and what it changed cannot be undone: "
                                      "The uninstaller " + installed + "\\cvmain.exe ended with exit status 1. Run "
                                      "the uninstaller from the installation directory.\r\n");
    } else {
        // After a successful rollback status 3 says it all, and no log is made for it.
        EXPECT_FALSE(fs::exists(log));
    }
    EXPECT_TRUE(Empty(temp));
}

INSTANTIATE_TEST_SUITE_P(Unattended, BootstrapUnattendedRollback, ::testing::ValuesIn(kRollbacks), CaseName());

}  // namespace
}  // namespace pellam::test
