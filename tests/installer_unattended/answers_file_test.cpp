/*
 * Checks how the text of an answers file turns into answers and error messages. Each test hands a
 * small text to AnswersFile::Parse, then compares the collected errors and asks the returned
 * object for its answers. The refusals run through one parameterized test, which sets a faulty
 * piece of text between two good entries to show that a refused line costs nothing but itself. An
 * answer that was not given has to come back as nullopt, which differs from an empty value or a
 * "no".
 */
#include "core/installer/unattended/answers_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pellam::installer {
namespace {

// Mixes upper and lower case, spaces around "=", a run of spaces inside a name, an empty value and
// a blank line, so that one clean parse covers the tolerated spellings together.
const char kExample[] =
    "; answers for the classroom machines\r\n"
    "[values]\r\n"
    "InstallDir = C:\\Tools\\Pellam\r\n"
    "installdir=lower case is another variable\r\n"
    "Empty=\r\n"
    "\r\n"
    "[Questions]\r\n"
    "Event   7 = YES\r\n"
    "WantIcons=no\r\n"
    "Examples=1\r\n"
    "[dialogs]\r\n"
    "Options=-2\r\n"
    "[files]\r\n"
    "conflict=Replace\r\n"
    "in use=defer\r\n";

TEST(AnswersFile, ReadsEverySectionWithItsOwnRulesForNames) {
    std::vector<std::string> errors;
    const AnswersFile answers = AnswersFile::Parse(kExample, errors);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(answers.value("InstallDir"), "C:\\Tools\\Pellam");
    EXPECT_EQ(answers.value("installdir"), "lower case is another variable") << "variable names are case-sensitive";
    EXPECT_EQ(answers.value("Empty"), "") << "an empty value is an answer";
    EXPECT_EQ(answers.value("Missing"), std::nullopt);

    // Both entries fit this question: `Event   7 = YES` and `WantIcons=no`. True shows that the
    // event entry wins, and also that the run of spaces in its name does not matter.
    EXPECT_EQ(answers.yesNo(7, "WantIcons"), true) << "the event index comes before the variable";
    EXPECT_EQ(answers.yesNo(8, "WantIcons"), false);
    EXPECT_EQ(answers.yesNo(8, "Examples"), true);
    EXPECT_EQ(answers.yesNo(8, ""), std::nullopt);
    // Event 70 must not match the entry for event 7, and "wanticons" must not match WantIcons, so
    // neither way leads to an answer.
    EXPECT_EQ(answers.yesNo(70, "wanticons"), std::nullopt);

    EXPECT_EQ(answers.dialogResult("OPTIONS"), -2) << "dialogs are found as the script finds them";
    EXPECT_EQ(answers.dialogResult("Other"), std::nullopt);
    EXPECT_EQ(answers.versionConflict(), VersionConflictChoice::Replace);
    EXPECT_EQ(answers.fileInUse(), FileInUseAction::Defer);
}

TEST(AnswersFile, AnEmptyFileAnswersNothing) {
    std::vector<std::string> errors;
    const AnswersFile answers = AnswersFile::Parse("", errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(answers.yesNo(0, "x"), std::nullopt);
    EXPECT_EQ(answers.versionConflict(), std::nullopt);
    EXPECT_EQ(answers.fileInUse(), std::nullopt);
}

struct BadInput {
    const char* name;
    const char* text;
    const char* error;  // the one message expected
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class AnswersFileBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(AnswersFileBadInput, NamesTheLineAndKeepsTheRest) {
    std::vector<std::string> errors;
    // A good line before and after the bad one: both still count.
    const std::string text = std::string("[values]\nBefore=1\n") + GetParam().text + "\n[values]\nAfter=2\n";
    const AnswersFile answers = AnswersFile::Parse(text, errors);
    // An assertion that ends the test, because the next line reads errors[0]. The message guards
    // the empty case itself, as a count of zero fails here too.
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(errors[0], GetParam().error);
    // For TwiceAValue this also proves that the first value stays: `Before=again` is refused and
    // "1" is still the answer.
    EXPECT_EQ(answers.value("Before"), "1");
    EXPECT_EQ(answers.value("After"), "2");
}


// Messages repeat a name as the refused line spells it, even where it was matched more loosely:
// `EVENT 03` collides with `event 3`, yet is reported as EVENT 03. The duplicate cases expect the
// number of the second line, not of the first.
INSTANTIATE_TEST_SUITE_P(
    Lines, AnswersFileBadInput,
    testing::Values(
        BadInput{"UnknownSection", "[answers]\nX=1", "line 3: unknown section [answers] (known: values, questions, dialogs, files, uninstall)"},
        BadInput{"NotAnEntry", "just words", "line 3: not an entry: \"just words\""},
        BadInput{"NoName", "=value", "line 3: an entry without a name"},
        BadInput{"TwiceAValue", "Before=again", "line 3: Before is given twice"},
        BadInput{"NotYesOrNo", "[questions]\nWantIcons=maybe", "line 4: the answer to WantIcons is \"maybe\", not yes or no"},
        BadInput{"TheSameEventTwice", "[questions]\nevent 3=yes\nEVENT 03=no", "line 5: EVENT 03 is answered twice"},
        BadInput{"DialogNotANumber", "[dialogs]\nOptions=next", "line 4: the end value of dialog Options is \"next\", not a number"},
        BadInput{"DialogTwiceInOtherCase", "[dialogs]\nOptions=1\noptions=2", "line 5: dialog options is given twice"},
        BadInput{"ConflictChoice", "[files]\nconflict=newer", "line 4: conflict is \"newer\", not keep or replace"},
        BadInput{"InUseAction", "[files]\nin use=wait", "line 4: in use is \"wait\", not defer or fail"},
        BadInput{"InUseTwice", "[files]\nin use=fail\nin use=defer", "line 5: in use is given twice"},
        BadInput{"UnknownFilesKey", "[files]\nreplace=all", "line 4: unknown key \"replace\" in [files] (known: conflict, in use)"},
        BadInput{"UnknownUninstallKey", "[uninstall]\nfolder=yes",
                 "line 4: unknown key \"folder\" in [uninstall] (known: directory, section, group, key, shared file)"},
        BadInput{"UninstallNotYesOrNo", "[uninstall]\ndirectory=keep", "line 4: the answer to directory is \"keep\", not yes or no"},
        BadInput{"UninstallTwiceInOtherCase", "[uninstall]\nkey=yes\nKEY=no", "line 5: KEY is answered twice"}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(AnswersFile, TheUninstallersQuestionsByTheirKind) {
    std::vector<std::string> errors;
    const AnswersFile answers =
        AnswersFile::Parse("[Uninstall]\nDirectory = YES\nsection=0\nshared file=yes\n[questions]\nkey=no\n", errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(answers.uninstallAnswer(UninstallQuestion::NonEmptyDirectory), true);
    EXPECT_EQ(answers.uninstallAnswer(UninstallQuestion::IniSection), false);
    EXPECT_EQ(answers.uninstallAnswer(UninstallQuestion::LastSharedFile), true);
    EXPECT_EQ(answers.uninstallAnswer(UninstallQuestion::ProgramGroup), std::nullopt);
    EXPECT_EQ(answers.uninstallAnswer(UninstallQuestion::KeyWithSubkeys), std::nullopt)
        << "an install question of the same name is another question";
    EXPECT_EQ(answers.yesNo(0, "key"), false);
}

// The two lengths sit on either side of the limit: 256 characters are refused and 255 accepted.
// The refused entry leaves no shortened value behind, and the last line counts although no line
// break ends it.
TEST(AnswersFile, AValueLongerThanAStringVariableIsRefused) {
    std::vector<std::string> errors;
    const AnswersFile answers = AnswersFile::Parse("[values]\nDir=" + std::string(256, 'v') + "\nFits=" +
                                                       std::string(255, 'v'),
                                                   errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "line 2: the value of Dir is longer than 255 characters");
    EXPECT_EQ(answers.value("Dir"), std::nullopt);
    EXPECT_EQ(answers.value("Fits")->size(), 255u);
}

// The entry is refused when it is met, so the [values] heading after it neither rescues it nor
// adds a second error.
TEST(AnswersFile, AnEntryBeforeAnySectionIsRefused) {
    std::vector<std::string> errors;
    AnswersFile::Parse("Dir=C:\\x\n[values]\n", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "line 1: \"Dir\" before the first section");
}

}  // namespace
}  // namespace pellam::installer
