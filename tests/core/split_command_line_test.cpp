/*
 * Checks that a command line is split by the Windows quoting and backslash rules, and that quoting
 * and joining arguments is undone by splitting. One table of lines with their expected arguments
 * feeds two tests: the first compares with the written expectation, the second, built on Windows
 * only, with the system's own splitting. A new row is therefore held to both unless it clears its
 * flag.
 */
#include "core/cmdline/split_command_line.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "tests/support/system_split.h"
#endif

namespace pellam {
namespace {

struct SplitCase {
    const char* line;
    std::vector<std::string> args;
    // Older and newer C runtimes disagree on a few inputs (a doubled quote
    // inside quotes); those are ours alone and not compared with the system.
    bool systemAgrees = true;
};

// Backslashes escape only in front of a quote: each pair gives one, and an odd one left over makes
// the quote literal. So a\\"b c" gives a\b c, while a\\\"b gives a\"b.
const SplitCase kSplitCases[] = {
    {"", {}},
    {"   \t ", {}},
    {"a b\tc", {"a", "b", "c"}},
    {"  lead  trail  ", {"lead", "trail"}},
    {"\"a b\" c", {"a b", "c"}},
    {"a\"b c\"d", {"ab cd"}},
    {"\"\"", {""}},
    {"x \"\" y", {"x", "", "y"}},
    {"C:\\dir\\file.java", {"C:\\dir\\file.java"}},
    {"a\\\\b", {"a\\\\b"}},
    {"a\\\"b", {"a\"b"}},
    {"a\\\\\"b c\"", {"a\\b c"}},
    {"a\\\\\\\"b", {"a\\\"b"}},
    {"\"C:\\Program Files\\\\\" next", {"C:\\Program Files\\", "next"}},
    {"\"unterminated quote", {"unterminated quote"}},
    {"trailing\\", {"trailing\\"}},
    {"-g j -l 12 Foo.java", {"-g", "j", "-l", "12", "Foo.java"}},
    {"\"a\"\"b\"", {"ab"}, false},
    {"\xE4\xF6 \"\xFC x\"", {"\xE4\xF6", "\xFC x"}},
};

TEST(SplitCommandLine, FollowsTheWindowsRules) {
    for (const SplitCase& c : kSplitCases) {
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << "line: [" << c.line << "]";
    }
}

TEST(SplitCommandLine, QuotingSplitsBackToTheSameArguments) {
    const std::vector<std::string> arguments = {
        "plain", "with blank", "", "tab\there", "quote\"inside", "trailing\\", "dir with blank\\",
        "\\\\server\\share", "back\\\\\"quote", "\"", "\\"};
    // Compares the arguments, not the joined text, so the quoting may change as long as nothing is
    // lost.
    EXPECT_EQ(SplitCommandLine(JoinCommandLine(arguments)), arguments);
    EXPECT_EQ(QuoteCommandLineArgument("plain"), "plain");
    EXPECT_EQ(QuoteCommandLineArgument("a b"), "\"a b\"");
}

#ifdef _WIN32
// The same table against the system's own splitting.
TEST(SplitCommandLine, AgreesWithTheSystem) {
    for (const SplitCase& c : kSplitCases) {
        if (!c.systemAgrees) continue;
        EXPECT_EQ(SplitCommandLine(c.line), test::SystemSplitCommandLine(c.line)) << "line: [" << c.line << "]";
    }
}
#endif

}  // namespace
}  // namespace pellam
