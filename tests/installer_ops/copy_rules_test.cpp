// The copy engine's portable decisions, natively.

#include "core/installer/copyrules/copy_rules.h"

#include <gtest/gtest.h>

namespace pellam::installer {
namespace {

// Checks the copy engine's pure decision functions against literal tables, with no files touched.
// Version, time and size comparisons reduce two files to an answer of -1, 0 or +1. DecideCopy
// joins that answer with a selector, which SelectorOfVersionRule derives from the version rule,
// and returns copy, skip or error. The remaining tests cover the path, attribute, block size and
// naming rules that surround a copy. The tests keep no state between them.
TEST(CopyDecision, EachSelectorLetsItsAnswersThrough) {
    // Answers -1, 0, +1 in that order for each selector.
    const char* const proceeds[] = {"+--", "++-", "--+", "-++", "-+-", "+-+"};
    // The column is answer + 1: selector 3 with answer -1 reads "-++"[0], a minus, so the file is
    // skipped. Selectors 0 and 3, 1 and 2, and 4 and 5 are exact opposites.
    for (int selector = 0; selector <= 5; ++selector)
        for (int answer = -1; answer <= 1; ++answer)
            EXPECT_EQ(DecideCopy(answer, selector),
                      proceeds[selector][answer + 1] == '+' ? CopyDecision::Copy : CopyDecision::Skip)
                << "selector " << selector << " answer " << answer;
    // A failed comparison and a selector one past the table both give Error, so neither can pass
    // for a decision to skip.
    EXPECT_EQ(DecideCopy(kAnswerError, 2), CopyDecision::Error);
    EXPECT_EQ(DecideCopy(1, 6), CopyDecision::Error);
}

TEST(CopyDecision, VersionRuleSelectsTheSelector) {
    // Indexed by version rule. The selectors are the rules rotated by two, (rule + 2) % 6: rule 3
    // gives 5 and rule 4 wraps round to 0.
    const int selector[] = {2, 3, 4, 5, 0, 1};
    for (int rule = 0; rule <= 5; ++rule) EXPECT_EQ(SelectorOfVersionRule(rule), selector[rule]) << rule;
    // Outside 0 to 5 there is no selector. The checks below may dereference the optional because
    // rules 4 and 0 are in range.
    EXPECT_EQ(SelectorOfVersionRule(6), std::nullopt);
    EXPECT_EQ(SelectorOfVersionRule(-1), std::nullopt);
    // Rule 1 (+1 when the destination exists): versionRule 4 copies only when
    // it is missing, versionRule 0 only when it exists.
    EXPECT_EQ(DecideCopy(kAnswerLower, *SelectorOfVersionRule(4)), CopyDecision::Copy);
    // Rule 4 gives selector 0, whose row "+--" passes the lower answer alone; rule 0 gives
    // selector 2, the mirrored row "--+".
    EXPECT_EQ(DecideCopy(kAnswerHigher, *SelectorOfVersionRule(4)), CopyDecision::Skip);
    EXPECT_EQ(DecideCopy(kAnswerHigher, *SelectorOfVersionRule(0)), CopyDecision::Copy);
    EXPECT_EQ(DecideCopy(kAnswerLower, *SelectorOfVersionRule(0)), CopyDecision::Skip);
}

// The defaults make two results agree in type, language and code page, so cases that pass just the
// version halves test the version alone.
FileVersionFacts Facts(std::uint32_t high, std::uint32_t low, std::uint32_t type = 1, std::uint16_t language = 0x409) {
    FileVersionFacts facts;
    facts.versionHigh = high;
    facts.versionLow = low;
    facts.fileType = type;
    facts.language = language;
    facts.codePage = 1252;
    return facts;
}

TEST(CopyRules, VersionResources) {
    struct {
        const char* name;
        std::optional<FileVersionFacts> newFile, destination;
        int answer;
        bool askUser;
    } cases[] = {
        {"neither versioned", std::nullopt, std::nullopt, 0, false},
        {"only the destination", std::nullopt, Facts(1, 0), -1, false},
        {"only the new file", Facts(1, 0), std::nullopt, 1, false},
        {"new higher in the high half", Facts(0x00020000, 0), Facts(0x00010000, 0xFFFFFFFF), 1, false},
        {"new lower in the low half", Facts(1, 5), Facts(1, 6), -1, false},
        {"equal", Facts(1, 5), Facts(1, 5), 0, false},
        // Unsigned: a high half with the top bit set is the higher version.
        {"unsigned halves", Facts(0x80000000, 0), Facts(0x7FFFFFFF, 0), 1, false},
        {"type differs", Facts(2, 0, 2), Facts(1, 0, 1), 0, true},
        {"language differs", Facts(2, 0, 1, 0x407), Facts(1, 0, 1, 0x409), 0, true},
    };
    for (const auto& c : cases) {
        const VersionComparison result = CompareVersionFacts(c.newFile, c.destination);
        EXPECT_EQ(result.askUser, c.askUser) << c.name;
        // Once the user has to be asked, the answer is not compared; the 0 in those rows carries
        // no meaning.
        if (!c.askUser) {
            EXPECT_EQ(result.answer, c.answer) << c.name;
        }
    }
    // Both versions are equal here, so the single differing field is what makes the comparison
    // ask.
    FileVersionFacts subtype = Facts(1, 0), codePage = Facts(1, 0);
    subtype.fileSubtype = 3;
    codePage.codePage = 1200;
    EXPECT_TRUE(CompareVersionFacts(subtype, Facts(1, 0)).askUser);
    EXPECT_TRUE(CompareVersionFacts(codePage, Facts(1, 0)).askUser);
}

TEST(CopyRules, RecordedVersion) {
    // Each half packs two parts of sixteen bits, the earlier part on top: high is 0x00010002 for
    // 1.2.
    const std::uint32_t high = (1u << 16) | 2, low = (3u << 16) | 5;  // 1.2.3.5
    struct {
        const char* recorded;
        int answer;
    } cases[] = {
        {"1.2.3.4", 1}, {"1.2.3.5", 0}, {"1.2.3.6", -1}, {"2.0.0.0", -1},
        {"0.0.0.0", 1}, {"1.2.3", 1},   {"junk", 1},     {"", 1},
    };
    // The answer is +1 when the recorded version is lower than the file's, and also when it is not
    // four numbers, as with "1.2.3".
    for (const auto& c : cases) EXPECT_EQ(CompareRecordedVersion(c.recorded, high, low), c.answer) << c.recorded;
    EXPECT_EQ(VersionText(high, low), "1.2.3.5");
    EXPECT_EQ(FileTypeTextNumber(2), 21);
    EXPECT_EQ(FileTypeTextNumber(6), 19);
    // Both ends of the range fit subtype + 25 for type 3: 1 gives 26 and 10 gives 35. Subtype 11,
    // or type 2, has no text and gives 0.
    EXPECT_EQ(FileSubtypeTextNumber(3, 1), 26);
    EXPECT_EQ(FileSubtypeTextNumber(3, 10), 35);
    EXPECT_EQ(FileSubtypeTextNumber(3, 11), 0);
    EXPECT_EQ(FileSubtypeTextNumber(2, 1), 0);
    EXPECT_EQ(VersionText(0xFFFF0001u, 0), "65535.1.0.0");
}

TEST(CopyRules, TimesFieldByFieldAndSizesSigned) {
    const CopyTime base{2024, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(CompareTimes(base, base), 0);
    CopyTime later = base;
    // The smallest field decides when all others are equal, so times are not rounded to seconds.
    later.milliseconds = 11;
    EXPECT_EQ(CompareTimes(later, base), 1);
    // The year decides before the month.
    CopyTime earlierYear{2023, 12, 31, 23, 59, 59, 999};
    EXPECT_EQ(CompareTimes(earlierYear, base), -1);

    // The smaller first size gives +1, the opposite direction to CompareTimes, where the later
    // first time does.
    EXPECT_EQ(CompareSizes(10, 20), 1);
    EXPECT_EQ(CompareSizes(20, 20), 0);
    EXPECT_EQ(CompareSizes(30, 20), -1);
    EXPECT_EQ(CompareSizes(-1, 20), 1);  // 0xFFFFFFFF counts as -1
}

TEST(CopyRules, WildcardSpecAndNamesBelowTheBase) {
    struct {
        const char* pattern;
        std::optional<std::string> base;
    } patterns[] = {
        {"+c:\\proj\\*.*", "c:\\proj\\"},
        {"++c:\\proj\\bin\\*.dll-c:\\proj\\bin\\x.dll", "c:\\proj\\bin\\"},
        {"-c:\\proj\\*.*", std::nullopt},
        {"c:\\proj\\*.*", std::nullopt},
        {"+*.*", std::nullopt},
        {"", std::nullopt},
    };
    // The base runs from after the leading plus signs to the last backslash before the star.
    // Without a plus sign or a directory there is none.
    for (const auto& c : patterns) EXPECT_EQ(WildcardBaseDirectory(c.pattern), c.base) << c.pattern;

    // The base matches regardless of case, while the part below it keeps the source's own
    // spelling.
    EXPECT_EQ(PathBelowBase("C:\\Proj\\bin\\a.dll", "c:\\proj\\", "a.dll"), "bin\\a.dll");
    EXPECT_EQ(PathBelowBase("c:\\proj\\a.dll", "c:\\proj\\", "a.dll"), "a.dll");
    EXPECT_EQ(PathBelowBase("c:\\other\\a.dll", "c:\\proj\\", "a.dll"), "a.dll");
    // As plain text "c:\proj" is a prefix of "c:\project"; cutting there would leave "ect\a.dll",
    // so the bare name is used.
    EXPECT_EQ(PathBelowBase("c:\\project\\a.dll", "c:\\proj", "a.dll"), "a.dll");
    // Nothing below the base may lead out of the destination directory.
    EXPECT_EQ(PathBelowBase("c:\\proj\\..\\..\\windows\\a.dll", "c:\\proj\\", "a.dll"), "a.dll");
    EXPECT_EQ(PathBelowBase("c:\\proj\\sub/../a.dll", "c:\\proj\\", "a.dll"), "a.dll");
    EXPECT_EQ(PathBelowBase("c:\\proj\\\\a.dll", "c:\\proj\\", "a.dll"), "a.dll");
    // Two dots are refused as a whole path component, not inside a name such as "a..b".
    EXPECT_EQ(PathBelowBase("c:\\proj\\a..b\\x.dll", "c:\\proj\\", "x.dll"), "a..b\\x.dll");
}

TEST(CopyRules, AttributesBlocksBackupsAndTheInUseMessage) {
    EXPECT_EQ(RequestedAttribute(true, false, true), 1u);  // read-only and hidden: read-only only
    EXPECT_EQ(RequestedAttribute(false, true, true), 4u);
    EXPECT_EQ(RequestedAttribute(false, false, true), 2u);
    EXPECT_EQ(RequestedAttribute(false, false, false), 0u);
    EXPECT_FALSE(AttributeNeedsSetting(0x20 | 1, 1));  // the archive bit does not count
    // 3 carries the hidden bit besides the wanted read-only bit, so the attributes do not match.
    EXPECT_TRUE(AttributeNeedsSetting(3, 1));

    EXPECT_EQ(CopyBlockKb(0), 2);
    // 31 is the largest size taken as given; 0 and 32 fall back to 2.
    EXPECT_EQ(CopyBlockKb(31), 31);
    EXPECT_EQ(CopyBlockKb(32), 2);

    EXPECT_EQ(BackupExtension(0), "bak");
    // Index 0 is "bak", and from 1 on the extension is index - 1 in three digits, which ends at
    // "999".
    EXPECT_EQ(BackupExtension(1), "000");
    EXPECT_EQ(BackupExtension(1000), "999");

    EXPECT_EQ(InUseMessageFormat("In use %s.", "Retry,", "or not."), "In use %s.\n\nRetry, or not.");
}

}  // namespace
}  // namespace pellam::installer
