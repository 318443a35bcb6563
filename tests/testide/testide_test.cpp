// The test IDE keeps its protocol: the launcher and wedge tests rely on it.

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pellam::test {
namespace {

using namespace std::chrono_literals;

// Sets up a run of the test IDE whose record goes to record.txt in `dir`, where the tests read it
// back. `dir` must therefore outlive the child. The behaviour is passed through the environment,
// so it does not show up among the recorded arguments.
ChildOptions IdeOptions(const ScratchDirectory& dir, const std::string& behaviour,
                        std::vector<std::string> extraArgs = {}) {
    ChildOptions o;
#ifdef _WIN32
    o.argv = {BuildDirectory() + "\\fakejdk\\bin\\java.exe"};
#else
    o.argv = {PELLAM_JAVA, "-cp", BuildDirectory() + "/ide/pellam.jar", "Vantor"};
#endif
    // These come after everything needed to launch the program, so the record numbers them from 0:
    // in the first test "-i" is arg[0] and "-d" is arg[1].
    for (auto& a : extraArgs) o.argv.push_back(a);
    o.env["TESTIDE_RECORD"] = dir.file("record.txt");
    o.env["TESTIDE_BEHAVIOUR"] = behaviour;
    return o;
}

TEST(TestIde, RecordsItsStartAndEveryRequestThenEndsOnExit) {
    ScratchDirectory dir;
    ChildOptions o = IdeOptions(dir, "", {"-i", "-d", "with blank", "-no_font_check"});
    // Names two variables to record, separated by a semicolon. Only the first is set below, which
    // covers both forms of the record entry, "=value" and "unset".
    o.env["TESTIDE_ENV"] = "TESTIDE_PROBE;TESTIDE_NOT_SET";
    o.env["TESTIDE_PROBE"] = "probe value";
    o.workingDirectory = dir.path();
    auto ide = ChildProcess::Start(o);
    ASSERT_TRUE(ide);
    ASSERT_TRUE(ide->writeInput("open2:j12:C:\\x\\Foo.java\nraise:\nexit\n"));
    ASSERT_EQ(ide->waitForExit(20s), 0);

    // The record is read after the process has ended, so no entry can still be on its way.
    std::string record = ReadWholeFile(dir.file("record.txt"));
    // Each entry is searched for on its own, so their order among each other is not tested. Only
    // the last one spans several lines and fixes the order of the requests and the exit.
    for (const char* entry : {"started\n", "arg[1]=-d\n", "arg[2]=with blank\n", "arg[3]=-no_font_check\n", "argc=4\n",
                              "env TESTIDE_PROBE=probe value\n", "env TESTIDE_NOT_SET unset\n",
                              "request open2:j12:C:\\x\\Foo.java\nrequest raise:\nrequest exit\nexit 0\n"}) {
        EXPECT_NE(record.find(entry), std::string::npos) << entry << " missing from\n" << record;
    }
    EXPECT_NE(record.find("cwd="), std::string::npos);
#ifdef _WIN32
    // The command line is recorded in its raw form on Windows: the argument with a blank has to
    // arrive quoted, the one without a blank unquoted.
    EXPECT_NE(record.find("\"with blank\" -no_font_check\n"), std::string::npos) << record;
#endif
}

TEST(TestIde, WritesScriptedOutputExactly) {
    ScratchDirectory dir;
    ChildOptions o = IdeOptions(dir, "lines=3,long-line=1025,exit=0");
    // The doubled backslashes put a literal \r and \n into the variable; the IDE turns them into
    // control characters, as the expected output below shows.
    o.env["TESTIDE_STDOUT"] = "out\\r\\n";
    o.env["TESTIDE_STDERR"] = "err\\tline\\n";
    auto ide = ChildProcess::Start(o);
    ASSERT_TRUE(ide);
    ASSERT_EQ(ide->waitForExit(20s), 0);
    std::string longLine;
    // The digits 0 to 9 repeat, so the 1025 characters end with '4' (1024 % 10).
    for (int i = 0; i < 1025; ++i) longLine.push_back(static_cast<char>('0' + i % 10));
    // The long line is the last thing written, so once it has arrived the exact comparison below
    // has all the output before it.
    ASSERT_TRUE(ide->waitForOutput(longLine, 5s));
    EXPECT_EQ(ide->output(), "out\r\nline 1\nline 2\nline 3\n" + longLine);
    EXPECT_EQ(ide->errors(), "err\tline\n");
}

// POSIX systems keep only the low eight bits of an exit code, so 259 becomes 3 there (256 + 3).
// Windows keeps the full value.
TEST(TestIde, ExitBehaviours) {
    struct Case {
        const char* behaviour;
        int expectedCode;
    } cases[] = {{"exit=3", 3}, {"exit=0", 0}, {"exit=259", 259 & 0xFF}};
    for (const Case& c : cases) {
        ScratchDirectory dir;
        auto ide = ChildProcess::Start(IdeOptions(dir, c.behaviour));
        ASSERT_TRUE(ide);
        auto code = ide->waitForExit(20s);
        // An empty code means the time ran out; it must not be dereferenced below.
        ASSERT_TRUE(code) << c.behaviour;
#ifdef _WIN32
        // The else reaches across the #endif: on Windows the last EXPECT_EQ is its branch,
        // elsewhere it stands alone. A statement put between them would change what the else
        // governs.
        if (std::string(c.behaviour) == "exit=259") EXPECT_EQ(*code, 259);
        else
#endif
        EXPECT_EQ(*code, c.expectedCode) << c.behaviour;
    }
}

// A behaviour the IDE does not understand is refused before its start is
// recorded, so that a mistyped test fails instead of running something else.
TEST(TestIde, RefusesABehaviourItDoesNotUnderstand) {
    const std::string counted = " takes a whole number from 0 to 2147483647\n";
    struct Case {
        const char* behaviour;
        std::string errors;
    } cases[] = {
        {"exit=x", "testide: TESTIDE_BEHAVIOUR: \"exit=x\": exit" + counted},
        {"lines=3,exit=3x", "testide: TESTIDE_BEHAVIOUR: \"exit=3x\": exit" + counted},
        {"exit-delay=-5", "testide: TESTIDE_BEHAVIOUR: \"exit-delay=-5\": exit-delay" + counted},
        {"long-line=99999999999", "testide: TESTIDE_BEHAVIOUR: \"long-line=99999999999\": long-line" + counted},
        {"lines", "testide: TESTIDE_BEHAVIOUR: \"lines\": lines" + counted},
        {"ignore-exit=1", "testide: TESTIDE_BEHAVIOUR: \"ignore-exit=1\": ignore-exit takes no value\n"},
        {"exit=0,hang", "testide: TESTIDE_BEHAVIOUR: unknown item \"hang\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        ScratchDirectory dir;
        auto ide = ChildProcess::Start(IdeOptions(dir, c.behaviour));
        ASSERT_TRUE(ide);
        // With its input closed, an IDE that accepted the behaviour after all could meet the end
        // of input instead of waiting for requests.
        ide->closeInput();
        EXPECT_EQ(ide->waitForExit(20s), 64);
        // The wait leaves out the final newline, because on Windows a CR may stand before it; the
        // carriage returns are removed before the exact comparison.
        EXPECT_TRUE(ide->waitForErrors(c.errors.substr(0, c.errors.size() - 1), 5s)) << ide->errors();
        std::string errors = ide->errors();
        errors.erase(std::remove(errors.begin(), errors.end(), '\r'), errors.end());
        EXPECT_EQ(errors, c.errors);
        // For "lines=3,exit=3x" this shows that the valid first item had no effect: the whole list
        // is checked before any line is written.
        EXPECT_EQ(ide->output(), "");
        EXPECT_EQ(ReadWholeFile(dir.file("record.txt")), "");
    }
}

TEST(TestIde, IgnoresExitWhenAskedToHang) {
    ScratchDirectory dir;
    auto ide = ChildProcess::Start(IdeOptions(dir, "ignore-exit"));
    ASSERT_TRUE(ide);
    ASSERT_TRUE(ide->writeInput("exit\n"));
    // Waits until the request has been read. Without this, the check below could pass merely
    // because the IDE had not got to the request yet.
    ASSERT_TRUE(WaitForFileContaining(dir.file("record.txt"), "request exit\n", 20s));
    EXPECT_FALSE(ide->waitForExit(300ms));
    ide->closeInput();
    EXPECT_FALSE(ide->waitForExit(300ms)) << "a hanging IDE does not end when its input closes";
    // Neither the request nor the closed input ends this IDE, so the test has to.
    ide->kill();
}

TEST(TestIde, ExitsSomeTimeAfterExit) {
    ScratchDirectory dir;
    auto ide = ChildProcess::Start(IdeOptions(dir, "exit-delay=600"));
    ASSERT_TRUE(ide);
    // Keeps the start-up time out of the shorter 5 s limit below.
    ASSERT_TRUE(WaitForFileContaining(dir.file("record.txt"), "started", 20s));
    ASSERT_TRUE(ide->writeInput("exit\n"));
    ASSERT_TRUE(WaitForFileContaining(dir.file("record.txt"), "request exit\n", 5s));
    // The delay of 600 has to outlast this wait, which begins a little after the IDE read the
    // request because the record is polled first. Shortening the delay or lengthening the wait
    // uses up that margin.
    EXPECT_FALSE(ide->waitForExit(300ms));
    EXPECT_EQ(ide->waitForExit(10s), 0);
}

TEST(TestIde, EndsOnInputClosedUnlessHanging) {
    ScratchDirectory dir;
    auto ide = ChildProcess::Start(IdeOptions(dir, ""));
    ASSERT_TRUE(ide);
    ide->closeInput();
    EXPECT_EQ(ide->waitForExit(20s), 0);
    // The record must show "eof" directly before the exit, so the end came from the closed input
    // and not from a request.
    EXPECT_NE(ReadWholeFile(dir.file("record.txt")).find("eof\nexit 0\n"), std::string::npos);
}

TEST(TestIde, CtrlCOnlyEndsOnInterrupt) {
    ScratchDirectory dir;
    ChildOptions o = IdeOptions(dir, "ctrl-c-only");
    // Ctrl+C goes to the processes attached to a console, so a console of its own keeps it from
    // the test.
    o.newConsole = true;
    auto ide = ChildProcess::Start(o);
    ASSERT_TRUE(ide);
    ASSERT_TRUE(WaitForFileContaining(dir.file("record.txt"), "started", 20s));
    ASSERT_TRUE(ide->writeInput("exit\n"));
    ASSERT_TRUE(WaitForFileContaining(dir.file("record.txt"), "request exit\n", 5s));
    EXPECT_FALSE(ide->waitForExit(300ms));
    ASSERT_TRUE(ide->interrupt());
    // Checks only that the process ended, not with which code.
    EXPECT_TRUE(ide->waitForExit(10s));
    // The entry shows that the interrupt arrived as such, and that the earlier exit request was
    // not merely obeyed late.
    EXPECT_TRUE(WaitForFileContaining(dir.file("record.txt"), "ctrl-c\n", 5s));
}

}  // namespace
}  // namespace pellam::test
