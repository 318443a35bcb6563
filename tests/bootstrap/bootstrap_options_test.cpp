// setup.exe's own options under Wine: the usage text, refusals that start
// nothing, and the unattended keys they put into "cvmain.ini" (paths made
// full against setup.exe's working directory, the default log).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "tests/bootstrap/bootstrap_fixture.h"

namespace pellam::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST_F(Bootstrap, UsageTextNamesTheOptionsAndTheExitStatusesAndStartsNothing) {
    for (const std::string& arguments : {std::string("/?"), std::string("--help"), std::string("/HELP"),
                                         "--unattended r=0 report=" + report + " /?"}) {
        SCOPED_TRACE(arguments);
        SetupRun setup = run(arguments);
        EXPECT_EQ(setup.status, 0);
        const std::string text = setup.errors();
        EXPECT_THAT(text, ::testing::StartsWith("Usage: setup [options]"));
        // The parts are searched for one by one, so a failure names the missing one. The five
        // status texts begin and end with \r\n, which pins each to a complete line of the usage
        // text.
        for (const char* part : {"/unattended", "/answers=<path>", "/log=<path>", "\"setup.log\" in the "
                                 "temporary directory", "\r\n  0  installed\r\n",
                                 "\r\n  1  failed; everything was undone, or nothing was changed\r\n",
                                 "\r\n  2  installed; Windows (or the computer) must be restarted\r\n",
                                 "\r\n  3  failed after the uninstaller was installed; the uninstaller undid it\r\n",
                                 "\r\n  4  failed, and not everything could be undone\r\n"}) {
            EXPECT_THAT(text, HasSubstr(part));
        }
        EXPECT_FALSE(fs::exists(report)) << "the installer was started";
        EXPECT_TRUE(Empty(temp));
    }
}

TEST_F(Bootstrap, WithoutStandardErrorTheUsageTextIsAMessageBox) {
    SilentRun setup = runSilently("/?", true);
    EXPECT_EQ(setup.status, 0);
    EXPECT_THAT(setup.shownWindows, ::testing::Contains("Setup"));
    EXPECT_THAT(setup.boxText, HasSubstr("/answers=<path>"));
}

// The message is looked for as a part of standard error, so a row may stop early, as
// HelpLikeWordHidesNoRefusal does.
struct Refusal {
    const char* name;
    const char* arguments;  // "%s" stands for the scratch directory
    const char* message;
};

// googletest finds this by the argument's type and prints a failing row with it; without it the
// failure would show the raw bytes of the struct.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.arguments; }

// A value that is refused is quoted as it was typed (--LOG=, /Unattended=), while a repeated
// option is named in its plain form: --UNATTENDED after /unattended is reported as /unattended.
// Relative paths are reported in full, so "missing.ini" becomes %s\missing.ini and "." becomes %s
// itself.
const Refusal kRefusals[] = {
    {"UnattendedWithValue", "/unattended=yes", "The option /unattended=yes takes no value; give /unattended."},
    {"UnattendedGivenTwice", "/unattended /dir x --UNATTENDED", "The option /unattended is given twice."},
    {"HelpLikeWordHidesNoRefusal", "/helpfile=x /Unattended=", "The option /Unattended= takes no value"},
    {"AnswersWithoutValue", "/unattended /answers", "The option /answers needs a path: /answers=<path>."},
    {"LogWithEmptyValue", "/unattended --LOG=", "The option --LOG= needs a path: /log=<path>."},
    {"LogGivenTwice", "/unattended /log=a.log /log=b.log", "The option /log is given twice."},
    {"AnswersAttended", "/answers=a.ini",
     "The option /answers is for an unattended installation; give /unattended as well."},
    {"LogAttended", "--log=a.log", "The option /log is for an unattended installation; give /unattended as well."},
    {"MissingAnswersFile", "/unattended /answers=missing.ini",
     "The answers file %s\\missing.ini does not exist."},
    {"AnswersFileIsADirectory", "/unattended /answers=.", "The answers file %s is a directory, not an answers file."},
    {"LogIsADirectory", "/unattended /log=.", "The log %s is a directory, not a file to append to."},
};

using BootstrapRefusal = BootstrapCases<Refusal>;

// Replaces the first "%s" alone, which is enough because no message here has two; a text without
// one comes back unchanged.
std::string WithScratch(const char* text, const std::string& directory) {
    std::string result = text;
    const std::size_t at = result.find("%s");
    if (at != std::string::npos) result.replace(at, 2, directory);
    return result;
}

TEST_P(BootstrapRefusal, IsReportedAndStartsNothing) {
    const Refusal& refusal = GetParam();
    SetupRun setup = run(std::string(refusal.arguments) + " r=0 report=" + report, scratch.path());
    EXPECT_EQ(setup.status, 1);
    EXPECT_THAT(setup.errors(), HasSubstr("Setup: " + WithScratch(refusal.message, scratch.path())));
    EXPECT_THAT(setup.errors(), HasSubstr(" Nothing was installed.\r\n"));
    EXPECT_FALSE(fs::exists(report)) << "the installer was started";
    // An empty temp cannot be counted on here: messages of an unattended run without /log go into
    // the default log, which lies in temp.
    EXPECT_TRUE(temporaryDirectoryGone());
}

INSTANTIATE_TEST_SUITE_P(Options, BootstrapRefusal, ::testing::ValuesIn(kRefusals), CaseName());

TEST_F(Bootstrap, ARefusalOfAnUnattendedRunGoesIntoItsLogAsWell) {
    const std::string log = scratch.file("setup.log");
    // The earlier text is there so that a log opened for overwriting would be noticed.
    ASSERT_TRUE(WriteWholeFile(log, "an earlier run\r\n"));
    SetupRun setup = run("/unattended /log=" + log + " /answers");
    EXPECT_EQ(setup.status, 1);
    // The same sentence goes to both places and only the prefix differs: "Setup: " on standard
    // error, "error: setup: " in the log.
    const std::string line = "The option /answers needs a path: /answers=<path>. Nothing was installed.\r\n";
    EXPECT_EQ(setup.errors(), "Setup: " + line);
    EXPECT_EQ(ReadWholeFile(log), "an earlier run\r\nerror: setup: " + line) << "appended to";
}

struct KeysCase {
    const char* name;
    const char* options;  // "%s" stands for the scratch directory
    const char* unattended;
    const char* answers;  // relative to the scratch directory; "" absent
    // Three cases: nullptr means that the key must be missing, "" that it names setup.log in temp,
    // and other text a path below the scratch directory.
    const char* log;      // relative to the scratch directory; "" the default
};

void PrintTo(const KeysCase& keys, std::ostream* out) { *out << keys.options; }

// setup.exe runs in the scratch directory's "work".
const KeysCase kKeys[] = {
    {"Attended", "", "<absent>", "", nullptr},
    {"DefaultLog", "/unattended", "1", "", ""},
    {"RelativePaths", "--UNATTENDED /Answers=..\\answers.ini --log=logs\\run.log", "1", "answers.ini",
     "work\\logs\\run.log"},
    {"FullPathsWithBlanks", "/unattended \"/answers=%s\\my answers.ini\" /log=\"%s\\my log.txt\"", "1",
     "my answers.ini", "my log.txt"},
    // Words that only look like setup.exe's options are the installation's.
    {"InstallationWordsAttended", "/dir \"C:\\my dir\" --Dir=C:\\x /bogus /logfile=x.log /unattendedly --answer=a",
     "<absent>", "", nullptr},
    {"InstallationWordsUnattended", "/Dir \"C:\\my dir\" /unattended /log: /helpme --LOGS=x", "1", "", ""},
};

using BootstrapKeys = BootstrapCases<KeysCase>;

TEST_P(BootstrapKeys, ReachCvmainInTheControlFile) {
    const KeysCase& keys = GetParam();
    // Both answers files must exist, because setup.exe refuses a missing one before it writes the
    // control file.
    ASSERT_TRUE(WriteWholeFile(scratch.file("answers.ini"), "[values]\r\n"));
    ASSERT_TRUE(WriteWholeFile(scratch.file("my answers.ini"), "[values]\r\n"));
    fs::create_directories(scratch.file("work"));
    std::string options = keys.options;
    // Replaces every "%s", since FullPathsWithBlanks has two. Each search starts again at the
    // front, so the loop ends only because the scratch path holds no "%s" itself.
    for (std::size_t at; (at = options.find("%s")) != std::string::npos;) options.replace(at, 2, scratch.path());
    // The blank is added only after options, because cmdl is compared character for character: the
    // Attended row must arrive as "r=0 report=..." with nothing before it.
    const std::string arguments = options + (options.empty() ? "" : " ") + "r=0 report=" + report;
    SetupRun setup = run(arguments, scratch.file("work"));
    ASSERT_EQ(setup.status, 0) << setup.errors();
    auto found = ReadReport(report);
    EXPECT_EQ(found["cmdl"], arguments) << "the whole command line, setup's own options too";
    EXPECT_EQ(found["unattended"], keys.unattended);
    // For RelativePaths, "..\answers.ini" seen from work has to arrive as answers.ini directly in
    // the scratch directory, with the ".." worked out and not merely joined on.
    EXPECT_EQ(found["answers"], *keys.answers ? scratch.file(keys.answers) : "<absent>");
    if (keys.log == nullptr) {
        EXPECT_EQ(found["log"], "<absent>");
    } else {
        EXPECT_EQ(found["log"], *keys.log ? scratch.file(keys.log) : temp + "\\setup.log");
    }
    EXPECT_TRUE(temporaryDirectoryGone());
}

INSTANTIATE_TEST_SUITE_P(Options, BootstrapKeys, ::testing::ValuesIn(kKeys), CaseName());

}  // namespace
}  // namespace pellam::test
