// The language table, the system setting's aliases, the offer of a script
// and the text lookup by number before and with a source of texts.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/installer/check/check.h"
#include "core/installer/langset/language_table.h"
#include "core/installer/langset/language_texts.h"
#include "core/installer/porttype/porttype.h"

namespace pellam::installer {
namespace {

// Checks how the installer settles on a language and finds a numbered text, from the index table
// through a script's offer to the lookup itself. A setting or name becomes an index, LanguageSet
// reads which indexes a script offers, and ChooseLanguage weighs the two. Offers are written to
// memory by OfferBytes and read back, so writer and reader must agree on width and format version.
// The check reporter and the current text source are shared by the whole process, so a test that
// sets one puts it back before it ends.
TEST(LanguageTable, SystemSettingSelectsByCodeThenAlias) {
    struct Case {
        const char* setting;
        int index;
    };
    // Settings are matched as a whole and without regard to case: "en" and "enus" are no codes and
    // give 3, as do "xyz", the empty setting and null. Index 0 is a real language ("dan"), so it
    // can't serve as the answer for an unknown one.
    const Case cases[] = {
        {"ENU", 3}, {"enu", 3}, {"esm", 4}, {"xyz", 3}, {"dan", 0}, {"Deu", 1}, {"ptg", 14},
        {"rus", 13}, {"ena", 2}, {"enc", 3}, {"ENZ", 2}, {"frc", 5}, {"des", 1}, {"its", 6},
        {"non", 8}, {"nlb", 7}, {"esv", 4}, {"ptb", 14}, {"", 3}, {"en", 3}, {"enus", 3},
        {nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "(null)");
        EXPECT_EQ(SystemLanguageIndex(c.setting), c.index);
    }
}

TEST(LanguageTable, CodesAndNamesOfIndexes) {
    EXPECT_STREQ(LanguageCode(0), "dan");
    EXPECT_STREQ(LanguageName(0), "Danish");
    EXPECT_STREQ(LanguageCode(3), "enu");
    EXPECT_STREQ(LanguageName(11), "Finish");
    EXPECT_STREQ(LanguageCode(14), "ptg");
    EXPECT_STREQ(LanguageName(14), "Portuguese");
    // Names match without regard to case, and a code is not a name, so "enu" gives -1. Failure is
    // -1 because 0 is a valid index.
    EXPECT_EQ(LanguageIndexOfName("us english"), 3);
    EXPECT_EQ(LanguageIndexOfName("PORTUGUESE"), 14);
    EXPECT_EQ(LanguageIndexOfName("Finnish"), -1);
    EXPECT_EQ(LanguageIndexOfName("enu"), -1);
    EXPECT_EQ(LanguageIndexOfName(nullptr), -1);
}

// The reporter lambda captures nothing, so it can reach the collected reports only through static
// storage like this.
std::vector<std::string>& CheckReports() {
    static std::vector<std::string> reports;
    return reports;
}

TEST(LanguageTable, BadIndexGivesTheCheckDiagnosticAndAnEmptyAnswer) {
    CheckReports().clear();
    const CheckReporter previous =
        SetCheckReporter([](const char* text) { CheckReports().emplace_back(text); });
    EXPECT_STREQ(LanguageCode(15), "");
    EXPECT_STREQ(LanguageName(-1), "");
    EXPECT_STREQ(LanguageCode(7), "nld");
    // Put back before the first ASSERT, which leaves the test on failure and would otherwise leave
    // this reporter installed for later tests.
    SetCheckReporter(previous);
    // One report each for 15 and -1; the valid index 7 adds none.
    ASSERT_EQ(CheckReports().size(), 2u);
    const std::string tail = " in file langset";
    for (const std::string& m : CheckReports()) {
        // Only the start and the end of the text are compared; the line number between them may
        // change.
        EXPECT_EQ(m.rfind("Check failed at line ", 0), 0u) << m;
        // Must hold before the substr below: for a shorter text the unsigned subtraction would
        // wrap and substr would throw.
        ASSERT_GT(m.size(), tail.size());
        EXPECT_EQ(m.substr(m.size() - tail.size()), tail) << m;
    }
}

// The offer as the script carries it: default, then the flags, then whatever
// field follows (777), written with the stream's own writer.
std::vector<std::uint8_t> OfferBytes(bool narrow, int flagCount) {
    MemoryOutputStream out;
    out.setNarrow(narrow);
    out.writeInt(5);
    for (int i = 0; i < flagCount; ++i) {
        // With 11 flags the loop stops at index 10, so the 1 for language 13 is written only in
        // the longer offer.
        out.writeInt(i == 5 || i == 3 || i == 13 ? 1 : 0);
    }
    out.writeInt(777);
    return out.bytes();
}

TEST(LanguageSet, FlagCountFollowsTheFormatVersion) {
    struct VersionCase {
        std::int32_t formatVersion;
        int flags;         // flags the offer of that version holds
        bool offers13;     // language 13 lies beyond the old format's 11 flags
    };
    for (bool narrow : {true, false}) {
        for (const VersionCase& c : {VersionCase{301, 11, false}, VersionCase{302, 20, true}}) {
            SCOPED_TRACE(std::string(narrow ? "narrow, " : "wide, ") + std::to_string(c.formatVersion));
            const std::vector<std::uint8_t> bytes = OfferBytes(narrow, c.flags);
            MemoryInputStream stream(bytes);
            // Width and format version are set before the read, since they decide how the bytes
            // are split and how many flags are taken.
            stream.setNarrow(narrow);
            stream.setFormatVersion(c.formatVersion);
            LanguageSet set;
            ASSERT_TRUE(set.read(stream));
            EXPECT_EQ(set.defaultIndex, 5);
            EXPECT_TRUE(set.offers(3));
            EXPECT_EQ(set.offers(13), c.offers13);
            std::int32_t next = 0;  // the offer ends where the flags end
            ASSERT_TRUE(stream.readInt(next));
            EXPECT_EQ(next, 777);
        }

        // An old offer read as a new one runs past the end of the data.
        const std::vector<std::uint8_t> old = OfferBytes(narrow, 11);
        MemoryInputStream misread(old);
        misread.setNarrow(narrow);
        misread.setFormatVersion(302);
        LanguageSet truncated;
        // The data holds 13 numbers (the default, 11 flags and 777), while version 302 needs 21
        // (the default and 20 flags).
        EXPECT_FALSE(truncated.read(misread));
    }
}

TEST(LanguageSet, ChoiceTakesTheSystemLanguageOnlyWhenOffered) {
    LanguageSet offer;
    offer.defaultIndex = 1;
    offer.available[1] = 1;
    offer.available[5] = 1;
    EXPECT_EQ(ChooseLanguage(offer, 5), 5);
    EXPECT_EQ(ChooseLanguage(offer, 3), 1);  // no US English on offer
    EXPECT_EQ(ChooseLanguage(offer, 17), 1); // an unused slot is never a language
    // Even with its flag set, 17 falls back to the default 1, so the refusal rests on the index
    // and not on a flag of 0.
    offer.available[17] = 1;
    EXPECT_EQ(ChooseLanguage(offer, 17), 1);

    // The uninstaller's offer: the installation's language whatever the system's.
    const LanguageSet only = LanguageSet::Only(9);
    for (int system : {0, 3, 9, 14}) {
        EXPECT_EQ(ChooseLanguage(only, system), 9);
    }
}

// Plays the part of a loaded module. It answers three numbers and returns false for the rest,
// leaving the buffer untouched, which lets the lookup go on to the program's own table.
class TableSource : public TextSource {
public:
    bool loadText(int number, char* buffer, std::size_t size) override {
        const char* text = nullptr;
        std::string long_text(300, 'L');
        switch (number) {
        case 100: text = "From the module"; break;
        case 76: text = "&Okay"; break;
        case 300: text = long_text.c_str(); break;
        default: return false;
        }
        // Copies before long_text goes out of scope; snprintf cuts to the given size and still
        // ends the text with a zero.
        std::snprintf(buffer, size, "%s", text);
        return true;
    }
};

TEST(LanguageTexts, BeforeAnyModuleOnlyTheProgramsOwnTableAnswers) {
    // The expectations below hold only with no source set, so a source left behind by an earlier
    // test stops this one here.
    ASSERT_EQ(CurrentLanguageTextSource(), nullptr);
    EXPECT_EQ(LanguageText(81), "Error");
    EXPECT_EQ(LanguageText(100), "NO SUCH STRING!!!");
    const char* own[] = {"&OK", "&Cancel", "&Yes", "&No", "&Retry", "Error", "&Help"};
    for (int n = 76; n <= 82; ++n) {
        // The program's own table starts at 76: number 81 is own[5], "Error". The numbers on
        // either side, 75 and 83, get the placeholder.
        EXPECT_EQ(LanguageText(n), own[n - 76]);
    }
    EXPECT_EQ(LanguageText(75), kNoSuchString);
    EXPECT_EQ(LanguageText(83), kNoSuchString);
    EXPECT_EQ(LanguageText(-1), kNoSuchString);
    std::string text = "unchanged";
    // Unlike LanguageText, which answers with the placeholder, this reports a miss by false and
    // leaves the caller's string alone.
    EXPECT_FALSE(FindLanguageText(100, text));
    EXPECT_EQ(text, "unchanged");
}

TEST(LanguageTexts, ASourceComesFirstAndTheOwnTableFillsItsGaps) {
    TableSource source;
    SetLanguageTextSource(&source);
    EXPECT_EQ(LanguageText(100), "From the module");
    EXPECT_EQ(LanguageText(76), "&Okay");
    EXPECT_EQ(LanguageText(81), "Error");
    EXPECT_EQ(LanguageText(99), "NO SUCH STRING!!!");
    EXPECT_EQ(LanguageText(300), std::string(kLanguageTextMaxLength, 'L'));
    std::string text;
    EXPECT_TRUE(FindLanguageText(100, text));
    EXPECT_EQ(text, "From the module");
    // The source is a local object, so it is taken out before it is destroyed. The checks above
    // are EXPECTs, which don't leave the test early and skip this.
    SetLanguageTextSource(nullptr);
    EXPECT_EQ(LanguageText(100), kNoSuchString);
}

TEST(LanguageTexts, CallersBufferIsCutNeverOverrun) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // Size 3 leaves room for two characters and the terminator; the result counts the characters
    // only, and buffer[3] must stay as it was.
    EXPECT_EQ(LanguageText(81, buffer, 3), 2u);
    EXPECT_STREQ(buffer, "Er");
    EXPECT_EQ(buffer[3], '#');
    EXPECT_EQ(LanguageText(100, buffer, 1), 0u);
    EXPECT_STREQ(buffer, "");
    buffer[0] = '#';
    // With size 0 there is no room even for a terminator, so nothing may be written.
    EXPECT_EQ(LanguageText(100, buffer, 0), 0u);
    EXPECT_EQ(buffer[0], '#');
}

}  // namespace
}  // namespace pellam::installer
