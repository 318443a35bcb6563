#include "core/launch/xlauncher_jvm.h"

#include <cerrno>

namespace pellam::launch {

std::string JvmProgram(const XLauncherOptions& options) { return options.javaPath.value_or("java"); }

std::string JvmClassPath(const XLauncherOptions& options, const std::string& program,
                         const std::function<bool(const std::string& path)>& exists) {
    if (options.classPath) return *options.classPath;
    // A bare name such as "java" does not tell where its JDK lies, so tools.jar is looked for only
    // beside an absolute program.
    if (program.empty() || program[0] != '/') return "pellam.jar";
    // "/opt/jdk/bin/java" gives "/opt/jdk/bin/../lib/tools.jar".
    const std::string tools = program.substr(0, program.rfind('/')) + "/../lib/tools.jar";
    if (exists && exists(tools)) return "pellam.jar:" + tools;
    return "pellam.jar";
}

std::vector<std::string> JvmArguments(const XLauncherOptions& options, const std::string& program,
                                      const std::string& classPath) {
    std::vector<std::string> args{program};
    // JVM options must come before the class name "Vantor"; the JVM passes whatever follows the
    // class name to the program.
    args.insert(args.end(), options.jvmArguments.begin(), options.jvmArguments.end());
    args.insert(args.end(), {"-classpath", classPath, "Vantor", "-i"});
    args.insert(args.end(), options.ideArguments.begin(), options.ideArguments.end());
    if (options.javaDir) args.insert(args.end(), {"-j", *options.javaDir});
    return args;
}

std::string JvmStartFailureText(const std::string& program, bool bundledExists, int errorNumber) {
    std::string text;
    // If the bundled program exists, ENOENT comes from executing it, so it is reported by number
    // and not as "not found".
    if (!bundledExists && errorNumber == ENOENT)
        text = "\n\nPellam exec error: command \"" + program + "\" not found.\n";
    else
        text = "\n\nPellam exec error: errno " + std::to_string(errorNumber) + ".\n";
    return text + "Unable to run pellam.\n\n";
}

}  // namespace pellam::launch
