#include "core/installer/expressions/text_expansion.h"

#include <cctype>
#include <cstring>
#include <string>

namespace pellam::installer {

namespace {

bool IsNameStart(char c) { return c == '_' || std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsNamePart(char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Collects the result up to the caller's capacity (size - 1 characters and
// the NUL); an append that would go beyond it fails and adds nothing.
class BoundedOutput {
public:
    // `size` must be at least 1, or the limit would wrap to a huge number; ExpandText returns
    // before this for 0.
    explicit BoundedOutput(std::size_t size) : limit_(size - 1) {}
    bool append(const char* text, std::size_t length) {
        // Compared by subtraction, which can't wrap because the text never exceeds the limit;
        // adding the lengths could overflow.
        if (length > limit_ - text_.size()) {
            return false;
        }
        text_.append(text, length);
        return true;
    }
    bool append(char c) { return append(&c, 1); }
    const std::string& text() const { return text_; }

private:
    std::size_t limit_;
    std::string text_;
};

}  // namespace

ExpansionResult ExpandText(const char* text, const NameResolver& resolve, char* out, std::size_t size) {
    if (size == 0) {
        return ExpansionResult::TooLong;
    }
    // The result is built apart from `out`, so that a text may expand into
    // the very variable it reads.
    BoundedOutput output(size);

    auto fail = [&](ExpansionResult why) {
        out[0] = '\0';
        return why;
    };
    auto appendValue = [&](const std::string& name) -> ExpansionResult {
        const char* value = resolve(name.c_str());
        if (value == nullptr) {
            return ExpansionResult::UnknownName;
        }
        return output.append(value, std::strlen(value)) ? ExpansionResult::Ok : ExpansionResult::TooLong;
    };

    const char* p = text != nullptr ? text : "";
    while (*p != '\0') {
        if (*p != '$') {
            if (!output.append(*p)) {
                return fail(ExpansionResult::TooLong);
            }
            ++p;
            continue;
        }
        const char next = p[1];
        // A "$" at the very end stands for itself. The loop must stop here, as stepping two
        // characters would pass the NUL.
        if (next == '\0') {
            if (!output.append('$')) {
                return fail(ExpansionResult::TooLong);
            }
            break;
        }
        // "$$" gives one "$", so "$$dir" comes out as the literal "$dir".
        if (next == '$') {
            if (!output.append('$')) {
                return fail(ExpansionResult::TooLong);
            }
            p += 2;
            continue;
        }
        // Braces mark where a name ends: "${dir}2" reads dir and adds "2", while "$dir2" reads
        // dir2. A digit may come first only in this form.
        if (next == '{') {
            const char* start = p + 2;
            const char* end = start;
            while (*end != '}') {
                if (!IsNamePart(*end)) {  // also the end of the text: no "}"
                    return fail(ExpansionResult::BadName);
                }
                ++end;
            }
            const ExpansionResult r = appendValue(std::string(start, static_cast<std::size_t>(end - start)));
            if (r != ExpansionResult::Ok) {
                return fail(r);
            }
            p = end + 1;
            continue;
        }
        if (IsNameStart(next)) {
            const char* start = p + 1;
            const char* end = start + 1;
            while (IsNamePart(*end)) {
                ++end;
            }
            const ExpansionResult r = appendValue(std::string(start, static_cast<std::size_t>(end - start)));
            if (r != ExpansionResult::Ok) {
                return fail(r);
            }
            p = end;
            continue;
        }
        // A "$" before any other character is no reference, so both are kept: "$5" stays "$5".
        if (!output.append(p, 2)) {
            return fail(ExpansionResult::TooLong);
        }
        p += 2;
    }
    const std::string& result = output.text();
    // The bound kept one byte free, so the text and its NUL fit in `size`.
    std::memcpy(out, result.data(), result.size());
    out[result.size()] = '\0';
    return ExpansionResult::Ok;
}

}  // namespace pellam::installer
