// The stored form of the JVM settings: what the settings program writes must
// read back to the same choices, and the Java list follows its merge and
// order rules.

#include "core/launch/jvm_settings_format.h"
#include "core/launch/launch_options.h"

#include <gtest/gtest.h>

#include <map>

namespace pellam::launch {
namespace {

// Every stored item brings its own leading blank, so no choices at all give an empty string, and
// any other stored text begins with a blank.
TEST(StoredArguments, ComposesItemsInTheirFixedOrderAndReadsThemBack) {
    struct Case {
        // The initialisers run in the order memory in megabytes, no DirectDraw, console,
        // incremental collector, no font check. The stored order differs: /c comes before
        // -J-Xincgc.
        JvmSwitches switches;
        const char* stored;
    } cases[] = {
        {{}, ""},
        {{256, false, true, false, true}, " -J-Xmx256m /c /nofontcheck"},
        {{64, true, true, true, true}, " -J-Xmx64m -J-Dsun.java2d.noddraw /c -J-Xincgc /nofontcheck"},
        {{std::nullopt, true, false, true, false}, " -J-Dsun.java2d.noddraw -J-Xincgc"},
        {{std::nullopt, false, false, false, true}, " /nofontcheck"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComposeStoredArguments(c.switches), c.stored);
        // Reading starts from the expected text, not from the composed one, so a matching mistake
        // in both directions cannot hide.
        EXPECT_EQ(ReadStoredSwitches(c.stored), c.switches) << c.stored;
    }
}

// Items with -J lose that prefix and are appended to jvmOptions, while /c and /nofontcheck become
// flags. So " -J-Xmx256m /c /nofontcheck" gives the options " -Xmx256m" and both flags set.
TEST(StoredArguments, TheLauncherReadsEveryItemAsTheSettingItStandsFor) {
    struct Case {
        JvmSwitches switches;
        const char* jvmOptions;
        bool openConsole, noFontCheck;
    } cases[] = {
        {{}, "", false, false},
        {{256, false, true, false, true}, " -Xmx256m", true, true},
        {{1024, true, false, true, false}, " -Xmx1024m -Dsun.java2d.noddraw -Xincgc", false, false},
        {{64, true, true, true, true}, " -Xmx64m -Dsun.java2d.noddraw -Xincgc", true, true},
    };
    for (const Case& c : cases) {
        const std::string stored = ComposeStoredArguments(c.switches);
        LaunchOptions options;
        ParseStoredArguments(options, stored);
        EXPECT_EQ(options.errorMessage, "") << stored;
        EXPECT_EQ(options.pendingFlag, "") << stored;
        EXPECT_EQ(options.jvmOptions, c.jvmOptions) << stored;
        EXPECT_EQ(options.openConsole, c.openConsole) << stored;
        EXPECT_EQ(options.noFontCheck, c.noFontCheck) << stored;
        // No stored item may be taken for the name of a file to open.
        EXPECT_EQ(options.fileName, "") << stored;
    }
}

// A piece counts only when it matches as a whole, so "-J-Xincgc2" is not read as "-J-Xincgc". The
// 64 megabyte minimum is not applied when reading: "-J-Xmx-5m" comes back as -5. A number too
// large for an int leaves the memory unset instead of being clipped.
TEST(StoredArguments, ReadingSplitsAtSingleBlanksAndIgnoresEverythingElse) {
    struct Case {
        const char* stored;
        JvmSwitches expected;
    } cases[] = {
        // Two blanks give an empty piece, which is ignored.
        {"/c  /nofontcheck", {std::nullopt, false, true, false, true}},
        // A tab is not a separator here: "/c\t/nofontcheck" is one piece.
        {"/c\t/nofontcheck", {}},
        // Flags the launcher accepts but the dialog does not offer.
        {" -c -nofontcheck /J-Xincgc -J-Xincgc2 -J-Xms64m", {}},
        // Case matters.
        {" /C -j-xincgc", {}},
        // The memory item needs a number; its unit letter is not checked.
        {" -J-Xmx -J-Xmxabc", {}},
        {" -J-Xmx512", {512, false, false, false, false}},
        {" -J-Xmx0128m", {128, false, false, false, false}},
        {" -J-Xmx-5m", {-5, false, false, false, false}},
        // The last memory item wins.
        {" -J-Xmx256m -J-Xmx300m", {300, false, false, false, false}},
        {" -J-Xmx99999999999m", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadStoredSwitches(c.stored), c.expected) << c.stored;
}

// Leading blanks and a plus sign are allowed and text after the digits is ignored, so "256 MB" is
// 256. A lone blank is NotANumber, not Empty. 4294967360 is 2^32 + 64: cut to 32 bits it would
// become 64 and just pass the minimum, so it has to be refused as out of range. 2147483647, the
// largest 32-bit int, is still accepted.
TEST(MemoryField, FollowsTheDecimalRulesAndTheMinimum) {
    struct Case {
        const char* text;
        MemoryFieldVerdict verdict;
        int megabytes;
    } cases[] = {
        {"", MemoryFieldVerdict::Empty, 0},
        {"0128", MemoryFieldVerdict::Accepted, 128},
        {"64", MemoryFieldVerdict::Accepted, 64},
        {" +512", MemoryFieldVerdict::Accepted, 512},
        {"256 MB", MemoryFieldVerdict::Accepted, 256},
        {"63", MemoryFieldVerdict::TooSmall, 63},
        {"-100", MemoryFieldVerdict::TooSmall, -100},
        {"0", MemoryFieldVerdict::TooSmall, 0},
        {"abc", MemoryFieldVerdict::NotANumber, 0},
        {" ", MemoryFieldVerdict::NotANumber, 0},
        {"-", MemoryFieldVerdict::NotANumber, 0},
        {"x128", MemoryFieldVerdict::NotANumber, 0},
        {"4294967360", MemoryFieldVerdict::NotANumber, 0},
        {"2147483647", MemoryFieldVerdict::Accepted, 2147483647},
    };
    for (const Case& c : cases) {
        MemoryFieldCheck check = CheckMemoryField(c.text);
        EXPECT_EQ(check.verdict, c.verdict) << '"' << c.text << '"';
        // Only these two verdicts come with a number; for the others the 0 in the table is a
        // filler and is not compared.
        if (c.verdict == MemoryFieldVerdict::Accepted || c.verdict == MemoryFieldVerdict::TooSmall) {
            EXPECT_EQ(check.megabytes, c.megabytes) << c.text;
        }
    }
    // The number is stored, not the typed text, so the leading zero disappears.
    EXPECT_EQ(ComposeStoredArguments({CheckMemoryField("0128").megabytes}), " -J-Xmx128m");
}

// The path lies between the last "(" and the last ")", so a ")" inside the path survives. There is
// no path when the value begins with "[", when nothing stands between the two, or when the last
// ")" comes before the last "(", as in "close then open (a) b (c".
TEST(JavaValue, NamesThePathBetweenTheLastParentheses) {
    struct Case {
        const char* value;
        std::optional<std::string> path;
    } cases[] = {
        {"Sun J2SDK 1.4.2 (C:\\j2sdk1.4.2\\bin\\java.exe)", "C:\\j2sdk1.4.2\\bin\\java.exe"},
        {"NAME_ME (C:\\Java)\\bin\\java.exe)", "C:\\Java)\\bin\\java.exe"},
        // The last "(" decides, so a path holding one cannot be named.
        {"NAME_ME (C:\\Program Files (x86)\\java.exe)", "x86)\\java.exe"},
        {"mine (a) (b)", "b"},
        {"(x)", "x"},
        {"[Default]", std::nullopt},
        {"[Mine] (C:\\java.exe)", std::nullopt},
        {"", std::nullopt},
        {"no parentheses", std::nullopt},
        {"empty ()", std::nullopt},
        {"reversed )x(", std::nullopt},
        {"only open (C:\\java.exe", std::nullopt},
        {"close then open (a) b (c", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(JavaPathFromSetting(c.value), c.path) << c.value;
}

TEST(JavaValue, LabelFormsCarryTheirPathBackToTheLauncher) {
    // Vendor prefix and version are joined without a separator. The blank in "Sun JRE 1.4.2"
    // belongs to the prefix, and "IBM JRE", which has none, gives "IBM JRE1.3".
    EXPECT_EQ(VendorJavaLabel("Sun JRE ", "1.4.2", "C:\\jre\\bin\\java.exe"), "Sun JRE 1.4.2 (C:\\jre\\bin\\java.exe)");
    EXPECT_EQ(VendorJavaLabel("IBM JRE", "1.3", "C:\\ibm\\bin\\java.exe"), "IBM JRE1.3 (C:\\ibm\\bin\\java.exe)");
    EXPECT_EQ(BrowsedJavaLabel("Z:\\x\\java.exe"), "NAME_ME (Z:\\x\\java.exe)");
    EXPECT_TRUE(JavaLabelKeepsPath("Z:\\a)\\java.exe"));
    // The label of this path would read back as "1)\java.exe", because the last "(" is now the one
    // inside the path. An empty path fails too, since "()" names nothing.
    EXPECT_FALSE(JavaLabelKeepsPath("Z:\\a (1)\\java.exe"));
    EXPECT_FALSE(JavaLabelKeepsPath(""));
}

// Versions are compared as text, not as numbers: "1.10" is skipped because it begins with "1.1".
// "1." and "1" are too short to match, and "01.1" begins with "01.".
TEST(JavaList, SkipsTheOldestVersionsByTheirFirstThreeCharacters) {
    for (const char* name : {"1.0", "1.1.8", "1.2.2", "1.2", "1.10", "1.1"}) EXPECT_TRUE(IsSkippedJavaVersion(name)) << name;
    for (const char* name : {"1.3", "1.3.1", "1.4.2_05", "1.", "1", "", "2.0", "01.1"})
        EXPECT_FALSE(IsSkippedJavaVersion(name)) << name;
}

TEST(JavaList, EqualPathsKeepTheLongerOrGreaterLabel) {
    std::vector<JavaEntry> list;
    MergeJavaEntry(list, {"Sun J2SDK 1.4 (p)", "p"});
    MergeJavaEntry(list, {"Sun J2SDK 1.4.2 (p)", "p"});
    MergeJavaEntry(list, {"Sun J2SDK 1.3 (q)", "q"});
    // The longer label takes the place of the shorter one within the list, so the entry for p
    // stays first.
    EXPECT_EQ(list, (std::vector<JavaEntry>{{"Sun J2SDK 1.4.2 (p)", "p"}, {"Sun J2SDK 1.3 (q)", "q"}}));
    // A shorter label for a listed path changes nothing; an equally long one
    // replaces only when it is greater.
    MergeJavaEntry(list, {"S (p)", "p"});
    // The same label again and the lesser "1.2" both leave the entry alone; "1.5" has equal length
    // and is greater, so it replaces "1.3".
    MergeJavaEntry(list, {"Sun J2SDK 1.3 (q)", "q"});
    MergeJavaEntry(list, {"Sun J2SDK 1.2 (q)", "q"});
    MergeJavaEntry(list, {"Sun J2SDK 1.5 (q)", "q"});
    EXPECT_EQ(list, (std::vector<JavaEntry>{{"Sun J2SDK 1.4.2 (p)", "p"}, {"Sun J2SDK 1.5 (q)", "q"}}));
    // Path comparison is exact: a path differing in case is another entry.
    MergeJavaEntry(list, {"Sun JRE 1.5 (P)", "P"});
    EXPECT_EQ(list.size(), 3u);
}

// Byte order alone would put "IBM" before "Sun", so the vendor has to be compared first. Within a
// vendor, '2' sorts before 'R', which puts J2SDK ahead of JRE, and 'R' sorts before 'a', which
// puts "IBM JRE1.4" ahead of "IBM Java SDK 1.4".
TEST(JavaList, SortsSunBeforeIbmAndByteOrderWithin) {
    std::vector<JavaEntry> list = {
        {"IBM JRE1.4 (a)", "a"}, {"Sun JRE 1.4 (b)", "b"}, {"IBM Java SDK 1.4 (c)", "c"},
        {"Sun J2SDK 1.5 (d)", "d"}, {"Sun J2SDK 1.4 (e)", "e"},
    };
    SortJavaEntries(list);
    std::vector<std::string> labels;
    for (auto& e : list) labels.push_back(e.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Sun J2SDK 1.4 (e)", "Sun J2SDK 1.5 (d)", "Sun JRE 1.4 (b)",
                                                "IBM JRE1.4 (a)", "IBM Java SDK 1.4 (c)"}));
    EXPECT_EQ(list[0].path, "e") << "paths move with their labels";
    EXPECT_EQ(list[3].path, "a");
}

// A registry of vendor keys held in memory.
class FakeRegistry : public JavaRegistryView {
public:
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> keys;  // vendor -> (subkey, JavaHome)
    std::map<std::string, std::string> files;                                       // dir -> java.exe path
    // Holds every directory asked for, found or not, so a test can also prove that a directory was
    // never searched.
    std::vector<std::string> searchedDirectories;

    std::optional<std::vector<std::string>> subkeys(const std::string& vendor) override {
        auto it = keys.find(vendor);
        // An absent vendor key gives nullopt, which differs from a key that exists without
        // subkeys.
        if (it == keys.end()) return std::nullopt;
        std::vector<std::string> names;
        for (auto& [name, home] : it->second) names.push_back(name);
        return names;
    }
    std::optional<std::string> javaHome(const std::string& vendor, const std::string& subkey) override {
        // An empty home stands for a subkey that has no JavaHome value.
        for (auto& [name, home] : keys[vendor])
            if (name == subkey && !home.empty()) return home;
        return std::nullopt;
    }
    std::optional<std::string> searchForFile(const std::string& dir, const std::string& file) override {
        searchedDirectories.push_back(dir);
        EXPECT_EQ(file, "java.exe");
        auto it = files.find(dir);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
};

// 1.4 and 1.4.2 share one home and merge under the longer label; 1.5 drops out for want of a
// JavaHome, and 1.3 because no java.exe is found below C:\gone.
TEST(JavaList, ReadsAllFourVendorKeysMergesAndSorts) {
    FakeRegistry r;
    r.keys["Software\\JavaSoft\\Java Development Kit"] = {
        {"1.1.8", "C:\\jdk118"}, {"1.4", "C:\\j2sdk"}, {"1.4.2", "C:\\j2sdk"}, {"1.2.2", "C:\\jdk122"},
        {"1.5", ""}, {"1.3", "C:\\gone"}};
    r.keys["Software\\JavaSoft\\Java Runtime Environment"] = {{"1.4.2", "C:\\j2sdk\\jre"}};
    r.keys["Software\\IBM\\Java Runtime Environment"] = {{"1.3", "C:\\ibm"}};
    // The skipped versions do have a java.exe here, so only the version rule can keep them out of
    // the list.
    r.files = {{"C:\\j2sdk\\bin", "C:\\j2sdk\\bin\\java.exe"},
               {"C:\\j2sdk\\jre\\bin", "C:\\j2sdk\\jre\\bin\\java.exe"},
               {"C:\\ibm\\bin", "C:\\ibm\\bin\\java.exe"},
               {"C:\\jdk118\\bin", "C:\\jdk118\\bin\\java.exe"},
               {"C:\\jdk122\\bin", "C:\\jdk122\\bin\\java.exe"}};
    std::vector<JavaEntry> list = ListJavaExecutables(r);
    EXPECT_EQ(list, (std::vector<JavaEntry>{
                        {"Sun J2SDK 1.4.2 (C:\\j2sdk\\bin\\java.exe)", "C:\\j2sdk\\bin\\java.exe"},
                        {"Sun JRE 1.4.2 (C:\\j2sdk\\jre\\bin\\java.exe)", "C:\\j2sdk\\jre\\bin\\java.exe"},
                        {"IBM JRE1.3 (C:\\ibm\\bin\\java.exe)", "C:\\ibm\\bin\\java.exe"},
                    }));
    // The skipped versions are not even looked at.
    for (auto& dir : r.searchedDirectories) {
        EXPECT_EQ(dir.find("jdk118"), std::string::npos);
        EXPECT_EQ(dir.find("jdk122"), std::string::npos);
    }
}

// Every vendor lookup gives nullopt here, which must lead to an empty list and not to a failure.
TEST(JavaList, EmptyWithoutVendorKeys) {
    FakeRegistry r;
    EXPECT_TRUE(ListJavaExecutables(r).empty());
}

}  // namespace
}  // namespace pellam::launch
