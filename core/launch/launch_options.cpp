#include "core/launch/launch_options.h"

namespace pellam::launch {

const char kUsageText[] =
    "Usage:  pellam.exe  <-l line_number>  <-g language>  <-j pellam_home>\n"
    " <-a pellam_java> <-cp pellam_classpath> <-Jjvm_arg>*  <filename>\n"
    "\n"
    "See the Pellam HTML documentation on \"Running Pellam\" for a\n"
    "description of these flags.\n";

namespace {

// The usage text goes through here too, so a -h after an earlier error leaves that error in place.
void SetError(LaunchOptions& options, const std::string& message) {
    if (options.errorMessage.empty()) options.errorMessage = message;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void ParseFlag(LaunchOptions& options, const std::string& flag, bool isLast) {
    // "J-Xmx64m" appends " -Xmx64m". A bare "J" fails the size test and is handled further down
    // like a flag that waits for a value.
    if (flag.size() > 1 && flag[0] == 'J') {
        options.jvmOptions += ' ';
        options.jvmOptions.append(flag, 1, std::string::npos);
        options.pendingFlag.clear();
    } else if (flag == "h") {
        SetError(options, kUsageText);
        options.pendingFlag.clear();
    } else if (flag == "c") {
        // This flag and -nofontcheck leave pendingFlag alone, so in "-l -c 5" the 5 still goes to
        // -l.
        options.openConsole = true;
    } else if (flag == "nofontcheck") {
        options.noFontCheck = true;
    } else if (isLast) {
        SetError(options, "Last argument is flag \"" + flag + "\".");
    } else {
        // The name is not checked yet: ParseValue reports an unknown flag when its value arrives.
        // A flag already waiting is replaced.
        options.pendingFlag = flag;
    }
}

void ParseValue(LaunchOptions& options, const std::string& value, bool isLast) {
    // A reference, not a copy, so pendingFlag may be cleared only after the last use of flag.
    const std::string& flag = options.pendingFlag;
    if (flag == "l") {
        std::int32_t number = 0;
        // Text without a leading number leaves lineNumber as it was; "12abc" gives 12.
        if (ReadDecimal(value, &number)) options.lineNumber = number;
    } else if (flag == "g" && !value.empty()) {
        options.language = value[0];
    } else if (flag == "a") {
        options.javaPath = value;
    } else if (flag == "e") {
        options.extensions = value;
    } else if (flag == "j") {
        options.homeDir = value;
    } else if (flag == "cp") {
        options.classPath = value;
    } else if (flag == "d") {
        options.ideOptions += " -d ";
        options.ideOptions += value;
    } else if (!flag.empty()) {
        SetError(options, "Unknown flag \"" + flag + "\".");
    } else if (isLast) {
        options.fileName = value;
    } else {
        SetError(options, "Argument \"" + value + "\" appears to be a filename, but is not the last argument.");
    }
    options.pendingFlag.clear();
}

}  // namespace

bool ReadDecimal(std::string_view text, std::int32_t* value) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Failing here leaves *value untouched, so callers keep their default.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    // Wraps on overflow as the C runtime's conversion does, instead of
    // leaving the behaviour undefined.
    std::uint32_t number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        number = number * 10u + static_cast<std::uint32_t>(text[i] - '0');
    // Negating as unsigned avoids signed overflow: "-2147483648" becomes 0x80000000, which
    // converts to the smallest int32.
    if (negative) number = 0u - number;
    *value = static_cast<std::int32_t>(number);
    return true;
}

void ParseArgument(LaunchOptions& options, const std::string& text, bool isFlag, bool isLast) {
    if (isFlag) ParseFlag(options, text, isLast);
    else ParseValue(options, text, isLast);
}

std::vector<std::string> SplitStoredArguments(std::string_view value) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
        size_t start = i;
        while (i < value.size() && value[i] != ' ' && value[i] != '\t') ++i;
        // Trailing blanks give an empty run, which is dropped. ParseStoredArguments relies on this
        // when it reads token[0].
        if (i > start) tokens.emplace_back(value.substr(start, i - start));
    }
    return tokens;
}

void ParseStoredArguments(LaunchOptions& options, std::string_view value) {
    for (const std::string& token : SplitStoredArguments(value)) {
        const bool isFlag = token[0] == '-' || token[0] == '/';
        // With isLast false, a bare file name is reported as misplaced, and a flag at the end
        // stays pending and takes the first value parsed next into the same options.
        ParseArgument(options, isFlag ? token.substr(1) : token, isFlag, false);
    }
}

}  // namespace pellam::launch
