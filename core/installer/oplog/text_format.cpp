#include "core/installer/oplog/text_format.h"

#include <cstdio>

namespace pellam::installer {

namespace {

// Widths and precisions beyond this are cut: no text of the installer needs
// more, and a damaged format must not ask for gigabytes of padding.
constexpr int kMaxWidth = 1024;

// A plain comparison also works for negative char values, which std::isdigit does not accept.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends `body` filled up to `width`; a longer body is never cut. Left alignment fills with
// spaces whatever `fill` says, since zeros after a number would change its value.
void Pad(std::string& out, std::string_view body, int width, bool left, char fill) {
    int padding = width - static_cast<int>(body.size());
    if (padding <= 0) {
        out.append(body);
        return;
    }
    if (left) {
        out.append(body);
        out.append(static_cast<std::size_t>(padding), ' ');
        return;
    }
    // Zeros go between sign and digits: "-42" at width 6 becomes "-00042", not "000-42".
    if (fill == '0' && !body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) {
        out.push_back(body[0]);
        out.append(static_cast<std::size_t>(padding), '0');
        out.append(body.substr(1));
        return;
    }
    out.append(static_cast<std::size_t>(padding), fill);
    out.append(body);
}

}  // namespace

std::string FormatText(std::string_view format, const std::vector<TextArgument>& arguments) {
    std::string out;
    // Counts used arguments. It moves only for a known conversion, so "%%" and unknown letters
    // take none.
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i++];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (i >= format.size()) break;  // a lone % at the end prints nothing
        if (format[i] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        bool left = false, zero = false, plus = false, space = false, alternate = false;
        // Flags may come in any order and repeat. A 0 is a flag only here; after the first other
        // digit it belongs to the width.
        for (; i < format.size(); ++i) {
            char f = format[i];
            if (f == '-') left = true;
            else if (f == '0') zero = true;
            else if (f == '+') plus = true;
            else if (f == ' ') space = true;
            else if (f == '#') alternate = true;
            else break;
        }
        int width = 0;
        for (; i < format.size() && IsDigit(format[i]); ++i) {
            // Digits beyond the limit are still skipped but no longer added, so the number cannot
            // overflow: it reaches at most 10239 before the cut to 1024.
            if (width < kMaxWidth) width = width * 10 + (format[i] - '0');
        }
        if (width > kMaxWidth) width = kMaxWidth;
        // -1 means no precision was given, which differs from 0: "%.s" prints no text at all.
        int precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = 0;
            for (; i < format.size() && IsDigit(format[i]); ++i) {
                if (precision < kMaxWidth) precision = precision * 10 + (format[i] - '0');
            }
            if (precision > kMaxWidth) precision = kMaxWidth;
        }
        while (i < format.size() && (format[i] == 'l' || format[i] == 'h' || format[i] == 'L')) ++i;
        if (i >= format.size()) break;
        char conversion = format[i++];
        if (conversion != 's' && conversion != 'S' && conversion != 'd' && conversion != 'i' && conversion != 'u' &&
            conversion != 'x' && conversion != 'X' && conversion != 'c') {
            // Not a conversion wsprintf knows: the character itself.
            out.push_back(conversion);
            continue;
        }
        // With the arguments used up, the specification prints nothing and the text after it still
        // appears.
        if (next >= arguments.size()) continue;
        const TextArgument& argument = arguments[next++];
        char fill = (zero && !left) ? '0' : ' ';

        if (conversion == 's' || conversion == 'S') {
            // Declared outside the branch because `body` may point into it until Pad has run.
            std::string digits;
            std::string_view body;
            if (argument.isText()) {
                body = argument.text();
            } else {
                digits = std::to_string(argument.number());
                body = digits;
            }
            // For text the precision is a maximum: "%.3s" turns "abcdef" into "abc".
            if (precision >= 0 && body.size() > static_cast<std::size_t>(precision)) body = body.substr(0, precision);
            Pad(out, body, width, left, fill);
            continue;
        }
        std::int32_t number = argument.isText() ? 0 : argument.number();
        if (conversion == 'c') {
            char ch = static_cast<char>(number & 0xFF);
            Pad(out, std::string_view(&ch, 1), width, left, fill);
            continue;
        }
        // Large enough for a 32-bit number with sign or prefix; longer precision is added later in
        // a std::string.
        char buffer[64];
        if (conversion == 'd' || conversion == 'i') {
            std::snprintf(buffer, sizeof buffer, plus ? "%+ld" : (space ? "% ld" : "%ld"), static_cast<long>(number));
        } else if (conversion == 'u') {
            // The step through 32 bits keeps -1 at 4294967295 where long has 64 bits.
            std::snprintf(buffer, sizeof buffer, "%lu", static_cast<unsigned long>(static_cast<std::uint32_t>(number)));
        } else {
            const char* pattern = conversion == 'x' ? (alternate ? "%#lx" : "%lx") : (alternate ? "%#lX" : "%lX");
            std::snprintf(buffer, sizeof buffer, pattern, static_cast<unsigned long>(static_cast<std::uint32_t>(number)));
        }
        std::string body = buffer;
        if (precision >= 0) {
            // Minimum number of digits, as printf does for integers.
            std::size_t sign = (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
            std::size_t digits = body.size() - sign;
            // "%.5d" with -42 has two digits, so three zeros go in after the sign: "-00042".
            if (digits < static_cast<std::size_t>(precision)) {
                body.insert(sign, static_cast<std::size_t>(precision) - digits, '0');
            }
            // A precision overrides the 0 flag: "%08.3d" with 5 gives five spaces and "005".
            fill = ' ';
        }
        Pad(out, body, width, left, fill);
    }
    return out;
}

}  // namespace pellam::installer
