// Language texts filled in with their arguments, wsprintf style, without
// trusting the format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/installer/oplog/text_format.h"

namespace pellam::installer {
namespace {

// Each row pairs a format and its arguments with the exact text expected, and a failing row prints
// its format.
TEST(FormatText, ConversionsFlagsAndDamagedFormats) {
    struct Case {
        const char* format;
        std::vector<TextArgument> arguments;
        std::string expected;
    };
    // The sign counts toward the width and stays in front of the zeros: -42 under %05d gives
    // -0042. For %u, -1 is taken as 32 unsigned bits, hence 4294967295.
    const Case cases[] = {
        {"File: %s", {"C:\\a"}, "File: C:\\a"},
        {"%s=%d", {"key", 5}, "key=5"},
        {"[%5d][%-5d][%05d]", {42, 42, -42}, "[   42][42   ][-0042]"},
        {"[%8s][%-8s][%.3s]", {"abc", "abc", "abcdef"}, "[     abc][abc     ][abc]"},
        {"%x %X %#x %u", {255, 255, 255, -1}, "ff FF 0xff 4294967295"},
        {"%ld %lu %hd", {7, 8, 9}, "7 8 9"},
        {"%c%c", {'O', 'K'}, "OK"},
        {"100%% done", {}, "100% done"},
        {"%.4d", {7}, "0007"},
        // Arguments missing, of the other type, or an unknown conversion.
        {"%s and %s", {"one"}, "one and "},
        {"%d", {"text"}, "0"},
        {"%s", {12}, "12"},
        {"%n%p%f", {"x"}, "npf"},
        {"ends with %", {}, "ends with "},
        {"%-", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatText(c.format, c.arguments), c.expected) << c.format;
    }
}

TEST(FormatText, HugeWidthsAreCut) {
    std::string text = FormatText("%999999999d|%.99999999s", {1, "abc"});
    // The width is cut to 1024, so the 1 is padded to 1024 characters; the bar and abc bring the
    // total to 1028. A precision only shortens a string, so the huge one leaves abc whole.
    EXPECT_EQ(text.size(), 1024u + 1 + 3);
}

}  // namespace
}  // namespace pellam::installer
