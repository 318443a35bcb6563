// wedgec end to end under Wine: the IDE stand-in starts wedge with the
// Cygwin mode, a stand-in cygwin1.dll on PATH sends it to wedgec, and the
// target is a native POSIX program found through PATH.

#include "tests/wedgec/wedgec_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace pellam::wedgec::test {
namespace {

using namespace pellam::wedge;
using pellam::wedge::test::Line;
using pellam::wedge::test::RegexEscape;
using pellam::wedge::test::RunIde;
using pellam::wedge::test::RunIdeWith;
using pellam::test::ScratchDirectory;
using ::testing::HasSubstr;
using ::testing::Not;

const char kPid[] = "[0-9]+";

// ---- the exact stream of a run ----

struct StreamCase {
    const char* name;
    std::int32_t flags;
    std::string entries;             // block entries after the PATH one
    std::vector<std::string> args;   // ptytarget's arguments
    std::string input;               // the IDE's input (wedgeide escapes)
    std::string pattern;             // the whole stream; TARGET is ptytarget's Unix path, CWD the directory
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

const StreamCase kStreamCases[] = {
    {"ExitZeroEndsWithAnEmptyLine", MODE_CYGWIN, "", {"exit", "0", "done"}, "", "\ndone\n"},
    {"ExitThreeGivesTheExitLine", MODE_CYGWIN, "", {"exit", "3", "bye"}, "",
     "\nbye\n ----Pellam cygwin wedge2: exit code for process is 3.\n"},
    {"SignalNine", MODE_CYGWIN, "", {"signal", "9"}, "", "\n\n ----Pellam cygwin wedge2: process died on signal 9.\n"},
    // Line feeds stay line feeds, and the terminal is 80 columns by 10 rows.
    {"TheTerminal", MODE_CYGWIN, "", {"terminal"}, "",
     "\ntty=111 rows=10 cols=80 opost=0 icanon=0 echo=0 isig=0 cs8=1 cread=1 speed=9600 ctty=0\n\n"},
    // wedge's environment, from the IDE's block, is the target's.
    {"EnvironmentReachesTheTarget", MODE_CYGWIN, "WT_SET\\rone two\\nWT_EMPTY\\r\\n", {"env", "WT_SET", "WT_EMPTY"}, "",
     "\nWT_SET=one two\nWT_EMPTY=\n\n"},
    {"InputReachesTheTarget", MODE_CYGWIN, "", {"echo", "2"}, "one\\ntwo\\n", "\ngot one\ngot two\n\n"},
    // Found through PATH only: the command sent is the Unix path of the
    // Windows path found.
    {"Verbose", MODE_CYGWIN | VERBOSE, "", {"lines"}, "",
     std::string("\n ----Pellam wedge: pid for wedge is ") + kPid +
         ".\n"
         " ----Pellam cygwin wedge2: pid for wedge2 is " + kPid +
         ".\n"
         " ----Pellam cygwin wedge2: working directory is \\[CWD\\] platform id is 2.\n"
         " ----Pellam cygwin wedge2: actual command sent \\[TARGET \"lines\"\\].\n"
         " ----Pellam cygwin wedge2: pid for process is " + kPid +
         ".\n\n"
         "one\ntwo\n"
         "\n ----Pellam cygwin wedge2: exit code for process is 0.\n"},
    // The class path pair comes first; the target, seeing "-J-cp" as its
    // action, ends with its usage status.
    {"VerboseWithTheClassPath", MODE_CYGWIN | VERBOSE | SHOW_CLASSPATH,
     "CLASSPATH\\rC:\\\\cp\\nADD_APPLETVIEWER_CLASSPATH\\i\\n", {"a b"}, "",
     std::string("\n ----Pellam wedge: pid for wedge is ") + kPid +
         ".\n"
         " ----Pellam cygwin wedge2: pid for wedge2 is " + kPid +
         ".\n"
         " ----PELLAM cygwin wedge2: CLASSPATH is \"C:\\\\cp\".\n"
         " ----Pellam cygwin wedge2: working directory is \\[CWD\\] platform id is 2.\n"
         " ----Pellam cygwin wedge2: actual command sent \\[TARGET -J-cp \"-JC:\\\\cp\" \"a b\"\\].\n"
         " ----Pellam cygwin wedge2: pid for process is " + kPid +
         ".\n\n"
         "pty_target: unknown action \\(see the source for the list\\)\n"
         "\n ----Pellam cygwin wedge2: exit code for process is 64.\n"},
};

class WedgecStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(WedgecStream, IsExactly) {
    const StreamCase& c = GetParam();
    ScratchDirectory cwd;
    std::string pattern = c.pattern;
    pattern = std::regex_replace(pattern, std::regex("TARGET"), RegexEscape(UnixPath(TargetsDirectory() + "\\ptytarget.exe")));
    pattern = std::regex_replace(pattern, std::regex("CWD"), RegexEscape(cwd.path()));
    std::vector<std::string> ideOptions;
    if (!c.input.empty()) ideOptions = {"--input", c.input};
    IdeResult run = RunIde(Line(TargetBlock(c.entries), c.flags, cwd.path(), "ptytarget", c.args), ideOptions);
    EXPECT_TRUE(std::regex_match(run.stream, std::regex(pattern))) << run.stream;
    EXPECT_EQ(run.wedgeStdout, "");
}

INSTANTIATE_TEST_SUITE_P(Wedgec, WedgecStream, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- real programs on the terminal ----

TEST(Wedgec, SttySeesEightyColumnsAndTenRows) {
    ScratchDirectory cwd;
    CopyHostProgram("/bin/stty", cwd.path(), "stty");
    IdeResult run = RunIde(Line(CygwinBlock({}), MODE_CYGWIN, cwd.path(), "stty", {"size"}));
    EXPECT_EQ(run.stream, "\n10 80\n\n");
}

// A shell that asks whether its input is a terminal, then reads a line.
TEST(Wedgec, InteractiveTargetReadsALineOnATerminal) {
    ScratchDirectory cwd;
    CopyHostProgram("/bin/sh", cwd.path(), "sh");
    IdeResult run = RunIde(Line(CygwinBlock({}), MODE_CYGWIN, cwd.path(), "sh",
                                {"-c", "test -t 0 && test -t 1 && echo terminal; read line; echo \"read <$line>\""}),
                           {"--input", "typed words\\n"});
    EXPECT_EQ(run.stream, "\nterminal\nread <typed words>\n\n");
}

// The line arrives while the target still runs: the IDE stand-in leaves on
// it, and the target, waiting for input, is then stopped.
TEST(Wedgec, OutputReachesTheIdeWhileTheTargetRuns) {
    ScratchDirectory cwd;
    CopyHostProgram("/bin/sh", cwd.path(), "sh");
    IdeResult run = RunIde(Line(CygwinBlock({}), MODE_CYGWIN, cwd.path(), "sh",
                                {"-c", "echo ready; read line; echo late"}),
                           {"--leave-on", "ready\\n", "--wait", "20000"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stream, "\nready\n");
}

// ---- commands that do not start ----

struct FailureCase {
    const char* name;
    std::string entries;
    std::string command;  // DOS16, TEXT and JUNK: files made in the directory (see the test)
    std::string expected; // PATH is replaced by the Unix form of the run's PATH
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailureCases[] = {
    {"NotFoundEndsAfterThePathValue", "", "nosuch",
     "\n ----Pellam cygwin wedge2 error: command \"nosuch\" not found.\n"
     " ----   This command must be in the current working directory\n"
     " ----   or on the current PATH to use this function.\n"
     " ----   PATH is \"PATH\""},
    {"NotFoundWithTheHint", "NOT_FOUND_MESSAGE\\iInstall it\\\\nwith care\\n", "nosuch",
     "\n ----Pellam cygwin wedge2 error: command \"nosuch\" not found.\n"
     " ----   This command must be in the current working directory\n"
     " ----   or on the current PATH to use this function.\n"
     " ----   PATH is \"PATH\" ----   \n ----   Install it\n ----   with care\n"},
    {"DrivePathNotFoundHasNoPathLine", "", "Z:\\no\\such\\program",
     "\n ----Pellam cygwin wedge2 error: command \"Z:\\no\\such\\program\" not found.\n"},
    // A file without the execute permission (Wine gives it to .exe files
    // only), and one with it that holds no program: the spawn's errors in
    // their Windows words.
    {"FileWithoutExecutePermissionIsDenied", "", "TEXT",
     "\n ----Pellam cygwin wedge2 error: access to command \"notes.txt\" denied.\n"
     " ----   Check permissions on the file.\n"},
    {"ExecutableFileWithoutAProgramIsNoExecutable", "", "JUNK",
     "\n ----Pellam cygwin wedge2 error: command \"junk\" is not an executable.\n ----   Check permissions on the file.\n"},
    {"SixteenBitIsRefused", "", "DOS16",
     "\n ----Pellam cygwin wedge2 error: command \"DOS16\" appears to be 16 bit.\n"
     " ----   Don't use the %CY environment flag for 16 bit executables.\n"},
};

class WedgecStartFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WedgecStartFailure, IsReported) {
    const FailureCase& c = GetParam();
    ScratchDirectory cwd;
    std::string command = c.command, expected = c.expected;
    if (command == "DOS16") {
        // A 16-bit Windows program: the "MZ" stub points at an "NE" header.
        std::string program(512, '\0');
        program[0] = 'M';
        program[1] = 'Z';
        program[8] = 4;      // header paragraphs
        const size_t ne = 0x40;
        program[0x3C] = static_cast<char>(ne);  // the new header's offset
        program[ne] = 'N';
        program[ne + 1] = 'E';
        program[ne + 0x36] = 2;  // target system: Windows
        program[ne + 0x3F] = 3;  // expected Windows version 3.0
        ASSERT_TRUE(pellam::test::WriteWholeFile(cwd.file("dos16.exe"), program));
        command = "dos16";
        expected = std::regex_replace(expected, std::regex("DOS16"), "dos16");
    }
    if (command == "TEXT") {
        ASSERT_TRUE(pellam::test::WriteWholeFile(cwd.file("notes.txt"), "hello\n"));
        command = "notes.txt";
    }
    if (command == "JUNK") {
        // A copy of a program keeps its execute permission; then its bytes go.
        CopyHostProgram("/bin/sh", cwd.path(), "junk");
        ASSERT_TRUE(pellam::test::WriteWholeFile(cwd.file("junk.exe"), "hello\n"));
        command = "junk";
    }
    std::string path = TargetsDirectory() + ";" + StandinDirectory() + ";" + wedge::test::EnvironmentValue("PATH");
    std::string posixPath;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string entry = UnixPath(path.substr(start, end - start));
        if (!entry.empty()) posixPath += (posixPath.empty() ? "" : ":") + entry;
        start = end + 1;
    }
    expected = std::regex_replace(expected, std::regex("\"PATH\""), "\"" + posixPath + "\"");
    IdeResult run = RunIde(Line(TargetBlock(c.entries), MODE_CYGWIN, cwd.path(), command, {"arg"}));
    EXPECT_EQ(run.stream, expected);
}

INSTANTIATE_TEST_SUITE_P(Wedgec, WedgecStartFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the start-up checks ----

TEST(Wedgec, StartUpChecks) {
    ScratchDirectory cwd;
    struct {
        std::string line;  // wedgec's command line after its name; %PID% is the stand-in IDE
        std::string expected;
    } cases[] = {
        {"1 16 0 \"\" C:\\", " ----Pellam cygwin wedge2 internal error: too few arguments to wedge2.\n"},
        {"x 16 0 \"\" C:\\ cmd", " ----Pellam cygwin wedge2 internal error: bad pid argument to wedge2.\n"},
        {"%PID% many 0 \"\" C:\\ cmd", " ----Pellam cygwin wedge2 internal error: bad flags argument to wedge2.\n"},
        {"%PID% 16 x \"\" C:\\ cmd",
         " ----Pellam cygwin wedge2: bad wedge_to_wedge_flags argument to cygwin wedge2.\n"},
    };
    std::string wedgec = TargetsDirectory() + "\\..\\bin\\wedgec.exe";
    for (const auto& c : cases) {
        IdeResult run = RunIdeWith(wedgec, c.line);
        EXPECT_EQ(run.stream, c.expected) << c.line;
    }
    // With the system's error, whose text is the system's.
    struct {
        std::string line;
        std::string begins;
    } reported[] = {
        {"%PID% 16 0 \"\" C:\\no\\such\\dir cmd",
         "\n ----Pellam cygwin wedge2 error: unable to change working directory to \"C:\\no\\such\\dir\".\n ----   error no "},
        {"0 16 0 \"\" C:\\ cmd", "\n ----Pellam cygwin wedge2 error: could not open parent process handle.\n ----   error no "},
    };
    for (const auto& c : reported) {
        IdeResult run = RunIdeWith(wedgec, c.line);
        EXPECT_THAT(run.stream, ::testing::StartsWith(c.begins)) << c.line;
    }
}

}  // namespace
}  // namespace pellam::wedgec::test
