// The launcher's argument parser: stored arguments and command line.

#include "core/launch/home_directory.h"
#include "core/launch/java_setting.h"
#include "core/launch/launch_options.h"
#include "core/launch/open_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using pellam::launch::LaunchOptions;

namespace {

// Parses argv[1..] the way the launcher does (stored arguments first).
LaunchOptions Parse(const std::vector<std::string>& args, const std::string& stored = "") {
    // One options object goes through both steps, so a flag still waiting for its value at the end
    // of the stored text can take args[0].
    LaunchOptions options;
    pellam::launch::ParseStoredArguments(options, stored);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument is no flag and is passed on as a plain value, as in the EmptyLanguage
        // case.
        const bool isFlag = !arg.empty() && (arg[0] == '-' || arg[0] == '/');
        // The flag goes in without its dash or slash, so -l and /l arrive as the same name. The
        // last parameter tells the parser that no value can follow, which is how a lone -l becomes
        // an error.
        pellam::launch::ParseArgument(options, isFlag ? arg.substr(1) : arg, isFlag, i + 1 == args.size());
    }
    return options;
}

// One row of the table: the arguments and the four option fields expected after parsing. A line
// number of -1 and a blank language mean that none was given.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;
    std::string fileName;
    int lineNumber;
    char language;
};

class ArgumentTable : public testing::TestWithParam<Case> {};

TEST_P(ArgumentTable, GivesTheFileLineLanguageAndFirstError) {
    const Case& c = GetParam();
    LaunchOptions o = Parse(c.args);
    EXPECT_EQ(o.errorMessage, c.error);
    EXPECT_EQ(o.fileName, c.fileName);
    EXPECT_EQ(o.lineNumber, c.lineNumber);
    EXPECT_EQ(o.language, c.language);
}

const std::string kNotLast = "Argument \"Foo.java\" appears to be a filename, but is not the last argument.";

// A value may start with a blank but not with a dash: "  -42xyz" is taken as the line and read as
// -42, the rest being dropped, while "abc" leaves -1. In -l -c 7 the 7 still goes to -l, but in -l
// -Jx 7 the JVM option drops the waiting flag and 7 becomes the file name.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ArgumentTable,
    testing::Values(
        Case{"Nothing", {}, "", "", -1, ' '},
        Case{"LineLanguageFile", {"-l", "12", "-g", "j", "Foo.java"}, "", "Foo.java", 12, 'j'},
        Case{"SlashFlags", {"/l", "12", "/g", "jx", "Foo.java"}, "", "Foo.java", 12, 'j'},
        Case{"TwoFiles", {"Foo.java", "Bar.java"}, kNotLast, "Bar.java", -1, ' '},
        Case{"LineAlone", {"-l"}, "Last argument is flag \"l\".", "", -1, ' '},
        Case{"UnknownFlagNamesTheFlag", {"-x", "3", "Foo.java"}, "Unknown flag \"x\".", "Foo.java", -1, ' '},
        Case{"EmptyLanguage", {"-g", "", "Foo.java"}, "Unknown flag \"g\".", "Foo.java", -1, ' '},
        Case{"LineNotANumber", {"-l", "abc", "Foo.java"}, "", "Foo.java", -1, ' '},
        Case{"LineWithBlanksAndSign", {"-l", "  -42xyz", "F"}, "", "F", -42, ' '},
        Case{"LineWithPlus", {"-l", "+7", "F"}, "", "F", 7, ' '},
        Case{"ConsoleKeepsPendingLine", {"-l", "-c", "7", "Foo.java"}, "", "Foo.java", 7, ' '},
        Case{"FontCheckKeepsPendingLine", {"-l", "-nofontcheck", "8", "F"}, "", "F", 8, ' '},
        Case{"JvmOptionClearsPendingLine", {"-l", "-Jx", "7"}, "", "7", -1, ' '},
        Case{"BareJIsAnOrdinaryFlag", {"-J"}, "Last argument is flag \"J\".", "", -1, ' '},
        Case{"LoneDashHasNoEffect", {"-", "Foo.java"}, "", "Foo.java", -1, ' '},
        Case{"LaterFlagReplacesPending", {"-x", "-l", "5", "F"}, "", "F", 5, ' '},
        Case{"FirstErrorStays", {"-x", "1", "A", "B"}, "Unknown flag \"x\".", "B", -1, ' '},
        Case{"HelpShowsUsage", {"-h", "Foo.java"}, pellam::launch::kUsageText, "Foo.java", -1, ' '},
        Case{"HelpClearsPending", {"-l", "-h", "Foo.java"}, pellam::launch::kUsageText, "Foo.java", -1, ' '},
        Case{"FlagNamesAreCaseSensitive", {"-L", "3", "F"}, "Unknown flag \"L\".", "F", -1, ' '}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// JVM and IDE options grow with each use, every entry led by a blank so that the text can be
// joined straight onto a command line; for the other flags with values the last one wins.
TEST(LaunchOptions, ValuesAccumulateOrReplace) {
    LaunchOptions o = Parse({"-J-Xmx512m", "-J-Xincgc", "-d", "a", "-d", "b", "-a", "x", "-a", "y", "-j", "h1",
                             "-j", "h2", "-e", "e1", "-e", "e2", "-cp", "c1", "-cp", "c2", "-c", "-nofontcheck"});
    EXPECT_EQ(o.jvmOptions, " -Xmx512m -Xincgc");
    EXPECT_EQ(o.ideOptions, " -d a -d b");
    EXPECT_EQ(o.javaPath, "y");
    EXPECT_EQ(o.homeDir, "h2");
    EXPECT_EQ(o.extensions, "e2");
    EXPECT_EQ(o.classPath, "c2");
    EXPECT_TRUE(o.openConsole);
    EXPECT_TRUE(o.noFontCheck);
    EXPECT_EQ(o.errorMessage, "");
}

TEST(LaunchOptions, UsageTextIsExact) {
    EXPECT_STREQ(pellam::launch::kUsageText,
                 "Usage:  pellam.exe  <-l line_number>  <-g language>  <-j pellam_home>\n"
                 " <-a pellam_java> <-cp pellam_classpath> <-Jjvm_arg>*  <filename>\n\n"
                 "See the Pellam HTML documentation on \"Running Pellam\" for a\n"
                 "description of these flags.\n");
}

TEST(StoredArguments, ComeBeforeTheCommandLine) {
    LaunchOptions o = Parse({"-J-Xmx512m"}, " -J-Xmx256m\t/c");
    EXPECT_EQ(o.jvmOptions, " -Xmx256m -Xmx512m");
    EXPECT_TRUE(o.openConsole);
    EXPECT_EQ(o.errorMessage, "");
}

// The name is the last thing parsed here, yet it still gives the not-last error, because the
// stored text is followed by the command line even when that is empty.
TEST(StoredArguments, AFileNameThereIsAnError) {
    LaunchOptions o = Parse({}, "Foo.java");
    EXPECT_EQ(o.errorMessage, kNotLast);
}

// The stored text ends with -l still waiting, so 12 becomes the line number and is not taken for a
// file name.
TEST(StoredArguments, AWaitingFlagTakesTheFirstCommandLineArgument) {
    LaunchOptions o = Parse({"12", "Foo.java"}, " -l");
    EXPECT_EQ(o.lineNumber, 12);
    EXPECT_EQ(o.fileName, "Foo.java");
    EXPECT_EQ(o.errorMessage, "");
}

TEST(StoredArguments, TokensAreRunsBetweenBlanksAndTabs) {
    EXPECT_EQ(pellam::launch::SplitStoredArguments("  a\t\tb  c "), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(pellam::launch::SplitStoredArguments(" \t ").empty());
}

// The path runs from the last opening to the last closing parenthesis, so a path with parentheses
// of its own is cut: C:\a (x)\java.exe gives x)\java.exe. Nothing comes back when the text between
// is empty, when the two are in the wrong order or when the setting starts with a square bracket.
TEST(JavaSetting, NamesAPathOnlyBetweenTheLastParentheses) {
    using pellam::launch::JavaPathFromSetting;
    EXPECT_EQ(JavaPathFromSetting("Sun J2SDK 1.4.2 (C:\\j2sdk\\bin\\java.exe)").value_or("-"), "C:\\j2sdk\\bin\\java.exe");
    EXPECT_EQ(JavaPathFromSetting("NAME_ME (C:\\a (x)\\java.exe)").value_or("-"), "x)\\java.exe");
    EXPECT_FALSE(JavaPathFromSetting("[Default]"));
    EXPECT_FALSE(JavaPathFromSetting("[x] (C:\\java.exe)"));
    EXPECT_FALSE(JavaPathFromSetting("label ()"));
    EXPECT_FALSE(JavaPathFromSetting("label )C:\\java.exe("));
    EXPECT_FALSE(JavaPathFromSetting("C:\\java.exe"));
    EXPECT_EQ(JavaPathFromSetting("(j)").value_or("-"), "j");
}

TEST(OpenRequest, FormatsTheLine) {
    using pellam::launch::FormatOpenRequest;
    EXPECT_EQ(FormatOpenRequest('j', 12, "C:\\src\\A.java"), "open2:j12:C:\\src\\A.java\n");
    EXPECT_EQ(FormatOpenRequest(' ', -1, "C:\\x"), "open2: -1:C:\\x\n");
}

// Absolute means a letter, a colon and a backslash; the other names here, even a network path or
// C:/a, are put behind the base and one backslash. An empty name therefore leaves the base with a
// trailing backslash.
TEST(OpenRequest, OnlyDrivePathsAreAbsolute) {
    using pellam::launch::ResolveRequestPath;
    EXPECT_EQ(ResolveRequestPath("C:\\base", "D:\\x\\y"), "D:\\x\\y");
    EXPECT_EQ(ResolveRequestPath("C:\\base", "y.java"), "C:\\base\\y.java");
    EXPECT_EQ(ResolveRequestPath("C:\\base", ""), "C:\\base\\");
    EXPECT_EQ(ResolveRequestPath("C:\\base", "D:x"), "C:\\base\\D:x");
    EXPECT_EQ(ResolveRequestPath("C:\\base", "\\\\srv\\share\\a"), "C:\\base\\\\\\srv\\share\\a");
    EXPECT_EQ(ResolveRequestPath("C:\\base", "1:\\a"), "C:\\base\\1:\\a");
    EXPECT_EQ(ResolveRequestPath("C:\\base", "C:/a\\b"), "C:\\base\\C:/a\\b");
}

}  // namespace

namespace {

// Drops the last two parts of the path whatever the folder is called, so C:\bin\pellam.exe leaves
// C: with no backslash. With fewer than two backslashes the call fails.
TEST(HomeDirectory, IsTwoLevelsAboveTheExecutable) {
    using pellam::launch::HomeFromModulePath;
    std::string home;
    ASSERT_TRUE(HomeFromModulePath("C:\\Pellam\\bin\\pellam.exe", &home));
    EXPECT_EQ(home, "C:\\Pellam");
    ASSERT_TRUE(HomeFromModulePath("C:\\Pellam\\tools\\pellam.exe", &home));
    EXPECT_EQ(home, "C:\\Pellam");
    ASSERT_TRUE(HomeFromModulePath("C:\\bin\\pellam.exe", &home));
    EXPECT_EQ(home, "C:");
    EXPECT_FALSE(HomeFromModulePath("C:\\pellam.exe", &home));
    EXPECT_FALSE(HomeFromModulePath("pellam.exe", &home));
}

}  // namespace
