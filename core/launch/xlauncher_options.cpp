#include "core/launch/xlauncher_options.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace pellam::launch {

namespace {

const char kUsageFormat1[] = "\n\nUsage:  ";
const char kUsageFormat2[] =
    "  <-l line_number>  <-g language>  <-j pellam_home> <-a pellam_java> <-e pellam_extensions> "
    "<-cp pellam_classpath> <-Jjvm_arg>*  <filename>\n\n"
    "      See the Pellam HTML documentation on \"Running Pellam\" for a\n"
    "      description of these flags.\n\n";

// An empty lookup function, an unset variable and an empty one all give nothing. The value is
// copied, so the result does not depend on the buffer behind the pointer.
std::optional<std::string> FromEnvironment(const EnvironmentLookup& environment, const char* name) {
    const char* value = environment ? environment(name) : nullptr;
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// Reads a leading decimal number the way "%d" does (blanks, a sign, digits);
// nothing when there is none or it does not fit an int.
std::optional<int> ReadNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // The bound is one above INT_MAX so that the digits of "-2147483648" get through to the
        // negation. Testing after each digit also keeps value far from overflowing long long.
        if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    // Turns away a positive 2147483648, which the bound in the loop lets pass.
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

std::string FormatXLauncherUsage(const std::string& programName) {
    return kUsageFormat1 + programName + kUsageFormat2;
}

XLauncherCommandLine ParseXLauncherCommandLine(const std::vector<std::string>& arguments,
                                               const EnvironmentLookup& environment) {
    XLauncherCommandLine result;
    XLauncherOptions& o = result.options;
    o.homeDir = FromEnvironment(environment, "PELLAM_HOME");
    o.javaPath = FromEnvironment(environment, "PELLAM_JAVA");
    o.classPath = FromEnvironment(environment, "PELLAM_CLASSPATH");
    o.extensions = FromEnvironment(environment, "PELLAM_EXTENSIONS");

    const std::string programName = arguments.empty() ? std::string("xlauncher") : arguments[0];
    std::optional<std::string> overrideHome, overrideJava, overrideClassPath, overrideExtensions;

    const size_t count = arguments.size();
    for (size_t i = 1; i < count; ++i) {
        const std::string& arg = arguments[i];
        const bool last = i + 1 == count;
        // Flags with a value are recognised only when another argument follows. As the last
        // argument, "-l" is taken as the file name.
        if (!last) {
            const std::string& value = arguments[i + 1];
            bool consumed = true;
            if (arg == "-l") {
                // A value that is not a number is still consumed; lineNumber then keeps its
                // earlier value.
                if (auto number = ReadNumber(value)) o.lineNumber = *number;
            } else if (arg == "-g") {
                // An empty value would put a NUL into the request and cut it
                // short; it means "no language", like leaving -g out.
                o.language = value.empty() ? ' ' : value[0];
            } else if (arg == "-j") {
                o.homeDir = value;
            } else if (arg == "-a") {
                o.javaPath = value;
            } else if (arg == "-cp") {
                o.classPath = value;
            } else if (arg == "-e") {
                o.extensions = value;
            } else if (arg == "-Ij") {
                overrideHome = value;
            } else if (arg == "-Ia") {
                overrideJava = value;
            } else if (arg == "-Icp") {
                overrideClassPath = value;
            } else if (arg == "-Ie") {
                overrideExtensions = value;
            } else if (arg == "-d") {
                // Flag and value stay separate elements, so blanks in the value survive. Repeated
                // -d flags add up, while the other flags here keep their last value.
                o.ideArguments.push_back("-d");
                o.ideArguments.push_back(value);
            } else {
                consumed = false;
            }
            if (consumed) {
                // Steps over the value; the loop's own increment steps over the flag.
                ++i;
                continue;
            }
        }
        // A bare "-J" does not match and ends up as the file name or as a bad argument.
        if (arg.size() > 2 && arg.compare(0, 2, "-J") == 0) {
            o.jvmArguments.push_back(arg.substr(2));
        } else if (arg == "-h" || arg == "-help") {
            result.action = XLauncherCommandLine::Action::Usage;
            result.message = FormatXLauncherUsage(programName);
            result.exitStatus = 0;
            // Returns before the overrides are applied and whatever the remaining arguments are.
            return result;
        } else if (last) {
            o.fileName = arg;
        } else {
            result.action = XLauncherCommandLine::Action::BadArgument;
            result.message = "\n\nBad argument \"" + arg + "\" to pellam." + FormatXLauncherUsage(programName);
            result.exitStatus = 1;
            return result;
        }
    }

    if (overrideHome) o.homeDir = overrideHome;
    if (overrideJava) {
        o.javaPath = overrideJava;
        // "/opt/jdk/bin/java" gives the javaDir "/opt/jdk/bin"; a name without a slash leaves
        // javaDir unset. A path from -a or the environment does not set it.
        size_t slash = overrideJava->rfind('/');
        if (slash != std::string::npos) o.javaDir = overrideJava->substr(0, slash);
    }
    if (overrideClassPath) o.classPath = overrideClassPath;
    if (overrideExtensions) o.extensions = overrideExtensions;
    // Added only now that environment, -e and -Ie are settled, so -e is passed on once, behind the
    // -d pairs.
    if (o.extensions) {
        o.ideArguments.push_back("-e");
        o.ideArguments.push_back(*o.extensions);
    }
    return result;
}

}  // namespace pellam::launch
