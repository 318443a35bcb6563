#pragma once
// The Windows launcher's option record and the parser that fills it from the
// stored arguments and the command line. Plain logic: no window system.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::launch {

struct LaunchOptions {
    std::string javaPath;      // -a
    std::string homeDir;       // -j
    std::string classPath;     // -cp
    std::string extensions;    // -e
    std::string jvmOptions;    // each -Jx appends " x"
    std::string ideOptions;    // each -d v appends " -d v"
    std::string fileName;      // the last argument, when it is a value nobody waits for
    std::int32_t lineNumber = -1;  // -l
    char language = ' ';       // first character of -g
    bool openConsole = false;  // -c
    bool noFontCheck = false;  // -nofontcheck
    std::string errorMessage;  // the first parse error, or the usage text for -h
    std::string pendingFlag;   // a flag waiting for its value
};

// Shown for -h.
extern const char kUsageText[];

// One step of the parser. `text` is the argument without its "-" or "/" when
// `isFlag`. Errors only land in options.errorMessage; the first one stays.
void ParseArgument(LaunchOptions& options, const std::string& text, bool isFlag, bool isLast);

// The stored arguments' tokens: maximal runs of characters other than blank
// and tab.
std::vector<std::string> SplitStoredArguments(std::string_view value);

// Feeds each token of a stored Arguments value to ParseArgument, with isLast
// false; a token starting with "-" or "/" is a flag.
void ParseStoredArguments(LaunchOptions& options, std::string_view value);

// The decimal integer at the start of `text` as a "%d" conversion reads it
// (leading white space and a sign allowed); false when there is none.
bool ReadDecimal(std::string_view text, std::int32_t* value);

}  // namespace pellam::launch
