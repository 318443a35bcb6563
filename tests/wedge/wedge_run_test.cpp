// wedge.exe and wedge2.exe end to end, under Wine: the IDE stand-in starts
// wedge with three Win32 pipes and hands back the one stream the IDE reads.

#include "tests/wedge/wedge_run_support.h"

#include "platform/win32/system_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>

namespace pellam::wedge::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// ---- the exact stream of a run ----

struct StreamCase {
    // Printed when the case fails; the suite has no name generator, so the test names carry only
    // an index.
    const char* title;
    std::int32_t flags;
    std::vector<std::string> steps;
    // CWD is replaced as well, by the run's scratch directory. The dots in the messages are not
    // escaped and match any one character.
    const char* pattern;  // regular expression for the whole stream; TARGET is the target's path
};

// Without VERBOSE an exit code of 0 leaves just an empty line, while other codes get the exit
// line; with VERBOSE 0 gets one too. The last pattern spans lines with (.|\n)* because a dot alone
// does not match a line break.
const StreamCase kStreamCases[] = {
    {"exit code 0 ends with one empty line", 0, {"out:hello", "err:world"}, "\nhello\nworld\n\n"},
    {"exit code 3 gives the exit line", 0, {"out:hello", "exit:3"},
     "\nhello\n\n ----Pellam wedge2: exit code for process is 3.\n"},
    {"negative exit codes print signed", 0, {"exit:-2"}, "\n\n ----Pellam wedge2: exit code for process is -2.\n"},
    {"verbose", VERBOSE, {"out:hello"},
     "\n ----Pellam wedge: pid for wedge is [0-9]+.\n"
     " ----PELLAM wedge2: pid for wedge2 is [0-9]+.\n"
     " ----Pellam wedge2: working directory is \\[CWD\\] platform id is 2.\n"
     " ----Pellam wedge2: actual command sent \\[\"TARGET\" out:hello\\].\n"
     " ----PELLAM wedge2: pid for process is [0-9]+.\n\n"
     "hello\n"
     "\n ----Pellam wedge2: exit code for process is 0.\n"},
    {"verbose with the class path shown", VERBOSE | SHOW_CLASSPATH, {},
     "\n ----Pellam wedge: pid for wedge is [0-9]+.\n"
     " ----PELLAM wedge2: pid for wedge2 is [0-9]+.\n"
     " ----PELLAM wedge2: CLASSPATH is \"C:\\\\cp\".\n"
     "(.|\n)*exit code for process is 0.\n"},
};

// ---- the stand-ins refuse a wrong command line before doing anything ----

enum class StandIn { Target, Ide, Keys };

struct RefusalCase {
    const char* name;
    StandIn program;
    std::vector<std::string> arguments;
    int status;
    std::string errors;  // exact, in lines
    std::string output;  // exact, in lines
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const char kIdeUsage[] =
    "usage: wedgeide --wedge PATH (--line TEXT | --line-file FILE) [--input TEXT] [--stdin]\n"
    "                [--close-input] [--leave-on TEXT] [--leave-after MS] [--pid-file FILE]\n"
    "                [--wait MS] [--stream-file FILE] [--detached]\n";
const char kKeysUsage[] = "usage: wedgekeys PID keys TEXT | mouse | title\n";
const std::string kExitRange = "give exit:-2147483648..2147483647, whole numbers\n";

const RefusalCase kRefusalCases[] = {
    {"TargetUnknownStepRunsNoStep", StandIn::Target, {"out:seen", "bogus"}, 99, "wedgetarget: unknown step bogus\n", ""},
    {"TargetExitWord", StandIn::Target, {"out:seen", "exit:x"}, 99, "wedgetarget: step exit:x: " + kExitRange, ""},
    {"TargetExitTrailingText", StandIn::Target, {"exit:3x"}, 99, "wedgetarget: step exit:3x: " + kExitRange, ""},
    {"TargetSleepNegative", StandIn::Target, {"sleep:-1"}, 99,
     "wedgetarget: step sleep:-1: give sleep:0..2147483647, whole numbers\n", ""},
    {"TargetThreadsWithoutLines", StandIn::Target, {"wca-threads:4"}, 99,
     "wedgetarget: step wca-threads:4: give wca-threads:0..64:0..2147483647, whole numbers\n", ""},
    {"TargetMoreThreadsThanItStarts", StandIn::Target, {"wca-threads:65:1"}, 99,
     "wedgetarget: step wca-threads:65:1: give wca-threads:0..64:0..2147483647, whole numbers\n", ""},
    {"TargetCtrlCChoice", StandIn::Target, {"ctrl-c:maybe"}, 99,
     "wedgetarget: step ctrl-c:maybe: give ctrl-c:ignore or ctrl-c:die\n", ""},
    {"IdeHelp", StandIn::Ide, {"--help"}, 0, "", kIdeUsage},
    {"IdeUnknownOption", StandIn::Ide, {"--fast"}, 1, std::string("wedgeide: unknown option --fast\n") + kIdeUsage, ""},
    {"IdeWaitWord", StandIn::Ide, {"--wait", "soon"}, 1,
     std::string("wedgeide: --wait takes a whole number of milliseconds from 0 to 2147483647, not \"soon\"\n") +
         kIdeUsage,
     ""},
    {"IdeLeaveAfterNegative", StandIn::Ide, {"--leave-after", "-5"}, 1,
     std::string("wedgeide: --leave-after takes a whole number of milliseconds from 0 to 2147483647, not \"-5\"\n") +
         kIdeUsage,
     ""},
    {"IdeLineFileMissing", StandIn::Ide, {"--line-file", "C:\\no-such-directory\\line.txt"}, 1,
     std::string("wedgeide: cannot read the line file C:\\no-such-directory\\line.txt\n") + kIdeUsage, ""},
    {"KeysProcessIdWord", StandIn::Keys, {"x", "title"}, 1,
     "wedgekeys: the process id must be a whole number above 0, not \"x\"\n", ""},
    {"KeysProcessIdZero", StandIn::Keys, {"0", "title"}, 1,
     "wedgekeys: the process id must be a whole number above 0, not \"0\"\n", ""},
    {"KeysWithoutText", StandIn::Keys, {"123", "keys"}, 1, kKeysUsage, ""},
    {"KeysUnknownAction", StandIn::Keys, {"123", "press"}, 1, kKeysUsage, ""},
};

class StandInRefusal : public ::testing::TestWithParam<RefusalCase> {};

std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

TEST_P(StandInRefusal, EndsWithItsStatusAndMessage) {
    const RefusalCase& c = GetParam();
    pellam::test::ChildOptions options;
    options.argv = {c.program == StandIn::Target ? TargetPath() : c.program == StandIn::Ide ? IdePath() : KeysPath()};
    options.argv.insert(options.argv.end(), c.arguments.begin(), c.arguments.end());
    auto child = pellam::test::ChildProcess::Start(options);
    ASSERT_TRUE(child);
    child->closeInput();
    EXPECT_EQ(child->waitForExit(std::chrono::seconds(20)), c.status);
    // What it wrote may still be on its way through the pipes.
    const std::string lastErrors = c.errors.empty() ? "" : c.errors.substr(c.errors.rfind('\n', c.errors.size() - 2) + 1);
    if (!c.errors.empty()) {
        EXPECT_TRUE(child->waitForErrors(lastErrors.substr(0, lastErrors.size() - 1), std::chrono::seconds(5)));
    }
    if (!c.output.empty()) {
        EXPECT_TRUE(child->waitForOutput("[--detached]", std::chrono::seconds(5)));
    }
    EXPECT_EQ(WithoutCarriageReturns(child->errors()), c.errors);
    EXPECT_EQ(WithoutCarriageReturns(child->output()), c.output);
}

INSTANTIATE_TEST_SUITE_P(Table, StandInRefusal, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

class WedgeStream : public WedgeRun, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(WedgeStream, IsExactly) {
    const StreamCase& c = GetParam();
    ScratchDirectory cwd;
    std::string pattern = c.pattern;
    // The paths are escaped before they go in; otherwise their backslashes would be read as
    // regular expression escapes.
    pattern = std::regex_replace(pattern, std::regex("TARGET"), RegexEscape(TargetPath()));
    pattern = std::regex_replace(pattern, std::regex("CWD"), RegexEscape(cwd.path()));
    // The variable is sent in each case, though only SHOW_CLASSPATH prints it. As the pattern has
    // to match the whole stream, the other cases also show that it stays out. In the block a
    // doubled backslash stands for one, so the value is C:\cp.
    IdeResult run = RunIde(Line("CLASSPATH\\rC:\\\\cp\\e", c.flags, cwd.path(), TargetPath(), c.steps));
    EXPECT_TRUE(std::regex_match(run.stream, std::regex(pattern))) << c.title << "\n" << run.stream;
    EXPECT_EQ(run.wedgeStdout, "");
}

INSTANTIATE_TEST_SUITE_P(Table, WedgeStream, ::testing::ValuesIn(kStreamCases));

// ---- the front end ----

TEST_F(WedgeRun, EnvironmentBlockReachesTheTarget) {
    ScratchDirectory cwd;
    // The block holds a blank and is therefore quoted by hand. \r sets a value, \p puts text in
    // front and \a adds it at the end: WT_PATH starts as B, becomes A;B and then A;B;C. \r with
    // nothing after it gives an empty value, and \d and \q stand for the double and the single
    // quote.
    IdeResult run = RunIde(
        Line("\"WT_SET\\rone two\\nWT_PATH\\pA;\\nWT_PATH\\a;C\\nWT_EMPTY\\r\\nWT_Q\\r\\dx\\d\\qy\\q\\e\"", 0,
             cwd.path(), TargetPath(), {"env:WT_SET", "env:WT_PATH", "env:WT_EMPTY", "env:WT_Q", "cwd"}),
        {}, {{"WT_PATH", "B"}});
    EXPECT_EQ(run.stream, "\nenv WT_SET=<one two>\nenv WT_PATH=<A;B;C>\nenv WT_EMPTY=<>\nenv WT_Q=<\"x\"'y'>\ncwd=<" +
                              cwd.path() + ">\n\n");
}

TEST_F(WedgeRun, VariableThatCannotBeSetIsAWarning) {
    ScratchDirectory cwd;
    // Windows refuses a name with an equals sign in it and an empty name, both with error 87.
    // WT_OK comes after them to show that a refused variable does not stop the rest of the block
    // or the run.
    IdeResult run = RunIde(Line("A=B\\rx\\n\\ry\\nWT_OK\\rz\\e", 0, cwd.path(), TargetPath(), {"env:WT_OK"}));
    // The wording is the system's own, so it is asked for instead of being spelled out.
    std::string text = "\"" + pellam::win32::SystemErrorTextTrimmed(ERROR_INVALID_PARAMETER) + "\".\n";
    EXPECT_EQ(run.stream, "\n\n ----Pellam wedge warning: could not set env var \"A=B\" to \"x\".\n     error no 87 " + text +
                              "\n ----Pellam wedge warning: could not set env var \"\" to \"y\".\n     error no 87 " + text +
                              "env WT_OK=<z>\n\n");
}

TEST_F(WedgeRun, FrontEndLineErrors) {
    // These lines are written by hand because Line takes the flags as a number and could not
    // produce the second one. The first lacks the \e that ends the block; the second has it, but
    // its flags are a word.
    EXPECT_EQ(RunIde("A\\rx 0 C:\\ x").stream, "\n ----Pellam wedge: bad command line, no environment end flag.\n");
    EXPECT_EQ(RunIde("A\\rx\\e zero C:\\ x").stream,
              "\n ----Pellam wedge internal error: bad flags argument to wedge.\n");
}

TEST_F(WedgeRun, SecondStageMissing) {
    ScratchDirectory dir;
    // Copied without a partner: the front end looks for lonely2.exe in the same directory, a name
    // made from its own.
    std::string lonely = dir.file("lonely.exe");
    ASSERT_TRUE(CopyWholeFile(WedgePath(), lonely));
    IdeResult run = RunIdeWith(lonely, Line("\\e", 0, dir.path(), TargetPath(), {}));
    EXPECT_EQ(run.stream, "\n ----Pellam wedge: wedge command \"" + dir.file("lonely2.exe") +
                              "\" not found.\n ----   This executable should have been delivered with Pellam.\n");
}

TEST_F(WedgeRun, FrontEndWithoutDotInItsName) {
    ScratchDirectory dir;
    // With no dot there is no place to put the 2, so the front end gives up before it looks for a
    // second stage. This message has no line break before or after it.
    std::string plain = dir.file("plainwedge");
    ASSERT_TRUE(CopyWholeFile(WedgePath(), plain));
    IdeResult run = RunIdeWith(plain, Line("\\e", 0, dir.path(), TargetPath(), {}));
    EXPECT_EQ(run.stream, " ----Pellam wedge error: unexpected module filename.");
}

TEST_F(WedgeRun, CygwinModeWithoutCygwinFallsBackToAnMsdosWindow) {
    ScratchDirectory cwd;
    std::string record = cwd.file("record.txt");
    // The MSDOS window waits for a key before it starts the target; the IDE
    // leaves while it waits, so nothing is started.
    IdeResult run = RunIde(Line("\\e", MODE_CYGWIN | VERBOSE, cwd.path(), TargetPath(), {"record:" + record}),
                           {"--leave-on", "actual command sent"});
    EXPECT_THAT(run.stream,
                StartsWith("\n ----Pellam wedge: pid for wedge is "));
    // The warning stands between wedge's pid line and wedge2's, so the fallback is chosen before
    // the second stage speaks.
    EXPECT_THAT(run.stream, HasSubstr(".\n ----Pellam wedge warning: could not find cygwin1.dll.\n"
                                      " ----   If you are using Cygwin, you may need to add the\n"
                                      " ----   directory containing cygwin1.dll to your path.\n"
                                      " ----   DOS shell will be used instead of cygwin wedge.\n"
                                      " ----PELLAM wedge2: pid for wedge2 is "));
    EXPECT_THAT(run.stream, Not(HasSubstr("cygwin wedge2")));  // wedgec never spoke
    // Gives a target started by mistake the time to write its record; reading at once could miss
    // it.
    SleepMilliseconds(1500);
    EXPECT_EQ(ReadWholeFile(record), "");
}

TEST_F(WedgeRun, SecondStageConsoleHasTheTitleAndBufferSize) {
    ScratchDirectory cwd;
    IdeResult run = RunIde(Line("\\e", 0, cwd.path(), TargetPath(), {"console"}));
    // The target reports on the console it was given: 80 columns by 200 rows here, against 50 rows
    // in Windows98RelaysThroughPipes.
    EXPECT_EQ(run.stream, "\nconsole=80x200 title=<Pellam Wedge2 - closing this window will kill your process.>\n\n");
}

TEST_F(WedgeRun, SecondStageConsoleWindowShowState) {
    ScratchDirectory cwd;
    // HIDE_CONSOLE alone decides the window's state; pipe and console mode give the same result
    // with it and without it.
    struct {
        std::int32_t flags;
        const char* state;
    } cases[] = {
        {MODE_PIPE, "visible minimized"},
        {MODE_PIPE | HIDE_CONSOLE, "hidden"},
        {MODE_CONSOLE, "visible minimized"},
        {MODE_CONSOLE | HIDE_CONSOLE, "hidden"},
    };
    for (const auto& c : cases) {
        IdeResult run = RunIde(Line("\\e", c.flags, cwd.path(), TargetPath(), {"console-window"}));
        EXPECT_EQ(run.stream, std::string("\nconsole-window ") + c.state + "\n\n") << c.flags;
    }
}

TEST_F(WedgeRun, SecondStageThatIsNoProgram) {
    ScratchDirectory dir;
    std::string front = dir.file("broken.exe");
    ASSERT_TRUE(CopyWholeFile(WedgePath(), front));
    // The partner exists this time but cannot be started, which has to give another message than
    // the missing one in SecondStageMissing.
    ASSERT_TRUE(pellam::test::WriteWholeFile(dir.file("broken2.exe"), "this is no program\r\n"));
    IdeResult run = RunIdeWith(front, Line("\\e", 0, dir.path(), TargetPath(), {}));
    EXPECT_EQ(run.stream, "\n ----Pellam wedge: wedge command \"" + dir.file("broken2.exe") +
                              "\" is not an executable.\n ----   Check the file permissions.\n");
}

// ---- wedge2's start-up checks and command ----

TEST_F(WedgeRun, SixArgumentsAreTooFew) {
    ScratchDirectory cwd;
    // The line stops after the working directory. wedge2 then has its own name, the pid, two flag
    // fields, the hint and the directory, which makes six; the command would be the seventh.
    EXPECT_EQ(RunIde("\\e 0 " + Quote(cwd.path())).stream,
              "\n ----Pellam wedge2 internal error: too few arguments to wedge2.\n");
}

// wedge2 started straight by the stand-in, which is then its parent.
TEST_F(WedgeRun, SecondStageNumericArgumentsAndConsole) {
    ScratchDirectory cwd;
    // Cuts off ".exe" and adds "2.exe", which gives the path of wedge2.exe.
    std::string second = WedgePath().substr(0, WedgePath().size() - 4) + "2.exe";
    // The fields after the three numbers: an empty hint, the working directory, the command and
    // one step for the target.
    std::string rest = " \"\" " + Quote(cwd.path()) + " " + Quote(TargetPath()) + " out:ran";
    // Each case spoils one number and leaves the others good. "12x" shows that digits followed by
    // a letter are refused and not read as 12, and "-" that a sign needs digits after it.
    struct {
        std::string line;
        const char* stream;
    } cases[] = {
        {"12x 0 0" + rest, " ----Pellam wedge2 internal error: bad pid argument to wedge2.\n"},
        {"%PID% zero 0" + rest, " ----Pellam wedge2 internal error: bad flags argument to wedge2.\n"},
        {"%PID% 0 -" + rest, " ----Pellam wedge2 internal error: bad wedge_to_wedge_flags argument to wedge2.\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunIdeWith(second, c.line).stream, c.stream) << c.line;
    // Started this way the target's output goes to wedge2's standard output,
    // which wedge would have made the IDE's stream.
    IdeResult good = RunIdeWith(second, "%PID% 0 0" + rest);
    EXPECT_EQ(good.stream, "\n");
    EXPECT_EQ(good.wedgeStdout, "ran\n");

    // Without a console, the console modes cannot open their handles; nothing starts.
    IdeResult detached = RunIdeWith(second, "%PID% 8 0" + rest, {"--detached"});
    // Only the beginning is compared, since the error number and its text come from the system.
    EXPECT_THAT(detached.stream, StartsWith("\n ----Pellam wedge2 error: could not get console input handle.\n"
                                            " ----   error no "));
    EXPECT_THAT(detached.stream, Not(HasSubstr("ran")));
}

TEST_F(WedgeRun, MissingWorkingDirectory) {
    ScratchDirectory cwd;
    std::string missing = cwd.file("not-there");
    IdeResult run = RunIde(Line("\\e", 0, missing, TargetPath(), {}));
    // Error 2 is the system's "file not found"; the text after it is the system's wording and is
    // left out of the comparison.
    EXPECT_THAT(run.stream, StartsWith("\n\n ----Pellam wedge2 error: unable to change working directory to \"" +
                                       missing + "\".\n ----   error no 2 \""));
}

TEST_F(WedgeRun, ExeRuleAndSearchOrder) {
    ScratchDirectory cwd;
    CreateDirectoryA(cwd.file("dir.d").c_str(), nullptr);
    ASSERT_TRUE(CopyWholeFile(TargetPath(), cwd.file("prog.exe")));
    ASSERT_TRUE(CopyWholeFile(TargetPath(), cwd.file("dir.d\\inner.exe")));
    ASSERT_TRUE(CopyWholeFile(TargetPath(), cwd.file("dotted.v1")));
    // The rule looks at the last part of the path. "prog" has no dot and gets .exe, and so does
    // "dir.d\inner", whose only dot is in the directory's name; "dotted.v1" has one in the file
    // name and is taken as it is.
    struct {
        std::string command, found;
    } cases[] = {
        {"prog", cwd.file("prog.exe")},
        {"dir.d\\inner", cwd.file("dir.d\\inner.exe")},
        {"dotted.v1", cwd.file("dotted.v1")},
        {TargetPath(), TargetPath()},
    };
    for (const auto& c : cases) {
        IdeResult run = RunIde(Line("\\e", VERBOSE, cwd.path(), c.command, {"out:ran"}));
        // The verbose line shows which file was chosen, with its full path even when the command
        // was relative.
        EXPECT_THAT(run.stream, HasSubstr(" ----Pellam wedge2: actual command sent [\"" + c.found + "\" out:ran].\n"))
            << c.command << "\n" << run.stream;
        // The line breaks matter: the echoed command holds "out:ran", and only the target's own
        // output is a line with nothing but "ran".
        EXPECT_THAT(run.stream, HasSubstr("\nran\n")) << c.command;
    }
    // Without the dot rule "dotted" would be looked for as dotted.v1.exe.
    IdeResult notFound = RunIde(Line("\\e", 0, cwd.path(), "dotted", {}));
    // The directory holds dotted.v1 but neither "dotted" nor "dotted.exe". The message gives the
    // command as it was sent.
    EXPECT_THAT(notFound.stream, HasSubstr("command \"dotted\" not found."));
}

TEST_F(WedgeRun, CommandNotFoundWithTwoLineHint) {
    ScratchDirectory cwd;
    // The hint is given twice and only the second shows, so the later entry replaces the earlier.
    // In it the doubled backslash decodes to one, which leaves a backslash and an n in the hint;
    // these are printed as a line break. \d becomes a double quote.
    IdeResult run =
        RunIde(Line("NOT_FOUND_MESSAGE\\ifirst\\nNOT_FOUND_MESSAGE\\iline one\\\\nline \\dtwo\\d\\e", 0, cwd.path(),
                    "nosuchprogram", {"x"}));
    EXPECT_EQ(run.stream, "\n ----Pellam wedge2 error: command \"nosuchprogram\" not found.\n"
                          " ----   This command must be in the current working directory\n"
                          " ----   or on the current PATH to use this function.\n"
                          " ----   PATH is \"" + EnvironmentValue("PATH") + "\".\n"
                          " ----   \n"
                          " ----   line one\n"
                          " ----   line \"two\"\n");
}

TEST_F(WedgeRun, CommandThatIsNoProgram) {
    ScratchDirectory cwd;
    // The command "text" finds text.exe, so this is not the not-found case: the file is there but
    // cannot be started. The message still names the command as it was sent.
    ASSERT_TRUE(pellam::test::WriteWholeFile(cwd.file("text.exe"), "this is no program\r\n"));
    IdeResult run = RunIde(Line("\\e", 0, cwd.path(), "text", {}));
    EXPECT_EQ(run.stream, "\n ----Pellam wedge2 error: command \"text\" is not an executable.\n"
                          " ----   Check permissions on the file.\n");
}

TEST_F(WedgeRun, AbsoluteCommandThatDoesNotExist) {
    ScratchDirectory cwd;
    std::string command = cwd.file("nothing.exe");
    IdeResult run = RunIde(Line("NOT_FOUND_MESSAGE\\ihint\\e", 0, cwd.path(), command, {}));
    // For an absolute path nothing is searched, so the message leaves out the advice about the
    // current directory and the PATH, but the hint still follows.
    EXPECT_EQ(run.stream, "\n ----Pellam wedge2 error: command \"" + command + "\" does not exist.\n"
                          " ----   \n ----   hint\n");
    // Windows has a different error code for a missing directory than for a missing file; both
    // have to end in the same message.
    std::string inMissingDirectory = cwd.file("no-dir\\nothing.exe");
    EXPECT_EQ(RunIde(Line("\\e", 0, cwd.path(), inMissingDirectory, {})).stream,
              "\n ----Pellam wedge2 error: command \"" + inMissingDirectory + "\" does not exist.\n");
}

TEST_F(WedgeRun, ClassPathOptionUnlessTheCommandCarriesOne) {
    ScratchDirectory cwd;
    // The entry's value is empty: its presence alone asks for the option. The class path holds a
    // blank, so the test also shows that it arrives as one argument.
    const std::string block = "ADD_APPLETVIEWER_CLASSPATH\\i\\nCLASSPATH\\rC:\\\\my cp;.\\e";
    // -J-cp as the first argument is not looked at: the option is added.
    IdeResult first = RunIde(Line(block, 0, cwd.path(), TargetPath(), {"-J-cp", "args"}));
    // The count leaves out the program's name. The added pair goes in front of the arguments sent,
    // which is why -J-cp appears twice: first the added one, then the test's own.
    EXPECT_THAT(first.stream, HasSubstr("argc=4\narg[1]=<-J-cp>\narg[2]=<-JC:\\my cp;.>\narg[3]=<-J-cp>\n"
                                        "arg[4]=<args>\n"));
    // As the second argument it is: nothing is added.
    IdeResult second = RunIde(Line(block, 0, cwd.path(), TargetPath(), {"args", "-J-cp", "x"}));
    EXPECT_THAT(second.stream, HasSubstr("argc=3\narg[1]=<args>\narg[2]=<-J-cp>\narg[3]=<x>\n"));
    // Without the information entry nothing is added either.
    IdeResult none = RunIde(Line("CLASSPATH\\rC:\\\\cp\\e", 0, cwd.path(), TargetPath(), {"args"}));
    EXPECT_THAT(none.stream, HasSubstr("argc=1\narg[1]=<args>\n"));
}

// The arguments the IDE sends reach the target's C runtime as they were:
// wedge2 splits the rest of its line and composes the target's line again.
TEST_F(WedgeRun, ArgumentsReachTheTargetUnchanged) {
    ScratchDirectory cwd;
    // The first entry, "args", is the step that makes the target list what it got, and it is
    // listed too. The others are the hard cases of quoting: a backslash before the closing quote
    // of "C:\My Dir\", which has to be doubled or it would escape that quote, backslashes before a
    // quote inside, and empty arguments in the middle and at the end.
    const std::vector<std::string> arguments = {
        "args", "a b", "\xE4x", "say\"hi\"", "tab\there", "C:\\My Dir\\", "next", "", "a \"quoted\" word",
        "back\\\"slash", "two\\\\\" q", "\\\\server\\share", ""};
    IdeResult run = RunIde(Line("\\e", 0, cwd.path(), TargetPath(), arguments));
    std::string expected = "argc=" + std::to_string(arguments.size()) + "\n";
    // Numbered from 1, as index 0 is the program's name, which the target does not list.
    for (size_t i = 0; i < arguments.size(); ++i)
        expected += "arg[" + std::to_string(i + 1) + "]=<" + arguments[i] + ">\n";
    EXPECT_THAT(run.stream, HasSubstr(expected)) << run.stream;
    // Blanks and bytes outside ASCII are grouped in quotes, nothing else is.
    EXPECT_THAT(run.stream, HasSubstr("\" args \"a b\" \"\xE4x\" say\\\"hi\\\" \"tab\there\" \"C:\\My Dir\\\\\" next \"\" "));
}

TEST_F(WedgeRun, InputFromTheIdeReachesThePipeTarget) {
    ScratchDirectory cwd;
    IdeResult run = RunIde(Line("\\e", 0, cwd.path(), TargetPath(), {"read", "read"}), {"--input", "first\\r\\nsecond\\n"});
    // One input line ends in a carriage return and a newline, the other in a newline alone;
    // neither ending shows up in what the target read.
    EXPECT_EQ(run.stream, "\nread=<first>\nread=<second>\n\n");
}

// ---- the IDE going away ----

// A target that ignores the gentle steps of the stop sequence: the later
// ones must run. The IDE stays until every process of the run is watched,
// then goes as an ended IDE does (its pipe ends close).
struct StopCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* lastStep;        // before "hang"
    bool injectedExitRuns;       // the record shows the exit thread
};

const StopCase kStopCases[] = {
    // Close request, (no newline on the NT family's pipe), Ctrl+C and
    // Ctrl+Break are ignored; the injected exit ends it.
    {"InjectedExit", "out:ignoring", true},
    // Holding the loader's lock, no thread can start in it, the injected exit
    // included: only the termination ends it.
    {"Termination", "hold-loader-lock", false},
};

// GoogleTest finds this by the argument's type and names the case in its messages instead of
// dumping its bytes.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class WedgeStop : public WedgeRun, public ::testing::WithParamInterface<StopCase> {};

TEST_P(WedgeStop, EndsATargetThatIgnoresTheEarlierSteps) {
    const StopCase& c = GetParam();
    ScratchDirectory cwd;
    std::string record = cwd.file("record.txt");
    std::string pids = cwd.file("wedge.pid");
    // The verbose stream echoes the command sent, "out:waiting" included: the
    // target's own line is told by its line breaks.
    auto ide = StartIde(Line("\\e", VERBOSE | NEWLINE_ON_STOP, cwd.path(), TargetPath(),
                             {"record:" + record, "ctrl-c:ignore", "window:ignore-close", "out:waiting", "read",
                              c.lastStep, "hang"}),
                        {"--pid-file", pids});
    ASSERT_TRUE(ide);
    ASSERT_TRUE(ide->waitForOutput("\nwaiting\n", std::chrono::milliseconds(10000))) << ide->output();
    // The watches are opened while the target still stands in its "read" step, before the IDE
    // goes. Afterwards the ids might already be gone.
    ProcessWatch target(PidFromRecord(record), "the target");
    // The leading 0 turns an empty pid file into 0, which ProcessWatch reports as a failure;
    // std::stoul would throw on an empty string.
    ProcessWatch wedge(static_cast<DWORD>(std::stoul("0" + ReadWholeFile(pids))), "wedge");
    ProcessWatch wedge2(PidAfter(ide->output(), "pid for wedge2 is "), "wedge2");
    // Stops here if a handle is missing, because endsWithin would return false for it and look
    // like a process that still runs.
    ASSERT_TRUE(target.watching() && wedge.watching() && wedge2.watching());
    ide->kill();

    // The limits are counted one after the other, not from the kill. The target gets the longest,
    // since the gentle steps it ignores have to run out first; wedge2 comes last because it
    // carries out the stop sequence.
    EXPECT_TRUE(wedge.endsWithin(3000)) << "wedge stays after the IDE went";
    EXPECT_TRUE(target.endsWithin(15000)) << "target still runs";
    EXPECT_TRUE(wedge2.endsWithin(3000)) << "wedge2 still runs";
    std::string events = ReadWholeFile(record);
    // A target that ends normally writes a record line beginning with "exit". The line break in
    // front keeps the search to the start of a line.
    EXPECT_THAT(events, Not(HasSubstr("\nexit "))) << "the target ended by itself";
    if (c.injectedExitRuns) {
        // (Behind the loader's lock the window thread may not get to its
        // messages, so the close request is only looked for here.)
        EXPECT_THAT(events, HasSubstr("wm_close\n"));
        EXPECT_THAT(events, HasSubstr("ctrl-c\n"));
        // Positions in the record stand for order in time. A text that is missing gives the
        // largest position, but the HasSubstr checks have already failed the test in that case.
        EXPECT_LT(events.find("wm_close"), events.find("ctrl-c"));
        EXPECT_THAT(events, HasSubstr("injected exit\n"));
        EXPECT_LT(events.find("ctrl-c"), events.find("injected exit"));
    } else {
        EXPECT_THAT(events, Not(HasSubstr("injected exit")));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WedgeStop, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST_F(WedgeRun, TargetEndingWithStillActiveRunsUntilTheIdeGoes) {
    ScratchDirectory cwd;
    std::string record = cwd.file("record.txt");
    // 259 is STILL_ACTIVE, the value Windows also reports as the exit code of a process that has
    // not ended, so by the code alone this target seems to run on.
    auto ide = StartIde(Line("\\e", VERBOSE, cwd.path(), TargetPath(), {"record:" + record, "exit:259"}));
    ASSERT_TRUE(ide);
    // This line and the pid of wedge2 read below it are printed only with VERBOSE.
    ASSERT_TRUE(ide->waitForOutput("pid for process is", std::chrono::milliseconds(10000))) << ide->output();
    ProcessWatch wedge2(PidAfter(ide->output(), "pid for wedge2 is "), "wedge2");
    EXPECT_TRUE(WaitForFileContaining(record, "exit 259\n", std::chrono::milliseconds(3000)));
    // The record shows that the target is done; the pause gives wedge2 time to end wrongly before
    // the check.
    SleepMilliseconds(500);
    EXPECT_TRUE(wedge2.running()) << "wedge2 took 259 for an exit code";
    ide->kill();
    EXPECT_TRUE(wedge2.endsWithin(5000));
    // Even after the stop no exit line may appear, because 259 was not accepted as an exit code.
    EXPECT_THAT(ide->output(), Not(HasSubstr("exit code for process")));
}

TEST_F(WedgeRun, KeepOnTopRaisesTheTargetsWindow) {
    ScratchDirectory cwd;
    std::string record = cwd.file("record.txt");
    IdeResult raised = RunIde(Line("\\e", KEEP_ON_TOP, cwd.path(), TargetPath(),
                                   {"record:" + record, "window", "until-topmost:10000", "hang"}),
                              {"--leave-on", "-topmost"});
    // There is no empty line at the end, unlike in the run without the flag below: here the IDE
    // left before the target ended.
    EXPECT_EQ(raised.stream, "\nis-topmost\n");
    // The stop sequence's close request ends it.
    EXPECT_TRUE(WaitForFileContaining(record, "wm_close\nexit 0\n", std::chrono::milliseconds(5000)))
        << ReadWholeFile(record);
    // Without the flag the window stays where it was put.
    IdeResult plain = RunIde(Line("\\e", 0, cwd.path(), TargetPath(), {"window", "until-topmost:800"}));
    EXPECT_EQ(plain.stream, "\nnever-topmost\n\n");
}

// ---- the Windows 9x family ----

TEST_F(WedgeRun, Windows98RelaysThroughPipes) {
    // Held for the whole test: its destructor removes the registry keys that make Wine run the
    // copies as Windows 98.
    Win98Copies copies(*this, "w98a");
    ScratchDirectory cwd;
    EXPECT_THAT(RunIdeWith(copies.front, Line("\\e", 0, cwd.path(), TargetPath(), {"console"})).stream,
                HasSubstr("console=80x50 "));
    // Without NEWLINE_ON_STOP the target reads the IDE's input itself.
    EXPECT_EQ(RunIdeWith(copies.front, Line("\\e", 0, cwd.path(), TargetPath(), {"read"}), {"--input", "typed\\n"})
                  .stream,
              "\nread=<typed>\n\n");
    IdeResult run = RunIdeWith(copies.front, Line("\\e", VERBOSE, cwd.path(), TargetPath(),
                                                  {"out:through the relay", "err:direct", "bytes:100000", "exit:4"}));
    EXPECT_THAT(run.stream, HasSubstr("platform id is 1.\n"));
    // The line break sets the target's own output apart from the echoed command, where the same
    // words are followed by a quote. The pieces are looked for one by one, so the test does not
    // depend on the order in which relayed and direct output arrive.
    EXPECT_THAT(run.stream, HasSubstr("through the relay\n"));
    EXPECT_THAT(run.stream, HasSubstr("direct\n"));
    // More than one block of 65536 bytes, and found only if it arrives in one piece, with nothing
    // lost, repeated or mixed in.
    EXPECT_THAT(run.stream, HasSubstr(TargetBytes(100000)));
    EXPECT_THAT(run.stream, ::testing::EndsWith("\n ----Pellam wedge2: exit code for process is 4.\n"));
}

TEST_F(WedgeRun, Windows98RelayGivesUpOnAPipeAChildKeepsOpen) {
    Win98Copies copies(*this, "w98c");
    ScratchDirectory cwd;
    // The child inherits the output pipe and holds it open for four seconds, longer than the three
    // that wedge2 waits after its parent has ended.
    IdeResult run = RunIdeWith(copies.front, Line("\\e", 0, cwd.path(), TargetPath(),
                                                  {"out:parent", "child:" + TargetPath() + " sleep:4000", "exit:1"}));
    // The exit code is the target's own and is still reported, after the warning about the pipe.
    EXPECT_EQ(run.stream, "\nparent\n"
                          " ----Pellam wedge2: ouput pipe of executable not closed after three seconds.\n"
                          " ----   The end of the output may be cut off.\n"
                          "\n ----Pellam wedge2: exit code for process is 1.\n");
}

TEST_F(WedgeRun, Windows98NewlineOnStopGoesThroughTheInputPipe) {
    Win98Copies copies(*this, "w98b");
    ScratchDirectory cwd;
    std::string record = cwd.file("record.txt");
    // The result is not used, since the record tells what happened. The IDE leaves on "waiting",
    // when the target's next step is to read; the newline sent on stop gives it an empty line, and
    // it ends by itself with code 0.
    RunIdeWith(copies.front, Line("\\e", NEWLINE_ON_STOP, cwd.path(), TargetPath(),
                                  {"record:" + record, "out:waiting", "read"}),
               {"--leave-on", "waiting"});
    // The newline came before any Ctrl event.
    EXPECT_TRUE(WaitForFileContaining(record, "read \nexit 0\n", std::chrono::milliseconds(5000)))
        << ReadWholeFile(record);
}

}  // namespace
}  // namespace pellam::wedge::test
