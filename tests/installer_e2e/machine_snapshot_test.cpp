// The snapshot's own rules, natively: which paths a filter leaves out, how
// values and INI entries read, and what two snapshots' differences say.

#include <gtest/gtest.h>

#include "tests/installer_e2e/machine_snapshot.h"

namespace pellam::test {
namespace {

struct CoverCase {
    const char* pattern;
    const char* path;
    bool covered;
};

// Adds nothing to the fixture; it ties the parameter type to the suite's name.
class PatternCoversTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(PatternCoversTest, MatchesWholeLeadingComponents) {
    const CoverCase& c = GetParam();
    EXPECT_EQ(PatternCovers(c.pattern, c.path), c.covered) << c.pattern << " over " << c.path;
}

// Cases are named by index because a test name may hold just letters, digits and underscores, and
// the paths hold more. A row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Paths, PatternCoversTest,
    ::testing::Values(CoverCase{"C:\\users\\*\\Temp\\pellam-test-*", "C:\\users\\root\\Temp\\pellam-test-1-0", true},
                      CoverCase{"C:\\users\\*\\Temp\\pellam-test-*", "c:\\USERS\\root\\temp\\PELLAM-TEST-1\\x.txt", true},
                      // The installer's own temporary directory beside it is not the test's.
                      CoverCase{"C:\\users\\*\\Temp\\pellam-test-*", "C:\\users\\root\\Temp\\cvs12345.tmp", false},
                      CoverCase{"C:\\users\\*\\Temp\\pellam-test-*", "C:\\users\\root\\Temp", false},
                      // '*' stays within one component.
                      CoverCase{"C:\\users\\*\\Temp", "C:\\users\\a\\b\\Temp", false},
                      // A component is matched whole, not as a prefix.
                      CoverCase{"HKLM\\Software\\Classes", "HKLM\\Software\\ClassesExtra", false},
                      CoverCase{"HKLM\\Software\\Classes", "HKLM\\Software\\Classes\\.txt", true}),
    [](const ::testing::TestParamInfo<CoverCase>& info) { return "Case" + std::to_string(info.index); });

TEST(DescribeValue, ShowsTypesAndDataReadably) {
    // The lengths are given because a plain literal would end at its first NUL. Here 6 counts a,
    // the quote, b, the backslash, c and the terminator, which must not show.
    EXPECT_EQ(DescribeValue(1, std::string("a\"b\\c\0", 6)), "REG_SZ \"a\\\"b\\\\c\"");
    EXPECT_EQ(DescribeValue(2, std::string("%x%\0", 4)), "REG_EXPAND_SZ \"%x%\"");
    // Stored low byte first, 01 02 00 00 is 0x0201.
    EXPECT_EQ(DescribeValue(4, std::string("\x01\x02\0\0", 4)), "REG_DWORD 0x00000201");
    // The single NUL separates the strings; the two at the end are dropped and must not show as
    // empty strings.
    EXPECT_EQ(DescribeValue(7, std::string("one\0two\0\0", 9)), "REG_MULTI_SZ \"one\" \"two\"");
    // The byte ff checks the conversion to unsigned: sign-extended, it would print as sixteen
    // digits.
    EXPECT_EQ(DescribeValue(3, "\x01\xff"), "REG_BINARY 01 ff");
    EXPECT_EQ(DescribeValue(4, "\x01"), "REG_DWORD 01") << "a DWORD of the wrong size shows its bytes";
    const std::string large(100, 'x');
    // 100 bytes is over the limit of 64, so length and hash stand in for the bytes. Just the
    // beginning is compared, which leaves the hash value open.
    EXPECT_EQ(DescribeValue(3, large).rfind("REG_BINARY (100 bytes, hash ", 0), 0u);
    // Both values are 100 bytes long and differ in the last one, so the hash alone tells them
    // apart.
    EXPECT_NE(DescribeValue(3, large), DescribeValue(3, std::string(99, 'x') + "y"));
}

TEST(MachineSnapshot, DifferencesNameWhatWasAddedRemovedAndChanged) {
    MachineSnapshot before;
    before.addDirectory("C:\\Kept");
    // Sizes and hashes are arbitrary numbers here; no file is read.
    before.addFile("C:\\Kept\\same.txt", 3, 7);
    before.addFile("C:\\Kept\\grown.txt", 3, 7);
    before.addFile("C:\\gone.txt", 1, 1);
    before.addKey("HKCU\\Software\\Old");
    before.addValue("HKCU\\Software\\Old", "x", 1, std::string("a\0", 2));
    MachineSnapshot after;
    after.addDirectory("C:\\kept");  // case is no difference
    after.addFile("C:\\KEPT\\same.txt", 3, 7);
    after.addFile("C:\\Kept\\grown.txt", 4, 9);
    after.addDirectory("C:\\New");
    after.addKey("HKCU\\Software\\Old");
    after.addValue("HKCU\\Software\\Old", "x", 1, std::string("b\0", 2));
    // An empty name is the key's default value, shown as "(default)", and four zero bytes make a
    // valid DWORD of 0.
    after.addValue("HKCU\\Software\\Old", "", 4, std::string(4, '\0'));
    // Lines come by kind first, directory, file, value, and then by lower-cased path:
    // "c:\gone.txt" before "c:\kept\grown.txt", and "(default)" before "x". The key present on
    // both sides gives no line.
    EXPECT_EQ(after.differencesFrom(before),
              (std::vector<std::string>{
                  "added directory C:\\New",
                  "removed file C:\\gone.txt: 1 bytes, hash 0000000000000001",
                  "changed file C:\\Kept\\grown.txt: 3 bytes, hash 0000000000000007 -> 4 bytes, hash 0000000000000009",
                  "added value HKCU\\Software\\Old\\(default): REG_DWORD 0x00000000",
                  "changed value HKCU\\Software\\Old\\x: REG_SZ \"a\" -> REG_SZ \"b\"",
              }));
    EXPECT_TRUE(after.differencesFrom(after).empty());
}

TEST(MachineSnapshot, IniEntriesKeepSectionsAndRepeatedKeys) {
    MachineSnapshot before;
    // The blank line between the sections is missing from the second text and must not count as a
    // difference.
    before.addIniText("win.ini", "[windows]\r\nload=\r\n\r\n[Extensions]\r\ntxt=notepad.exe ^.txt\r\n");
    MachineSnapshot after;
    after.addIniText("win.ini",
                     "[windows]\r\nload=\r\n[Extensions]\r\ntxt=notepad.exe ^.txt\r\n[CVMAIN]\r\nb=C:\\PELLAM\r\n"
                     "  [Corvane Uninstall]  \r\nitem=1\r\nitem=2\r\n");
    // "ini entry" sorts before "ini section", and "[corvane" before "[cvmain" since case is
    // folded. The indented heading is read without its blanks, the second item gets " #2", and the
    // backslash in the value is doubled by the quoting.
    EXPECT_EQ(after.differencesFrom(before),
              (std::vector<std::string>{
                  "added ini entry win.ini [Corvane Uninstall] item: \"1\"",
                  "added ini entry win.ini [Corvane Uninstall] item #2: \"2\"",
                  "added ini entry win.ini [CVMAIN] b: \"C:\\\\PELLAM\"",
                  "added ini section win.ini [Corvane Uninstall]",
                  "added ini section win.ini [CVMAIN]",
              }));
}

// A snapshot written by one process and read by another compares as the
// one it was taken as.
TEST(MachineSnapshotListing, ReadBackComparesAsTheOriginal) {
    MachineSnapshot before;
    before.addDirectory("C:\\Pellam");
    before.addFile("C:\\Pellam\\pellam.jar", 10, 0xabcdef);
    before.addKey("HKCU\\Software\\VANTOR");
    // A tab in the name and one in the data: unescaped, either would look like a separator of the
    // listing.
    before.addValue("HKCU\\Software\\VANTOR", "tab\there", 1, std::string("x\ty\0", 4));
    // The repeated key makes an entry whose path ends in " #2", which has to survive the listing
    // too.
    before.addIniText("win.ini", "[windows]\r\nload=a b\r\nload=c\r\n");
    MachineSnapshot after = before;
    // The same path again replaces the copied entry, so this is a change of size and not a second
    // file.
    after.addFile("C:\\Pellam\\pellam.jar", 11, 0xabcdef);
    after.addValue("HKCU\\Software\\VANTOR", "", 4, std::string(4, '\0'));

    MachineSnapshot readBefore, readAfter;
    std::string error;
    // Asserted, not expected, because the comparisons below mean nothing if reading stopped early.
    ASSERT_TRUE(MachineSnapshot::FromListing(before.listing(), readBefore, error)) << error;
    ASSERT_TRUE(MachineSnapshot::FromListing(after.listing(), readAfter, error)) << error;
    // Equal counts show that no entries were lost or merged on the way through text.
    EXPECT_EQ(readBefore.size(), before.size());
    // Read-back snapshots are compared with each other, so both sides hold paths in their
    // written-out form.
    EXPECT_EQ(readAfter.differencesFrom(readBefore), after.differencesFrom(before));
    EXPECT_TRUE(readBefore.differencesFrom(readBefore).empty());
    // The value name's tab is written out, so the line stays one line.
    EXPECT_NE(before.listing().find("value\tHKCU\\Software\\VANTOR\\tab\\x09here\tREG_SZ \"x\\x09y\"\n"),
              std::string::npos)
        << before.listing();
}

struct BadListing {
    const char* text;
    const char* error;
};

class MachineSnapshotBadListing : public ::testing::TestWithParam<BadListing> {};

// The whole message is compared, line number included.
TEST_P(MachineSnapshotBadListing, IsRefusedNamingTheLine) {
    MachineSnapshot snapshot;
    snapshot.addKey("HKCU\\Left");
    std::string error;
    EXPECT_FALSE(MachineSnapshot::FromListing(GetParam().text, snapshot, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MachineSnapshotBadListing,
    ::testing::Values(BadListing{"key\tHKCU\t\nfile C:\\x 1 bytes\n", "line 2: not \"what<TAB>path<TAB>description\""},
                      BadListing{"key\tHKCU\t\nfolder\tC:\\x\t\n", "line 2: unknown entry kind \"folder\""},
                      BadListing{"directory\t\t\n", "line 1: no path"}),
    [](const ::testing::TestParamInfo<BadListing>& info) { return "Case" + std::to_string(info.index); });

TEST(SortChanges, SeparatesLastingChangesFromResidueAndNamesTheMissing) {
    const std::vector<std::string> changes = {
        "added file C:\\windows\\cvmove.exe: 10 bytes, hash 0000000000000001",
        "added file C:\\windows\\cvmove.exe.bak: 10 bytes, hash 0000000000000001",
        // Changed, not added: an earlier one was replaced, which is residue.
        "changed file C:\\windows\\Fonts\\trv10.ttf: 1 bytes, hash 0000000000000001 -> 2 bytes, hash 0000000000000002",
    };
    // kFontValue is not passed, so its absence from the changes is not reported as missing.
    const SortedChanges sorted = SortChanges(changes, {kSharedHelper, kFontFile});
    EXPECT_EQ(sorted.lasting, (std::vector<std::string>{changes[0] + "  (the shared deferred-move helper)"}));
    // The ".bak" line fails at the colon that ends the expected beginning, and the "changed" line
    // at its first word.
    EXPECT_EQ(sorted.residue, (std::vector<std::string>{changes[1], changes[2]}));
    // The font file counts as missing although a line names it, because that line does not say it
    // was added.
    EXPECT_EQ(sorted.missing,
              (std::vector<std::string>{"added file C:\\windows\\Fonts\\trv10.ttf: the diagram font the launcher installed"}));
}

TEST(HashBytes, ContinuesAcrossBlocks) {
    const std::string text = "the quick brown fox";
    // Hashing 4 bytes and then the rest from that result must equal one pass; HashFile depends on
    // this when it reads a file in blocks.
    EXPECT_EQ(HashBytes(text.data(), text.size()), HashBytes(text.data() + 4, text.size() - 4, HashBytes(text.data(), 4)));
    // The same bytes in another order must give another hash, which a plain sum would not.
    EXPECT_NE(HashBytes("ab", 2), HashBytes("ba", 2));
}

}  // namespace
}  // namespace pellam::test
