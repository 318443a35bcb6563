// The environment settings block, the wedge command line and the texts the
// wedges pass to each other, as tables.

#include "core/cmdline/split_command_line.h"
#include "wedge/common/command_text.h"
#include "wedge/common/environment_block.h"
#include "wedge/common/error_report.h"
#include "wedge/common/wedge_flags.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "tests/support/system_split.h"
#endif

#include <cctype>
#include <map>

namespace pellam::wedge {
namespace {

using Status = WedgeCommandLine::Status;

// An environment in a map, with a switch to refuse one name.
class FakeEnvironment final : public EnvironmentAccess {
public:
    explicit FakeEnvironment(std::map<std::string, std::string> initial = {}) : vars(std::move(initial)) {}
    // Keeps an unset variable apart from one set to an empty string, a difference the prepend and
    // append cases rely on.
    std::optional<std::string> get(const std::string& name) override {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    }
    bool set(const std::string& name, const std::string& value) override {
        // A refused set leaves the map as it was, so the name is missing afterwards and not empty.
        if (name == refuse) return false;
        vars[name] = value;
        return true;
    }
    std::map<std::string, std::string> vars;
    // The default is a name that no case sets, so sets succeed until a test puts a real name here.
    std::string refuse = "\x01";
};

struct LineCase {
    const char* title;
    const char* line;
    std::map<std::string, std::string> before;
    Status status;
    std::map<std::string, std::string> after;  // the whole environment afterwards
    // Compared, like `rest`, when the status is Ok; rows that expect a failure can leave both out.
    std::int32_t flags = 0;
    const char* rest = "";
    // No value means that no message was given at all.
    std::optional<std::string> notFound = std::nullopt;
    bool appletviewer = false;
};

// An entry is a name, a backslash with a kind letter (r, p, a or i) and a value; backslash n
// separates entries and backslash e ends the block. Then come the flags and the rest of the line:
// A\rvalue\e 128 d c sets A to "value", with flags 128 and rest "d c". In the raw strings these
// are two characters each, not control characters.
const LineCase kLineCases[] = {
    {"just the end marker", R"(\e 0 C:\dir cmd a)", {{"X", "1"}}, Status::Ok, {{"X", "1"}}, 0, R"(C:\dir cmd a)"},
    {"marker, several blanks, negative flags", "\\e   -5  \t rest  ", {}, Status::Ok, {}, -5, "rest  "},
    {"one replace", R"(A\rvalue\e 128 d c)", {}, Status::Ok, {{"A", "value"}}, 128, "d c"},
    {"quoted block", R"("A\rx y\nB\rz\e" 4 d c)", {}, Status::Ok, {{"A", "x y"}, {"B", "z"}}, 4, "d c"},
    {"quoted block: the character after the marker is skipped whatever it is", R"("A\rx\eX12 d)", {},
     Status::Ok, {{"A", "x"}}, 12, "d"},
    {"escaped kind letters in a value are letters", R"(A\rv\r\p\a\i\e 0 d)", {}, Status::Ok,
     {{"A", "vrpai"}}, 0, "d"},
    {"escaped n in a name is the letter", R"(\nAME\rx\e 0 d)", {}, Status::Ok, {{"nAME", "x"}}, 0, "d"},
    {"d and q escapes, any other escaped character is itself", R"(A\r\dq\d \qs\q \x\\\e 0 d)", {}, Status::Ok,
     {{"A", "\"q\" 's' x\\"}}, 0, "d"},
    {"escaped backslash before e does not end the block", R"(A\r\\e 3 x\e 0 d)", {}, Status::Ok,
     {{"A", R"(\e 3 x)"}}, 0, "d"},
    {"no end marker", R"(A\rx 0 d c)", {}, Status::NoEndMarker, {}},
    {"only an escaped backslash and e", R"(A\r\\e 0 d c)", {}, Status::NoEndMarker, {}},
    {"empty line", "", {}, Status::NoEndMarker, {}},
    {"marker in the last two characters, no flags", R"(A\rx\e)", {}, Status::BadFlags, {{"A", "x"}}},
    {"non-numeric flags: the block is applied all the same", R"(A\rx\e abc d c)", {}, Status::BadFlags,
     {{"A", "x"}}},
    {"unfinished name before the marker is dropped", R"(A\rx\nBROKEN\e 0 d)", {}, Status::Ok, {{"A", "x"}}, 0,
     "d"},
    {"prepend to unset", R"(P\pA;\e 0 d)", {}, Status::Ok, {{"P", "A;"}}, 0, "d"},
    {"prepend to empty", R"(P\pA;\e 0 d)", {{"P", ""}}, Status::Ok, {{"P", "A;"}}, 0, "d"},
    {"prepend to set", R"(P\pA;\e 0 d)", {{"P", "B"}}, Status::Ok, {{"P", "A;B"}}, 0, "d"},
    {"append to unset", R"(P\a;A\e 0 d)", {}, Status::Ok, {{"P", ";A"}}, 0, "d"},
    {"append to empty", R"(P\a;A\e 0 d)", {{"P", ""}}, Status::Ok, {{"P", ";A"}}, 0, "d"},
    {"append to set", R"(P\a;A\e 0 d)", {{"P", "B"}}, Status::Ok, {{"P", "B;A"}}, 0, "d"},
    {"entries apply in order", R"(P\rx\nP\ay\nP\pz\e 0 d)", {}, Status::Ok, {{"P", "zxy"}}, 0, "d"},
    {"empty replace sets empty", R"(A\r\e 0 d)", {{"A", "old"}}, Status::Ok, {{"A", ""}}, 0, "d"},
    {"unknown information entry changes nothing", R"(FOO\ibar\e 0 d)", {{"X", "1"}}, Status::Ok, {{"X", "1"}},
     0, "d"},
    {"two not-found messages: the second wins", R"(NOT_FOUND_MESSAGE\ifirst\nNOT_FOUND_MESSAGE\isecond\e 0 d)",
     {}, Status::Ok, {}, 0, "d", std::string("second")},
    {"not-found message keeps an escaped backslash and n", R"(NOT_FOUND_MESSAGE\ia\\nb\e 0 d)", {}, Status::Ok,
     {}, 0, "d", std::string(R"(a\nb)")},
    {"appletviewer entry", R"(ADD_APPLETVIEWER_CLASSPATH\i\e 0 d)", {}, Status::Ok, {}, 0, "d", std::nullopt,
     true},
    {"information names compare exactly", R"(not_found_message\ix\nADD_APPLETVIEWER_CLASSPATHX\i\e 0 d)", {},
     Status::Ok, {}, 0, "d"},
    {"flags beyond 32 bits are bad", R"(\e 99999999999 d)", {}, Status::BadFlags, {}},
    {"flags above 2^31 wrap into the signed word", R"(\e 4294967295 d)", {}, Status::Ok, {}, -1, "d"},
};

class WedgeLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(WedgeLine, DecodesAndApplies) {
    const LineCase& c = GetParam();
    WedgeCommandLine parsed = ParseWedgeCommandLine(c.line);
    ASSERT_EQ(parsed.status, c.status);
    FakeEnvironment environment(c.before);
    // Parsing yields entries and leaves the environment alone; applying is a separate step. Bad
    // flags do not prevent it, while a line without an end marker must yield no entries at all.
    if (parsed.status != Status::NoEndMarker) {
        EXPECT_EQ(ApplyEnvironmentBlock(parsed.entries, environment, BlockVariant::Windows), 0);
    } else {
        EXPECT_TRUE(parsed.entries.empty());
    }
    // The whole map is compared, so a variable set by mistake fails the case as much as one that
    // is missing.
    EXPECT_EQ(environment.vars, c.after);
    EXPECT_EQ(parsed.information.notFoundMessage, c.notFound);
    EXPECT_EQ(parsed.information.addAppletviewerClasspath, c.appletviewer);
    // The appletviewer entry alone sets this bit; a not-found message leaves the value at 0.
    EXPECT_EQ(parsed.information.wedgeToWedgeFlags(), c.appletviewer ? 1 : 0);
    if (c.status == Status::Ok) {
        EXPECT_EQ(parsed.flags, c.flags);
        EXPECT_EQ(parsed.rest, c.rest);
    }
}

// Test names from the case titles, so a failure says which case it was.
template <typename Case>
std::string TitleName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    // GoogleTest accepts letters, digits and underscores in these names, so other characters
    // become underscores. The cast is needed because isalnum is undefined for negative char
    // values.
    for (const char* p = info.param.title; *p; ++p) name.push_back(isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    // The index keeps names unique when two titles turn into the same text: "one replace" at index
    // 2 becomes one_replace_2.
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Table, WedgeLine, ::testing::ValuesIn(kLineCases), TitleName<LineCase>);

TEST(WedgeLine, FailedSetIsCountedAndTheRestStillApplies) {
    WedgeCommandLine parsed = ParseWedgeCommandLine(R"(A\r1\nBAD\r2\nC\r3\e 0 d)");
    FakeEnvironment environment;
    environment.refuse = "BAD";
    // The result counts the sets that failed. BAD stands between A and C, so C having its value
    // shows that the loop went on after the failure.
    EXPECT_EQ(ApplyEnvironmentBlock(parsed.entries, environment, BlockVariant::Windows), 1);
    EXPECT_EQ(environment.vars, (std::map<std::string, std::string>{{"A", "1"}, {"C", "3"}}));
}

// The Unix wedge's block: a whole argument, no marker search, no quotes.
struct UnixCase {
    const char* title;
    const char* block;
    // Expected entries in block order; decoding is checked by itself, without an environment.
    std::vector<BlockEntry> entries;
};

// An entry counts once something closes it, either the separator or the final marker. In
// A\rx\nB\ry the second entry has neither, so the result is A alone, while A\rx\e is complete.
// Blocks of two characters or fewer give no entries whatever they hold.
const UnixCase kUnixCases[] = {
    {"empty", "", {}},
    {"two characters are ignored", "\\e", {}},
    {"two characters even when they could be an entry", "A\\", {}},
    {"entry ended by the final marker", R"(A\rx\e)", {{EntryKind::Replace, "A", "x"}}},
    {"the final marker is optional after \\n", R"(A\rx\nB\py\n)",
     {{EntryKind::Replace, "A", "x"}, {EntryKind::Prepend, "B", "y"}}},
    {"an entry still open at the end is dropped", R"(A\rx\nB\ry)", {{EntryKind::Replace, "A", "x"}}},
    {"no quote handling", R"("A\rx\n)", {{EntryKind::Replace, "\"A", "x"}}},
    {"information entries are decoded", R"(NOT_FOUND_MESSAGE\ihint\e)",
     {{EntryKind::Information, "NOT_FOUND_MESSAGE", "hint"}}},
    {"escaped backslash and e is a value", R"(A\r\\e\n)", {{EntryKind::Replace, "A", R"(\e)"}}},
    {"lone backslash at the end stands for nothing", "A\\rx\\", {}},
};

class UnixBlock : public ::testing::TestWithParam<UnixCase> {};

TEST_P(UnixBlock, Decodes) {
    const UnixCase& c = GetParam();
    EXPECT_EQ(DecodeEnvironmentBlock(c.block, BlockVariant::Unix), c.entries) << c.title;
}

INSTANTIATE_TEST_SUITE_P(Table, UnixBlock, ::testing::ValuesIn(kUnixCases), TitleName<UnixCase>);

TEST(UnixBlock, ApplyCombinesWithAnyExistingValueAndSkipsInformation) {
    auto entries = DecodeEnvironmentBlock(R"(E\pA;\nU\pA;\nS\a;A\nNOT_FOUND_MESSAGE\ix\e)", BlockVariant::Unix);
    FakeEnvironment environment({{"E", ""}, {"S", "B"}});
    // E is empty and U unset, and both end as "A;", while S has a value and becomes "B;A". The
    // information entry is neither set as a variable nor counted as a failure.
    EXPECT_EQ(ApplyEnvironmentBlock(entries, environment, BlockVariant::Unix), 0);
    EXPECT_EQ(environment.vars, (std::map<std::string, std::string>{{"E", "A;"}, {"S", "B;A"}, {"U", "A;"}}));
}

TEST(CombinedValue, VariantsDifferOnlyInWhatCountsAsCurrent) {
    const std::optional<std::string> unset, empty = std::string(), set = std::string("B");
    for (auto variant : {BlockVariant::Windows, BlockVariant::Unix}) {
        // Both variants have to give the same results for an unset, an empty and a set variable.
        // Values are joined without a separator, "A" before "B" giving "AB", so a block that needs
        // a semicolon carries it in its own value.
        EXPECT_EQ(CombinedValue(EntryKind::Prepend, unset, "A", variant), "A");
        EXPECT_EQ(CombinedValue(EntryKind::Prepend, empty, "A", variant), "A");
        EXPECT_EQ(CombinedValue(EntryKind::Prepend, set, "A", variant), "AB");
        EXPECT_EQ(CombinedValue(EntryKind::Append, set, "A", variant), "BA");
        // Replace ignores the current value, and an empty new value stays an empty string.
        EXPECT_EQ(CombinedValue(EntryKind::Replace, set, "", variant), "");
    }
}

TEST(EndMarker, BackslashAlwaysTakesTheNextCharacter) {
    EXPECT_EQ(FindEndMarker(R"(\e)"), 0u);
    EXPECT_EQ(FindEndMarker(R"(ab\e)"), 2u);
    // The first backslash takes the second one, which leaves a plain e. With three backslashes the
    // pair is used up first and the marker starts at offset 2, as the next check shows.
    EXPECT_EQ(FindEndMarker(R"(\\e)"), std::nullopt);
    EXPECT_EQ(FindEndMarker(R"(\\\e)"), 2u);
    EXPECT_EQ(FindEndMarker("e\\"), std::nullopt);
    EXPECT_EQ(FindEndMarker(""), std::nullopt);
}

TEST(ReadDecimal, Forms) {
    size_t end = 0;
    EXPECT_EQ(ReadDecimal("  42 x", &end), 42);
    // The end is the index just past the last digit: two blanks and two digits make 4.
    EXPECT_EQ(end, 4u);
    EXPECT_EQ(ReadDecimal("-7"), -7);
    EXPECT_EQ(ReadDecimal("+7"), 7);
    // The range joins signed and unsigned 32-bit numbers, from -2147483648 to 4294967295, and one
    // step beyond either end gives no value. This is why a flags word may be written as -1 or as
    // 4294967295.
    EXPECT_EQ(ReadDecimal("4294967295"), 4294967295LL);
    EXPECT_EQ(ReadDecimal("-2147483648"), -2147483648LL);
    EXPECT_EQ(ReadDecimal("4294967296"), std::nullopt);
    EXPECT_EQ(ReadDecimal("-2147483649"), std::nullopt);
    EXPECT_EQ(ReadDecimal("-"), std::nullopt);
    EXPECT_EQ(ReadDecimal("x1"), std::nullopt);
    // With the last argument true the whole text has to be the number, apart from blanks around
    // it. Without it, reading stops at the first character that is not a digit.
    EXPECT_EQ(ReadDecimal("12x", nullptr, true), std::nullopt);
    EXPECT_EQ(ReadDecimal(" 12 ", nullptr, true), 12);
    EXPECT_EQ(ReadDecimal("", nullptr, true), std::nullopt);
}

TEST(Flags, ModesAndCygwinFallback) {
    // The mode is taken out of the flags word: the bits 0x80 and 1 around it must not show in the
    // result.
    EXPECT_EQ(ConnectMode(0x80 | MODE_CONSOLE | 1), MODE_CONSOLE);
    EXPECT_TRUE(IsConsoleMode(MODE_DEBUG));
    EXPECT_FALSE(IsConsoleMode(MODE_PIPE));
    EXPECT_FALSE(IsConsoleMode(MODE_CYGWIN));
    // Mode 16 becomes 4; the other bits below 16 stay, the high ones go.
    EXPECT_EQ(CygwinFallbackFlags(MODE_CYGWIN | VERBOSE | NEWLINE_ON_STOP | 0x2 | 0x10000),
              static_cast<std::int32_t>(MODE_MSDOS_WINDOW | VERBOSE | NEWLINE_ON_STOP | 0x2));
}

// The hint travels quoted on the second stage's command line and is printed
// from what the command-line splitting gives back.
struct HintCase {
    // Here a line break is still a backslash and the letter n; it becomes a real one when the hint
    // is printed.
    const char* message;
    // Quotes are there even for an empty hint, so that it keeps its place as an argument and the
    // ones after it do not shift.
    const char* quoted;
    const char* printed;
};

// Backslashes are doubled where a quote follows, the closing one included: a hint ending in one
// backslash is sent with two, or the closing quote would be taken as text. Elsewhere they are sent
// as they are. Printing then turns a double backslash into one and starts each line with the lead.
const HintCase kHintCases[] = {
    {"", "\"\"", " ----   \n ----   \n"},
    {R"(line one\nline two)", R"("line one\nline two")", " ----   \n ----   line one\n ----   line two\n"},
    {R"(say "hi")", R"("say \"hi\"")", " ----   \n ----   say \"hi\"\n"},
    {R"(a\\b)", R"("a\\b")", " ----   \n ----   a\\b\n"},
    {R"(ends in\)", R"("ends in\\")", " ----   \n ----   ends in\\\n"},
    {R"(x\\")", R"("x\\\\\"")", " ----   \n ----   x\\\"\n"},
};

class NotFoundHint : public ::testing::TestWithParam<HintCase> {};

TEST_P(NotFoundHint, QuotedSplitAndPrinted) {
    const HintCase& c = GetParam();
    std::string quoted = QuoteNotFoundMessage(c.message);
    EXPECT_EQ(quoted, c.quoted);
    // The target's command follows the hint unchanged, with its own quotes, so "my cmd" has to
    // come back as one argument.
    std::string line = SecondStageCommandLine("C:\\w\\wedge2.exe", 77, 4, 1, quoted, R"(C:\dir "my cmd" a)");
    auto args = SplitCommandLine(line);
    // Stops the test on a wrong count, since the checks below index up to args[7]. The eight are
    // the program, three numbers, the hint and three parts of the target's command.
    ASSERT_EQ(args.size(), 8u) << line;
    EXPECT_EQ(args[0], "C:\\w\\wedge2.exe");
    EXPECT_EQ(args[1], "77");
    EXPECT_EQ(args[2], "4");
    EXPECT_EQ(args[3], "1");
    // Prints what the splitting returned and not the original message, so a quoting error would
    // show here as well.
    EXPECT_EQ(NotFoundMessageForPrinting(args[4]), c.printed);
    EXPECT_EQ(args[5], "C:\\dir");
    EXPECT_EQ(args[6], "my cmd");
    EXPECT_EQ(args[7], "a");
}

INSTANTIATE_TEST_SUITE_P(Table, NotFoundHint, ::testing::ValuesIn(kHintCases));

TEST(SecondStagePath, FromTheFrontEndsName) {
    EXPECT_EQ(SecondStagePath("C:\\pellam\\bin\\wedge.exe", "2.exe"), "C:\\pellam\\bin\\wedge2.exe");
    EXPECT_EQ(SecondStagePath("C:\\pellam\\bin\\wedge.exe", "c.exe"), "C:\\pellam\\bin\\wedgec.exe");
    // The cut is at the last dot, so "w98wedge.v1" stays whole and "2.exe" is joined to it.
    EXPECT_EQ(SecondStagePath("C:\\x\\w98wedge.v1.exe", "2.exe"), "C:\\x\\w98wedge.v12.exe");
    // A dot in a directory name is no extension. Without one in the file name there is no place to
    // cut, and the result is no path.
    EXPECT_EQ(SecondStagePath("C:\\dir.d\\wedge", "2.exe"), std::nullopt);
    EXPECT_EQ(SecondStagePath("wedge", "2.exe"), std::nullopt);
}

// The target's argument text must split back into exactly the arguments the
// IDE sent, by our splitting and by the system's.
struct ArgumentCase {
    // Used directly as the test's name, without the replacing that TitleName does, so it has to be
    // unique and made of letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
    const char* text;
};

const ArgumentCase kArgumentCases[] = {
    {"plain", {"a", "-g", "x.java"}, "a -g x.java"},
    {"blank_and_tab", {"b c", "d\te"}, "\"b c\" \"d\te\""},
    {"high_byte", {"\xE4"}, "\"\xE4\""},
    {"delete_is_plain", {"\x7F~!"}, "\x7F~!"},
    {"empty_arguments", {"", "x", ""}, "\"\" x \"\""},
    {"directory_with_blank_ending_in_backslash", {"C:\\My Dir\\", "next"}, "\"C:\\My Dir\\\\\" next"},
    {"plain_ending_in_backslash", {"C:\\dir\\", "next"}, "C:\\dir\\ next"},
    {"quotes_inside", {"say\"x\"", "a \"b\" c"}, "say\\\"x\\\" \"a \\\"b\\\" c\""},
    {"backslashes_before_a_quote", {"a\\\"b", "c\\\\\" d"}, "a\\\\\\\"b \"c\\\\\\\\\\\" d\""},
    {"backslashes_elsewhere", {"\\\\server\\share", "a\\\\b"}, "\\\\server\\share a\\\\b"},
    {"lone_quote_and_backslash", {"\"", "\\"}, "\\\" \\"},
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of
// ArgumentCase; without it a failure would print the struct's raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class TargetArgumentTable : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(TargetArgumentTable, SplitsBackIntoTheSameArguments) {
    const ArgumentCase& c = GetParam();
    std::string text = TargetArgumentText(c.arguments, false, "");
    // Several texts can split into the same arguments, so the exact text is compared in addition
    // to the split result.
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(SplitCommandLine(text), c.arguments);
#ifdef _WIN32
    EXPECT_EQ(test::SystemSplitCommandLine(text), c.arguments);
#endif
}

INSTANTIATE_TEST_SUITE_P(Table, TargetArgumentTable, ::testing::ValuesIn(kArgumentCases),
                         [](const ::testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

TEST(TargetArguments, ClassPathComesFirst) {
    EXPECT_EQ(TargetArgumentText({}, false, ""), "");
    // The class path is always quoted, even without a blank in it, and carries its own -J prefix
    // inside the quotes. An empty one still gives "-J", as the next check shows, so the option
    // before it keeps its value.
    EXPECT_EQ(TargetArgumentText({}, true, "C:\\cp;."), "-J-cp \"-JC:\\cp;.\"");
    EXPECT_EQ(TargetArgumentText({"Main"}, true, ""), "-J-cp \"-J\" Main");
    // A class path ending in a backslash keeps its closing quote.
    std::string text = TargetArgumentText({"Main"}, true, "C:\\my classes\\");
    EXPECT_EQ(SplitCommandLine(text), (std::vector<std::string>{"-J-cp", "-JC:\\my classes\\", "Main"}));
}

TEST(TargetArguments, ClassPathAlreadyGivenFromTheSecondArgumentOn) {
    // The first argument is not looked at. From the second on, the option has to match exactly,
    // upper and lower case and the -J prefix included.
    EXPECT_FALSE(ArgumentsCarryClassPath({"-J-cp", "x"}));
    EXPECT_TRUE(ArgumentsCarryClassPath({"Main", "-J-cp", "x"}));
    EXPECT_TRUE(ArgumentsCarryClassPath({"Main", "-J-classpath"}));
    EXPECT_FALSE(ArgumentsCarryClassPath({"Main", "-J-CP", "-cp"}));
    EXPECT_FALSE(ArgumentsCarryClassPath({}));
}

TEST(CommandFileName, ExeRule) {
    EXPECT_EQ(CommandFileName("prog"), "prog.exe");
    EXPECT_EQ(CommandFileName("C:\\dir.d\\prog"), "C:\\dir.d\\prog.exe");
    EXPECT_EQ(CommandFileName("C:\\dir\\prog.bat"), "C:\\dir\\prog.bat");
    // Any dot in the file name, even a last one with nothing after it, keeps .exe from being
    // added; dots in directories do not count.
    EXPECT_EQ(CommandFileName("prog."), "prog.");
    EXPECT_EQ(CommandText("prog.exe", "a b"), "\"prog.exe\" a b");
    // The blank after the quoted program stays when there are no arguments.
    EXPECT_EQ(CommandText("prog.exe", ""), "\"prog.exe\" ");
}

TEST(CommandFileName, DriveAbsolute) {
    EXPECT_TRUE(IsDriveAbsolute("C:\\x"));
    EXPECT_TRUE(IsDriveAbsolute("z:\\"));
    // A drive letter without a backslash after the colon is relative to that drive's current
    // directory, so it does not count as absolute.
    EXPECT_FALSE(IsDriveAbsolute("C:x"));
    EXPECT_FALSE(IsDriveAbsolute("\\\\server\\share"));
    EXPECT_FALSE(IsDriveAbsolute("1:\\"));
}

// Both programs' reports come from one routine; only the component's name
// and the lead of the error line differ.
TEST(ReportText, FrontEndAndSecondStage) {
    // Error number 0 leaves out the second line. The message brings its own leading blank, because
    // it is joined directly to the component's name.
    EXPECT_EQ(ReportText(kFrontEndReports, " error: wait for wedge2 failed.", 0, ""),
              "\n ----Pellam wedge error: wait for wedge2 failed.\n");
    EXPECT_EQ(ReportText(kFrontEndReports, " error: could not run (x).", 2, "File not found"),
              "\n ----Pellam wedge error: could not run (x).\n     error no 2 \"File not found\".\n");
    EXPECT_EQ(ReportText(kSecondStageReports, " warning: could not close parent handle (5).", 6, "Invalid handle"),
              "\n ----Pellam wedge2 warning: could not close parent handle (5).\n ----   error no 6 \"Invalid handle\".\n");
    // A number the system has no text for, as the start's own 100000.
    EXPECT_EQ(ReportText(kSecondStageReports, " error: could not run (\"p.exe\" ).", 100000, ""),
              "\n ----Pellam wedge2 error: could not run (\"p.exe\" ).\n ----   error no 100000 \"unknown error\".\n");
}

}  // namespace
}  // namespace pellam::wedge
