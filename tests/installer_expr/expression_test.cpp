// Text expansion, integer expressions and the variable events, against the
// product's own variables and a host that records what it is asked to report.

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/installer/expressions/expression_services.h"
#include "core/installer/expressions/int_expression.h"
#include "core/installer/expressions/text_expansion.h"
#include "core/installer/expressions/variable_events.h"
#include "core/installer/variables/script_variables.h"

namespace pellam::installer {
namespace {

// Copies each message, so a test can compare it after the call returns. Reports pile up until a
// test clears them, which is why many tests clear before the call they check.
class RecordingHost : public ExpressionHost {
public:
    const char* sourceDirectory() override { return "D:\\dist"; }
    void reportError(const char* message) override { reports.emplace_back(message); }
    std::vector<std::string> reports;
};

// GoogleTest builds a new fixture for each test, so values set in one test do not reach the next.
// Within a test, table loops share the same variables and must reset what they depend on.
class ExpressionFixture : public ::testing::Test {
protected:
    ExpressionFixture() : services(variables, host) {
        std::strcpy(variables.findStringVariable("i"), "C:\\Pellam");
        std::strcpy(variables.findStringVariable("value"), "12");
        *variables.findIntVariable("found") = 1;
        *variables.findIntVariable("admin") = 0;
        *variables.findIntVariable("minspace") = -7;
    }
    std::string str(const char* name) { return variables.findStringVariable(name); }
    // Returns a reference, so tests both read and assign through it. The lookup result is
    // dereferenced unchecked: pass only the exact name of an integer variable.
    std::int32_t& num(const char* name) { return *variables.findIntVariable(name); }
    // Uses EXPECT because the fatal ASSERT macros need a void function. With no report it returns
    // an empty string, since back() on an empty vector is undefined.
    std::string onlyReport() {
        EXPECT_EQ(host.reports.size(), 1u);
        return host.reports.empty() ? std::string() : host.reports.back();
    }

    // variables and host must stay declared before services: members are built in declaration
    // order and destroyed in reverse, so both exist for the whole life of the object that is
    // constructed from them.
    ProductVariables variables;
    RecordingHost host;
    ExpressionServices services;
};

// ---- text expansion -------------------------------------------------------

struct ExpandCase {
    const char* text;
    // Compared on failure too, where the rows hold "": a failed expansion must leave an empty
    // string, not a partial one such as the "x" of "x${i".
    const char* expected;  // output on success
    int error;             // lastError after the expansion
    const char* report;    // nullptr: nothing reported
};

// A dollar sign not followed by a name, a brace or another dollar stays as it is. In "$$$i" the
// first pair yields "$" and the rest expands i. Braces end a name early: "${value}7" gives 12 then
// 7, while "$i_x" looks up i_x. The name s yields the host's source directory. Names are
// case-sensitive, and integer variables such as found are unknown here.
const ExpandCase kExpandCases[] = {
    {"$$HOME", "$HOME", kExpressionOk, nullptr},
    {"price 5$", "price 5$", kExpressionOk, nullptr},
    {"$", "$", kExpressionOk, nullptr},
    {"$1abc", "$1abc", kExpressionOk, nullptr},
    {"a$-b $ c", "a$-b $ c", kExpressionOk, nullptr},
    {"$i\\bin", "C:\\Pellam\\bin", kExpressionOk, nullptr},
    {"${i}\\bin", "C:\\Pellam\\bin", kExpressionOk, nullptr},
    {"${value}7", "127", kExpressionOk, nullptr},
    {"$s\\disk1", "D:\\dist\\disk1", kExpressionOk, nullptr},
    {"${s}", "D:\\dist", kExpressionOk, nullptr},
    {"$$$i", "$C:\\Pellam", kExpressionOk, nullptr},
    {"", "", kExpressionOk, nullptr},
    {"$w", "", kExpressionOk, nullptr},  // an empty variable is a valid result
    {"${a b}", "", kBadVariableName, "Bad variable name in expression ${a b}"},
    {"x${i", "", kBadVariableName, "Bad variable name in expression x${i"},
    {"${i-x}", "", kBadVariableName, "Bad variable name in expression ${i-x}"},
    {"$nosuch", "", kUnknownVariable, "Unknown variable in expression $nosuch"},
    {"$I", "", kUnknownVariable, "Unknown variable in expression $I"},
    {"${found}", "", kUnknownVariable, "Unknown variable in expression ${found}"},
    {"$i_x", "", kUnknownVariable, "Unknown variable in expression $i_x"},
};

TEST_F(ExpressionFixture, ExpandsReferencesAndReportsBadOnes) {
    for (const ExpandCase& c : kExpandCases) {
        SCOPED_TRACE(c.text);
        host.reports.clear();
        char out[256];
        // Filling the buffer first shows that expand itself wrote the terminator, even for an
        // empty result.
        std::memset(out, 'X', sizeof out);
        const bool ok = services.expand(c.text, out, sizeof out);
        EXPECT_EQ(ok, c.error == kExpressionOk);
        EXPECT_EQ(services.lastError(), c.error);
        EXPECT_STREQ(out, c.expected);
        if (c.report != nullptr) {
            EXPECT_EQ(onlyReport(), c.report);
        } else {
            EXPECT_TRUE(host.reports.empty());
        }
    }
}

TEST_F(ExpressionFixture, ExpansionNeverWritesPastTheCallersBuffer) {
    struct Case {
        const char* text;
        std::size_t size;
        bool fits;
    };
    // The size must cover the expanded characters plus the NUL. "$$$$" shrinks to two characters
    // and fits in 3 bytes, while "a$" keeps both of its characters and needs 3, so 2 is too few.
    const Case cases[] = {
        {"abcdefg", 8, true},     // 7 characters and the NUL
        {"abcdefgh", 8, false},
        {"$i", 10, true},         // "C:\Pellam" is 9
        {"$i", 9, false},
        {"$$$$", 3, true},        // two dollar signs
        {"a$", 2, false},
        {"x", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " into " + std::to_string(c.size));
        host.reports.clear();
        // Sixteen guard bytes follow the size passed to expand. They also give the zero-size case
        // a real buffer, in which no byte may change.
        std::vector<char> buffer(c.size + 16, '#');
        EXPECT_EQ(services.expand(c.text, buffer.data(), c.size), c.fits);
        for (std::size_t i = c.size; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], '#') << "byte " << i << " written";
        }
        if (!c.fits) {
            EXPECT_EQ(services.lastError(), kExpansionTooLong);
            EXPECT_EQ(onlyReport(), std::string("Expanded text too long in expression ") + c.text);
            // With size 0 there is no room even for a NUL, so the empty-string promise holds only
            // from one byte up.
            if (c.size > 0) {
                EXPECT_EQ(buffer[0], '\0');
            }
        }
    }
}

// Expansion and evaluation share one lastError. A success must reset it, otherwise a caller would
// see the failure of an earlier call.
TEST_F(ExpressionFixture, ErrorStateIsClearedByEachExpansionAndEvaluation) {
    char out[64];
    EXPECT_FALSE(services.expand("$nosuch", out, sizeof out));
    EXPECT_EQ(services.lastError(), kUnknownVariable);
    EXPECT_TRUE(services.expand("plain", out, sizeof out));
    EXPECT_EQ(services.lastError(), kExpressionOk);
    std::int32_t v = 0;
    EXPECT_FALSE(services.evaluate("1 +", v));
    EXPECT_EQ(services.lastError(), kExpressionSyntax);
    EXPECT_TRUE(services.evaluate("1", v));
    EXPECT_EQ(services.lastError(), kExpressionOk);
}

// ---- integer expressions --------------------------------------------------

struct EvalCase {
    const char* expression;
    // Ignored in rows that fail; there the test checks that the caller's value is unchanged.
    std::int32_t expected;  // on success
    int error;
};

// Precedence follows C: "2 & 3 == 3" compares first, giving 2 & 1 = 0, and "1 | 2 ^ 3 & 1" goes 3
// & 1 = 1, 2 ^ 1 = 3, 1 | 3 = 3. A zero dividend yields 0 without evaluating the divisor, while
// any other division by zero is reported as an unknown variable. Arithmetic wraps at 32 bits:
// 65536 * 65536 becomes 0, and 4294967297 is 2^32 + 1, hence 1. There is no unary minus, so
// negatives are written as subtractions. A name of 39 characters is looked up; one of 40 is a
// syntax error.
const EvalCase kEvalCases[] = {
    {"0 / 0", 0, kExpressionOk},
    {"1 / 0", 0, kUnknownVariable},
    {"0 / nosuch", 0, kExpressionOk},        // the divisor is never looked at
    {"found / (admin)", 0, kUnknownVariable},
    {"1 + 2 * 3", 7, kExpressionOk},
    {"(1 + 2) * 3", 9, kExpressionOk},
    {"2 * 3 + 4 * 5", 26, kExpressionOk},
    {"1 < 2 == 1", 1, kExpressionOk},
    {"2 & 3 == 3", 0, kExpressionOk},
    {"1 | 2 ^ 3 & 1", 3, kExpressionOk},
    {"1 || 0 && 0", 1, kExpressionOk},
    {"10 - 3 - 2", 5, kExpressionOk},
    {"100 / 10 / 5", 2, kExpressionOk},
    {"7 / 2", 3, kExpressionOk},
    {"minspace / 2", -3, kExpressionOk},     // truncation toward zero
    {"3 >= 3", 1, kExpressionOk},
    {"2 <= 1", 0, kExpressionOk},
    {"2 > 1", 1, kExpressionOk},
    {"1 != 2", 1, kExpressionOk},
    {"5 && 7", 1, kExpressionOk},
    {"0 || 9", 1, kExpressionOk},
    {"!0", 1, kExpressionOk},
    {"!5", 0, kExpressionOk},
    {"!!5", 1, kExpressionOk},
    {"!0 + 1", 2, kExpressionOk},            // "!" takes a primary only
    {"!(0 + 1)", 0, kExpressionOk},
    {"found && !admin", 1, kExpressionOk},
    {"0 && nosuch", 0, kExpressionOk},
    {"1 || nosuch", 1, kExpressionOk},
    {"1 && nosuch", 0, kUnknownVariable},
    {"nosuch", 0, kUnknownVariable},
    {"Found", 0, kUnknownVariable},
    {"i", 0, kUnknownVariable},              // a string variable is not an integer one
    {"2147483647 + 1", INT_MIN, kExpressionOk},
    {"65536 * 65536 + 3", 3, kExpressionOk},
    {"0 - 2147483647 - 2", INT_MAX, kExpressionOk},
    {"4294967297", 1, kExpressionOk},        // digits accumulate with wrap-around
    {" \t 42 \t", 42, kExpressionOk},
    {"a = 1", 0, kExpressionSyntax},
    {"found = 1", 0, kExpressionSyntax},
    {"-1", 0, kExpressionSyntax},
    {"", 0, kExpressionSyntax},
    {"   ", 0, kExpressionSyntax},
    {"1 +", 0, kExpressionSyntax},
    {"* 2", 0, kExpressionSyntax},
    {"(1 + 2", 0, kExpressionSyntax},
    {"1 + 2)", 0, kExpressionSyntax},
    {"()", 0, kExpressionSyntax},
    {"1 2", 0, kExpressionSyntax},
    {"12ab", 0, kExpressionSyntax},
    {"(1)(2)", 0, kExpressionSyntax},
    {"1 !", 0, kExpressionSyntax},
    {"1 $ 2", 0, kExpressionSyntax},
    {"$found", 0, kExpressionSyntax},        // names are never expanded
    {"1 &&& 1", 0, kExpressionSyntax},
    {"nosuch_name_of_exactly_39_characters_xx", 0, kUnknownVariable},
    {"nosuch_name_of_exactly_40_characters_xxx", 0, kExpressionSyntax},
};

TEST_F(ExpressionFixture, EvaluatesByPrecedenceAndReportsFailures) {
    // The "minspace / 2" row needs -7: the exact quotient is -3.5, and rounding down would give -4
    // instead of -3.
    num("minspace") = -7;
    for (const EvalCase& c : kEvalCases) {
        SCOPED_TRACE(c.expression);
        host.reports.clear();
        // A marker that no row expects as a result, so a write by a failed evaluation shows up
        // below.
        std::int32_t value = 12345;
        const bool ok = services.evaluate(c.expression, value);
        EXPECT_EQ(ok, c.error == kExpressionOk);
        EXPECT_EQ(services.lastError(), c.error);
        if (ok) {
            EXPECT_EQ(value, c.expected);
            EXPECT_TRUE(host.reports.empty());
        } else {
            EXPECT_EQ(value, 12345) << "a failed evaluation changed its result";
            // Two prefixes are enough because failing rows carry only these two codes; a row with
            // another error would need its own text here.
            const char* format = c.error == kExpressionSyntax ? "Syntax error in expression "
                                                              : "Unknown variable in expression ";
            EXPECT_EQ(onlyReport(), std::string(format) + c.expression);
        }
    }
}

TEST_F(ExpressionFixture, TheOneOverflowingQuotientWraps) {
    // INT_MIN / -1 is 2147483648, one above INT_MAX. A plain signed division is undefined in C++
    // and raises a hardware exception on x86, so the evaluator has to handle this pair separately.
    num("minspace") = INT_MIN;
    num("found") = -1;
    std::int32_t value = 0;
    ASSERT_TRUE(services.evaluate("minspace / found", value));
    EXPECT_EQ(value, INT_MIN);
}

TEST_F(ExpressionFixture, TokenCodesFollowTheTable) {
    const char* text = "7 x ( ) * / + - < <= > >= == != & ^ | && || ! = #";
    // There are 22 tokens but 23 codes: the last call runs past the end of the text and must
    // return 2. The lone "=" and the unknown "#" share code 21, which is why "a = 1" and "1 $ 2"
    // are syntax errors.
    const int expected[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 21, 2};
    ExpressionLexer lexer(text);
    for (int code : expected) {
        EXPECT_EQ(static_cast<int>(lexer.next().code), code);
    }
}

TEST_F(ExpressionFixture, LongAndDeeplyNestedExpressionsDoNotExhaustTheStack) {
    // Large enough that a parser using a call frame for each parenthesis or "!" would be likely to
    // overflow a usual thread stack. Keep nesting off the call stack when changing the parser.
    const int n = 200000;
    std::string sum = "1";
    for (int i = 1; i < n; ++i) {
        sum += "+1";
    }
    std::string nested = std::string(n, '(') + "5" + std::string(n, ')');
    // 200001 negations: each pair cancels, leaving one "!" applied to 0, so the result is 1.
    std::string negations = std::string(n + 1, '!') + "0";  // odd count
    std::int32_t value = 0;
    ASSERT_TRUE(services.evaluate(sum.c_str(), value));
    EXPECT_EQ(value, n);
    ASSERT_TRUE(services.evaluate(nested.c_str(), value));
    EXPECT_EQ(value, 5);
    ASSERT_TRUE(services.evaluate(negations.c_str(), value));
    EXPECT_EQ(value, 1);
    host.reports.clear();
    // Unclosed nesting must also fail in the ordinary way, with all 200000 levels still open when
    // the text ends.
    EXPECT_FALSE(services.evaluate((std::string(n, '(') + "5").c_str(), value));
    EXPECT_EQ(services.lastError(), kExpressionSyntax);
}

// ---- variable events ------------------------------------------------------

TEST_F(ExpressionFixture, SetStringStoresTheExpansionAndFailsWithoutLosingTheOldValue) {
    EXPECT_TRUE(SetStringEvent(services, "path", "$i\\bin"));
    EXPECT_EQ(str("path"), "C:\\Pellam\\bin");
    // The new text is built from the old value, so expansion has to finish before the variable is
    // overwritten. The ";" ends the name path, and $s adds the source directory.
    EXPECT_TRUE(SetStringEvent(services, "path", "$path;$s"));  // reads the variable it writes
    EXPECT_EQ(str("path"), "C:\\Pellam\\bin;D:\\dist");

    host.reports.clear();
    EXPECT_FALSE(SetStringEvent(services, "Path", "x"));  // no such variable: no report
    EXPECT_TRUE(host.reports.empty());
    EXPECT_FALSE(SetStringEvent(services, "found", "x"));  // an integer variable's name
    EXPECT_FALSE(SetStringEvent(services, "path", "${bad name}"));
    // Exactly one report also shows that the call with the integer variable's name just above
    // added none: a target that cannot be found fails silently, unlike a bad reference in the
    // text.
    EXPECT_EQ(onlyReport(), "Bad variable name in expression ${bad name}");
    EXPECT_EQ(str("path"), "C:\\Pellam\\bin;D:\\dist");
}

TEST_F(ExpressionFixture, SetStringFailsOnResultsBeyond255Characters) {
    // 255 characters and the NUL fill the 256-byte variable exactly; one character more must fail,
    // not be cut.
    const std::string fits(255, 'a');
    EXPECT_TRUE(SetStringEvent(services, "t", fits.c_str()));
    EXPECT_EQ(str("t"), fits);

    host.reports.clear();
    const std::string tooLong(256, 'b');
    EXPECT_FALSE(SetStringEvent(services, "t", tooLong.c_str()));
    // The prefix and the 256 characters together stay below the 512-character report limit, so the
    // text appears whole.
    EXPECT_EQ(onlyReport(), "Expanded text too long in expression " + tooLong);
    EXPECT_EQ(str("t"), fits);

    // 200 + 200 characters through references, into a neighbour of other variables.
    std::strcpy(variables.findStringVariable("g"), std::string(200, 'g').c_str());
    // A marker in another variable. The 400 characters of "$g$g" would overrun vantor_ext if its
    // limit were not kept, and could spill into other variables.
    std::strcpy(variables.findStringVariable("ext"), "keep");
    host.reports.clear();
    EXPECT_FALSE(SetStringEvent(services, "vantor_ext", "$g$g"));
    EXPECT_EQ(services.lastError(), kExpansionTooLong);
    EXPECT_EQ(str("vantor_ext"), "");
    EXPECT_EQ(str("ext"), "keep");
}

TEST_F(ExpressionFixture, SetIntegerAndIntegerToString) {
    // found is 1, so the result is 1 * 1024 + 3 = 1027. The failed division that follows must
    // leave that value in place.
    EXPECT_TRUE(SetIntegerEvent(services, "minspace", "found * 1024 + 3"));
    EXPECT_EQ(num("minspace"), 1027);
    EXPECT_FALSE(SetIntegerEvent(services, "minspace", "1 / 0"));
    EXPECT_EQ(num("minspace"), 1027);
    EXPECT_FALSE(SetIntegerEvent(services, "MinSpace", "1"));

    EXPECT_TRUE(IntegerToStringEvent(services, "value", "0 - 5 * minspace"));
    EXPECT_EQ(str("value"), "-5135");
    // INT_MIN is reached by subtraction because the literal 2147483648 would itself wrap. Its text
    // is the longest a 32-bit integer can have, 11 characters with the sign.
    EXPECT_TRUE(IntegerToStringEvent(services, "value", "0 - 2147483647 - 1"));
    EXPECT_EQ(str("value"), "-2147483648");
    EXPECT_FALSE(IntegerToStringEvent(services, "value", "-1"));
    EXPECT_EQ(str("value"), "-2147483648");
    EXPECT_FALSE(IntegerToStringEvent(services, "found", "1"));
}

TEST_F(ExpressionFixture, CompareStringsByCaseSetting) {
    std::strcpy(variables.findStringVariable("y"), "ABC");
    struct Case {
        int caseSensitive;
        const char* left;
        const char* right;
        std::int32_t expected;
    };
    // Results are exactly -1, 0 or 1. With case respected, "abc" against "ABC" gives 1, because
    // 'a' (97) is above 'A' (65). A string that is a prefix of the other sorts first. Both sides
    // are expanded before they are compared.
    const Case cases[] = {
        {1, "abc", "abc", 0},  {1, "abc", "$y", 1},  {0, "abc", "$y", 0},
        {0, "a", "b", -1},     {1, "b", "a", 1},     {0, "ab", "abc", -1},
        {0, "$i", "c:\\pellam", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        // 99 is not a possible comparison result, so a call that succeeds without storing anything
        // is caught.
        num("keyExist") = 99;
        ASSERT_TRUE(CompareStringsEvent(services, c.caseSensitive, c.left, c.right, "keyExist"));
        EXPECT_EQ(num("keyExist"), c.expected);
    }
    num("keyExist") = 99;
    // A failed expansion on either side leaves no valid order to store, so the target keeps its
    // old value.
    EXPECT_FALSE(CompareStringsEvent(services, 0, "a", "$nosuch", "keyExist"));
    EXPECT_EQ(num("keyExist"), 99);
    EXPECT_FALSE(CompareStringsEvent(services, 0, "a", "a", "nosuch"));
}

TEST_F(ExpressionFixture, StringToIntegerAcceptsExactlyOneNumber) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t expected;
        const char* shown;  // the expanded text in the report
    };
    // Unlike evaluate, this conversion accepts a leading sign and refuses numbers outside 32 bits
    // instead of wrapping them. Blanks around the number are allowed, but any other text after it
    // makes the whole conversion fail, so "42a" does not yield 42.
    const Case cases[] = {
        {"  42", true, 42, nullptr},
        {"42 ", true, 42, nullptr},
        {"\t-17", true, -17, nullptr},
        {"+8", true, 8, nullptr},
        {"$value", true, 12, nullptr},
        {"2147483647", true, INT_MAX, nullptr},
        {"-2147483648", true, INT_MIN, nullptr},
        {"42a", false, 0, "42a"},
        {"42 7", false, 0, "42 7"},
        {"$value x", false, 0, "12 x"},
        {"", false, 0, ""},
        {"   ", false, 0, "   "},
        {"-", false, 0, "-"},
        {"0x10", false, 0, "0x10"},
        {"99999999999", false, 0, "99999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host.reports.clear();
        num("minspace") = 555;
        EXPECT_EQ(StringToIntegerEvent(services, "minspace", c.text), c.ok);
        if (c.ok) {
            EXPECT_EQ(num("minspace"), c.expected);
            EXPECT_TRUE(host.reports.empty());
        } else {
            // The target is written only after the whole text has converted, so a failure keeps
            // 555. The report quotes the expanded text: "$value x" appears as "12 x".
            EXPECT_EQ(num("minspace"), 555);
            EXPECT_EQ(onlyReport(), std::string("Unable to convert ") + c.shown + " to integer");
        }
    }
    EXPECT_FALSE(StringToIntegerEvent(services, "value", "1"));  // a string variable
}

TEST_F(ExpressionFixture, SplitPathGivesDirectoryAndName) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    };
    // The cut is at the last slash or backslash, which belongs to neither part. Without one, a
    // drive colon ends the directory and stays in it. "C:\setup.inf" and "C:setup.inf" therefore
    // both give "C:", and the two parts alone cannot tell them apart.
    const Case cases[] = {
        {"C:\\Pellam\\bin\\pellam.exe", "C:\\Pellam\\bin", "pellam.exe"},
        {"$i\\readme.txt", "C:\\Pellam", "readme.txt"},
        {"C:\\setup.inf", "C:", "setup.inf"},
        {"C:setup.inf", "C:", "setup.inf"},
        {"setup.inf", "", "setup.inf"},
        {"C:\\Pellam\\", "C:\\Pellam", ""},
        {"\\\\server\\share\\a.b.c", "\\\\server\\share", "a.b.c"},
        {"d/e/f.txt", "d/e", "f.txt"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(SplitPathEvent(services, c.path, "progdir", "value"));
        EXPECT_EQ(str("progdir"), c.dir);
        EXPECT_EQ(str("value"), c.name);
    }
    std::strcpy(variables.findStringVariable("value"), "untouched");
    // An empty or null target name means that this part is not wanted. The call still succeeds and
    // stores the other part.
    ASSERT_TRUE(SplitPathEvent(services, "C:\\x\\y.z", "progdir", ""));
    EXPECT_EQ(str("progdir"), "C:\\x");
    EXPECT_EQ(str("value"), "untouched");
    ASSERT_TRUE(SplitPathEvent(services, "C:\\x\\y.z", nullptr, "value"));
    EXPECT_EQ(str("value"), "y.z");
    // A name that finds nothing fails before anything is written.
    EXPECT_FALSE(SplitPathEvent(services, "C:\\q\\r.s", "progdir", "nosuch"));
    // Both target names are resolved before either is stored to, so progdir keeps the value from
    // the earlier split.
    EXPECT_EQ(str("progdir"), "C:\\x");
    EXPECT_FALSE(SplitPathEvent(services, "$nosuch", "progdir", "value"));
    EXPECT_EQ(str("progdir"), "C:\\x");
}

TEST_F(ExpressionFixture, ArgumentWordsAreSeparatedByBlanks) {
    struct Case {
        const char* text;
        std::int32_t count;
    };
    // A run of spaces counts as one separator, and spaces at either end add no word. A tab does
    // not separate, so "tab" and "inside" form a single word.
    const Case cases[] = {
        {"", 0}, {"   ", 0}, {"-q", 1}, {"-q  /d=C:\\x  last", 3}, {"  lead trail  ", 2},
        {"tab\tinside", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(GetArgumentCountEvent(services, c.text, "found"));
        EXPECT_EQ(num("found"), c.count);
    }
    EXPECT_FALSE(GetArgumentCountEvent(services, "a", "Found"));
}

TEST_F(ExpressionFixture, GetArgumentPicksAWordOrReportsItsAbsence) {
    // Words are numbered from 0: "-q", then "/d=C:\x", a tab and "y" as one word, then "last".
    // With found at 1, "found + 1" picks the third.
    const char* args = "  -q  /d=C:\\x\ty  last";
    EXPECT_TRUE(GetArgumentEvent(services, args, "w", "0"));
    EXPECT_EQ(str("w"), "-q");
    EXPECT_TRUE(GetArgumentEvent(services, args, "w", "found"));
    EXPECT_EQ(str("w"), "/d=C:\\x\ty");
    EXPECT_TRUE(GetArgumentEvent(services, args, "w", "found + 1"));
    EXPECT_EQ(str("w"), "last");

    host.reports.clear();
    // An index without a word is reported, yet the event returns true and leaves the variable
    // alone. A caller cannot detect this from the return value. Negative indexes behave the same
    // way.
    EXPECT_TRUE(GetArgumentEvent(services, args, "w", "3"));
    EXPECT_EQ(onlyReport(), "No argument at 3");
    EXPECT_EQ(str("w"), "last");
    host.reports.clear();
    num("minspace") = -1;
    EXPECT_TRUE(GetArgumentEvent(services, args, "w", "minspace"));
    EXPECT_EQ(onlyReport(), "No argument at -1");

    host.reports.clear();
    // An index that cannot be evaluated fails the event, in contrast to a valid index that finds
    // no word.
    EXPECT_FALSE(GetArgumentEvent(services, args, "w", "1 /"));
    EXPECT_EQ(onlyReport(), "Syntax error in expression 1 /");
    EXPECT_FALSE(GetArgumentEvent(services, args, "W", "0"));

    // A word must fit in 255 characters; a longer one fails and leaves the target unchanged
    // instead of storing a cut copy.
    const std::string longWord(300, 'z');
    host.reports.clear();
    EXPECT_FALSE(GetArgumentEvent(services, ("a " + longWord).c_str(), "w", "1"));
    EXPECT_EQ(onlyReport(), "Argument 1 is longer than 255 characters");
    EXPECT_EQ(str("w"), "last");
}

TEST_F(ExpressionFixture, ReportsAreCutTo512Characters) {
    // The full message would have 31 + 7 + 1000 = 1038 characters, so it has to be cut to reach
    // the limit.
    const std::string text = "$nosuch" + std::string(1000, 'x');
    char out[16];
    EXPECT_FALSE(services.expand(text.c_str(), out, sizeof out));
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].size(), kReportMaxLength);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the cut removes the end and keeps the reason and the start of the expression.
    EXPECT_EQ(host.reports[0].rfind("Unknown variable in expression $nosuchxxx", 0), 0u);
}

}  // namespace
}  // namespace pellam::installer
