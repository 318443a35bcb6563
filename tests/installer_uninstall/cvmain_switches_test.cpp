// cvmain's switches: what each accepted command line asks for, and a table
// of command lines that are refused with the reason (nothing is done then).

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/installer/uninstall/cvmain_switches.h"

namespace pellam::installer {
namespace {

// One command line and the switches expected from it. An empty `answers` or `log` means that no
// such path was given.
struct Accepted {
    const char* name;
    const char* line;
    bool unattended, rollback;
    const char* answers;
    const char* log;
};
void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name; }

class CvmainSwitchesAccepted : public testing::TestWithParam<Accepted> {};

// The parse has to succeed before the fields are compared, hence the assertion that ends the test:
// the lines after it dereference the result.
TEST_P(CvmainSwitchesAccepted, GivesWhatWasAskedFor) {
    std::string error;
    CvmainSwitches seen;
    const auto switches = ParseCvmainSwitches(GetParam().line, error, seen);
    ASSERT_TRUE(switches) << error;
    // `given` tells an empty command line from one with switches. It is expected false for "" and
    // true for "/unattended".
    EXPECT_EQ(switches->given, GetParam().line[0] != '\0');
    EXPECT_EQ(switches->unattended, GetParam().unattended);
    EXPECT_EQ(switches->rollback, GetParam().rollback);
    EXPECT_EQ(switches->answersPath, GetParam().answers);
    EXPECT_EQ(switches->logPath, GetParam().log);
}

// The quoted case traces the path rules: `/Answers="C:\My Answers\a.ini"` yields the path with its
// space but without its quotes, and the case of the path is kept although that of the switch is
// ignored. The two rollback cases show that /rollback does not set `unattended` by itself, while
// both may be given together.
INSTANTIATE_TEST_SUITE_P(
    Lines, CvmainSwitchesAccepted,
    testing::Values(
        Accepted{"NoneAsAPersonStartsIt", "", false, false, "", ""},
        Accepted{"UnattendedAlone", "/unattended", true, false, "", ""},
        Accepted{"AnyCaseEitherPrefixQuotedPaths",
                 "--UNATTENDED /Answers=\"C:\\My Answers\\a.ini\" --log=C:\\TEMP\\u.log", true, false,
                 "C:\\My Answers\\a.ini", "C:\\TEMP\\u.log"},
        Accepted{"RollbackWithItsLog", "/rollback /log=\"C:\\Temp Dir\\r.log\"", false, true, "", "C:\\Temp Dir\\r.log"},
        Accepted{"RollbackUnattended", "/Rollback /unattended", true, true, "", ""}),
    [](const testing::TestParamInfo<Accepted>& info) { return std::string(info.param.name); });

// One command line that must be refused, with the full message. `windowless` is what the caller
// goes by to choose between the log and a box.
struct Refused {
    const char* name;
    const char* line;
    bool windowless;  // the error goes to the log
    const char* error;
};
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class CvmainSwitchesRefused : public testing::TestWithParam<Refused> {};

// A refusal returns no switches, so what was understood up to then has to come back through
// `seen`. Without it the caller could not know that an unattended run must not show its error in a
// window.
TEST_P(CvmainSwitchesRefused, SaysWhyAndWhereToSayIt) {
    std::string error;
    CvmainSwitches seen;
    EXPECT_FALSE(ParseCvmainSwitches(GetParam().line, error, seen));
    EXPECT_EQ(error, GetParam().error);
    // Checked after the refusal on purpose: `/unattended /quiet` fails because of /quiet, but
    // still has to count as windowless, whereas `/silent` alone does not.
    EXPECT_EQ(seen.windowless(), GetParam().windowless);
}

// The order of the switches does not decide where the error goes: /unattended comes second in
// AnswersForARollback and still counts. Messages quote the switch as typed, so a repeat in other
// case is named by its second spelling, as with "/LOG=b". Several problems are joined by "; " and
// share one closing sentence, which EveryProblemNamed shows with /x and /y.
INSTANTIATE_TEST_SUITE_P(
    Lines, CvmainSwitchesRefused,
    testing::Values(
        Refused{"Unknown", "/silent", false,
                "unknown switch \"/silent\" (known: /unattended, /answers=<path>, /log=<path>, /rollback). Nothing was "
                "done."},
        Refused{"UnknownBesideUnattendedGoesToTheLog", "/unattended /quiet", true,
                "unknown switch \"/quiet\" (known: /unattended, /answers=<path>, /log=<path>, /rollback). Nothing was "
                "done."},
        Refused{"NotASwitch", "/unattended C:\\x.log", true,
                "\"C:\\x.log\" is not a switch (known: /unattended, /answers=<path>, /log=<path>, /rollback). Nothing "
                "was done."},
        Refused{"ABarePrefix", "--", false,
                "\"--\" is not a switch (known: /unattended, /answers=<path>, /log=<path>, /rollback). Nothing was "
                "done."},
        Refused{"AFlagWithAValue", "/unattended=yes", true, "the switch \"/unattended=yes\" takes no value. Nothing was done."},
        Refused{"TwiceAFlag", "/unattended --Unattended", true,
                "the switch \"--Unattended\" is given twice. Nothing was done."},
        Refused{"APathMissing", "/unattended /log=", true,
                "the switch \"/log=\" needs a path after \"=\". Nothing was done."},
        Refused{"APathWithoutEquals", "/unattended /answers", true,
                "the switch \"/answers\" needs a path after \"=\". Nothing was done."},
        Refused{"TwiceAPath", "/unattended /log=a /LOG=b", true, "the switch \"/LOG=b\" is given twice. Nothing was done."},
        Refused{"ALogWithoutUnattended", "/log=C:\\u.log", false,
                "/log= goes only with /unattended or /rollback. Nothing was done."},
        Refused{"AnswersWithoutUnattended", "/answers=a.ini", false,
                "/answers= goes only with /unattended or /rollback. Nothing was done."},
        Refused{"AnswersForARollback", "/rollback /unattended /answers=a.ini", true,
                "a rollback asks no questions: /answers= does not go with /rollback. Nothing was done."},
        Refused{"EveryProblemNamed", "/x /y", false,
                "unknown switch \"/x\" (known: /unattended, /answers=<path>, /log=<path>, /rollback); unknown switch "
                "\"/y\" (known: /unattended, /answers=<path>, /log=<path>, /rollback). Nothing was done."}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellam::installer
