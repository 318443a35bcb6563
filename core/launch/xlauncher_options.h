#pragma once
// The X11 launcher's options: its environment variables and its command line.
// Kept free of X11 and POSIX calls so that the rules can be tested anywhere.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellam::launch {

struct XLauncherOptions {
    std::optional<std::string> homeDir;     // the JVM runs there
    std::optional<std::string> javaPath;    // program to execute; "java" when none
    std::optional<std::string> classPath;   // used unchanged when set
    std::optional<std::string> extensions;  // passed on as -e
    std::optional<std::string> javaDir;     // from -Ia only; passed on as -j
    std::optional<std::string> fileName;    // the last argument
    int lineNumber = -1;
    char language = ' ';
    std::vector<std::string> jvmArguments;
    std::vector<std::string> ideArguments;
};

struct XLauncherCommandLine {
    enum class Action { Run, Usage, BadArgument };
    Action action = Action::Run;
    XLauncherOptions options;
    // For Usage and BadArgument: the complete text for standard error and the
    // status the program ends with.
    std::string message;
    int exitStatus = 0;
};

// Looks up an environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The usage text, formatted with the program's name as invoked.
std::string FormatXLauncherUsage(const std::string& programName);

// Reads PELLAM_HOME, PELLAM_JAVA, PELLAM_CLASSPATH and PELLAM_EXTENSIONS, then
// arguments[1..]; arguments[0] is the program's name as invoked. An empty
// environment value counts as not set.
XLauncherCommandLine ParseXLauncherCommandLine(const std::vector<std::string>& arguments,
                                               const EnvironmentLookup& environment);

}  // namespace pellam::launch
