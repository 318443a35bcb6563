#pragma once
// Filling in a language text with its arguments, the way wsprintf does
// (%s, %d, %i, %u, %x, %X, %c, %%, with flags, width, precision and the
// l/h size prefixes). The format comes from a language module, that is from
// outside the program, so it is interpreted here against the arguments
// actually given rather than handed to the C library: a conversion without
// an argument prints nothing, a number printed as %s shows its digits, a
// text printed as a number shows 0, and nothing can read or write beyond
// the arguments.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::installer {

class TextArgument {
public:
    TextArgument(std::string_view text) : isText_(true), text_(text) {}
    TextArgument(const char* text) : isText_(true), text_(text ? text : "") {}
    TextArgument(const std::string& text) : isText_(true), text_(text) {}
    TextArgument(std::int32_t number) : isText_(false), number_(number) {}

    bool isText() const { return isText_; }
    std::string_view text() const { return text_; }
    std::int32_t number() const { return number_; }

private:
    bool isText_;
    std::string_view text_;
    std::int32_t number_ = 0;
};

std::string FormatText(std::string_view format, const std::vector<TextArgument>& arguments);

}  // namespace pellam::installer
