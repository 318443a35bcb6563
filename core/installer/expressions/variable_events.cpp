#include "core/installer/expressions/variable_events.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace pellam::installer {

namespace {

// Texts that are compared or converted, not stored: the size of a message field.
constexpr std::size_t kTextBufferSize = 1024;

bool Named(const char* name) { return name != nullptr && *name != '\0'; }

// The words of the argument text: runs of blanks separate, other white
// space belongs to the word.
std::vector<std::string> ArgumentWords(const char* argumentText) {
    std::vector<std::string> words;
    const char* p = argumentText != nullptr ? argumentText : "";
    while (*p != '\0') {
        while (*p == ' ') {
            ++p;
        }
        const char* start = p;
        while (*p != '\0' && *p != ' ') {
            ++p;
        }
        // Trailing blanks bring p to the NUL with nothing collected; without this test "a b "
        // would give a third, empty word.
        if (p != start) {
            words.emplace_back(start, static_cast<std::size_t>(p - start));
        }
    }
    return words;
}

// As "%d%1s" must match exactly one item: white space, an optional sign and
// digits, then nothing but white space. Values outside 32 bits do not convert.
bool ParseOneInteger(const char* text, std::int32_t& value) {
    const char* p = text;
    // The cast keeps bytes above 127 from reaching isspace as negative values, which the C library
    // does not define.
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    const char* number = p;
    if (*p == '+' || *p == '-') {
        ++p;
    }
    // Stops an empty text and a lone sign here; "+ 5" fails too, as no blank may follow the sign.
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        return false;
    }
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        ++p;
    }
    const char* end = p;
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    if (*p != '\0') {
        return false;
    }
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    char* parsedEnd = nullptr;
    const long long parsed = std::strtoll(number, &parsedEnd, 10);
    // ERANGE catches what overflows long long; the two limits catch the rest, such as 2147483648,
    // one above the largest value.
    if (errno == ERANGE || parsedEnd != end || parsed < std::numeric_limits<std::int32_t>::min() ||
        parsed > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    value = static_cast<std::int32_t>(parsed);
    return true;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool SetStringEvent(ExpressionServices& services, const char* variable, const char* text) {
    char* target = services.stringVariable(variable);
    if (target == nullptr) {
        return false;
    }
    // As large as the variable itself, so whatever expands into it also fits the target.
    char value[kStringVariableSize];
    if (!services.expand(text, value, sizeof value)) {
        return false;
    }
    std::memcpy(target, value, std::strlen(value) + 1);
    return true;
}

bool SetIntegerEvent(ExpressionServices& services, const char* variable, const char* expression) {
    std::int32_t* target = services.intVariable(variable);
    if (target == nullptr) {
        return false;
    }
    return services.evaluate(expression, *target);
}

bool CompareStringsEvent(ExpressionServices& services, std::int32_t caseSensitive, const char* left,
                         const char* right, const char* variable) {
    std::int32_t* target = services.intVariable(variable);
    if (target == nullptr) {
        return false;
    }
    std::vector<char> a(kTextBufferSize);
    std::vector<char> b(kTextBufferSize);
    if (!services.expand(left, a.data(), a.size()) || !services.expand(right, b.data(), b.size())) {
        return false;
    }
    // Only the sign of the host's answer is kept: -7 would be stored as -1.
    const int order = services.host().compareStrings(a.data(), b.data(), caseSensitive != 0);
    *target = order < 0 ? -1 : (order > 0 ? 1 : 0);
    return true;
}

bool IntegerToStringEvent(ExpressionServices& services, const char* variable, const char* expression) {
    char* target = services.stringVariable(variable);
    if (target == nullptr) {
        return false;
    }
    std::int32_t value = 0;
    if (!services.evaluate(expression, value)) {
        return false;
    }
    std::snprintf(target, kStringVariableSize, "%d", static_cast<int>(value));
    return true;
}

bool StringToIntegerEvent(ExpressionServices& services, const char* variable, const char* text) {
    std::int32_t* target = services.intVariable(variable);
    if (target == nullptr) {
        return false;
    }
    std::vector<char> expanded(kTextBufferSize);
    if (!services.expand(text, expanded.data(), expanded.size())) {
        return false;
    }
    // The target is written only when the whole text converts, so "12x" is reported and leaves it
    // unchanged.
    if (!ParseOneInteger(expanded.data(), *target)) {
        services.report("Unable to convert %s to integer", expanded.data());
        return false;
    }
    return true;
}

bool SplitPathEvent(ExpressionServices& services, const char* path, const char* dirVariable,
                    const char* nameVariable) {
    char* dirTarget = nullptr;
    char* nameTarget = nullptr;
    // A wanted variable that does not exist fails the event here, before either target is written;
    // an unwanted one keeps a null target.
    if (Named(dirVariable) && (dirTarget = services.stringVariable(dirVariable)) == nullptr) {
        return false;
    }
    if (Named(nameVariable) && (nameTarget = services.stringVariable(nameVariable)) == nullptr) {
        return false;
    }
    char expanded[kStringVariableSize];
    if (!services.expand(path, expanded, sizeof expanded)) {
        return false;
    }
    // Drive ("C:"), then everything up to the last separator is the directory.
    const std::string whole(expanded);
    const std::size_t driveLength = whole.size() >= 2 && whole[1] == ':' ? 2 : 0;
    // With "C:name" the name starts right after the drive, at 2, so the drive alone becomes the
    // directory.
    std::size_t nameStart = driveLength;
    for (std::size_t i = driveLength; i < whole.size(); ++i) {
        if (IsSeparator(whole[i])) {
            nameStart = i + 1;
        }
    }
    std::string directory = whole.substr(0, nameStart);
    // "C:\dir\x.txt" has nameStart 7: "C:\dir\" loses its last separator, and "x.txt" is the name.
    // "C:\x.txt" gives just "C:".
    if (directory.size() > driveLength && IsSeparator(directory.back())) {
        directory.pop_back();
    }
    const std::string name = whole.substr(nameStart);
    // Both parts are shorter than the expanded path, which fit a variable.
    if (dirTarget != nullptr) {
        std::memcpy(dirTarget, directory.c_str(), directory.size() + 1);
    }
    // Written second, so the name wins when both parts are sent to one variable.
    if (nameTarget != nullptr) {
        std::memcpy(nameTarget, name.c_str(), name.size() + 1);
    }
    return true;
}

bool GetArgumentCountEvent(ExpressionServices& services, const char* argumentText, const char* variable) {
    std::int32_t* target = services.intVariable(variable);
    if (target == nullptr) {
        return false;
    }
    *target = static_cast<std::int32_t>(ArgumentWords(argumentText).size());
    return true;
}

bool GetArgumentEvent(ExpressionServices& services, const char* argumentText, const char* variable,
                      const char* expression) {
    char* target = services.stringVariable(variable);
    if (target == nullptr) {
        return false;
    }
    std::int32_t n = 0;
    // The index is evaluated before the words are counted, so a failing expression fails the event
    // even when no argument is given.
    if (!services.evaluate(expression, n)) {
        return false;
    }
    const std::vector<std::string> words = ArgumentWords(argumentText);
    if (n < 0 || static_cast<std::size_t>(n) >= words.size()) {
        services.report("No argument at %d", static_cast<int>(n));
        return true;
    }
    const std::string& word = words[static_cast<std::size_t>(n)];
    // A word of 255 characters just fits with its NUL; 256 would overrun the target.
    if (word.size() >= kStringVariableSize) {
        services.report("Argument %d is longer than %d characters", static_cast<int>(n),
                        static_cast<int>(kStringVariableSize - 1));
        return false;
    }
    std::memcpy(target, word.c_str(), word.size() + 1);
    return true;
}

}  // namespace pellam::installer
