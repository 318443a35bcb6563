#pragma once
// The command the X11 launcher starts the IDE's JVM with, and the texts it
// prints when that fails.

#include <functional>
#include <string>
#include <vector>

#include "core/launch/xlauncher_options.h"

namespace pellam::launch {

// What the JVM is run from when the program cannot be executed, relative to
// the installation directory.
inline constexpr char kBundledJava[] = "jdk/bin/java";

// javaPath, or "java" to be found along the search path.
std::string JvmProgram(const XLauncherOptions& options);

// classPath when set; otherwise "pellam.jar", with the tools.jar of the JDK
// that holds an absolute program ("<dir>/../lib/tools.jar") when `exists`
// says it is there.
std::string JvmClassPath(const XLauncherOptions& options, const std::string& program,
                         const std::function<bool(const std::string& path)>& exists);

// The program, the JVM arguments, "-classpath", the class path, "Vantor",
// "-i", the IDE arguments, and "-j" with javaDir when there is one.
std::vector<std::string> JvmArguments(const XLauncherOptions& options, const std::string& program,
                                      const std::string& classPath);

// The report of a JVM that could not be executed. `bundledExists` tells
// whether kBundledJava was there; `errorNumber` is then the error of
// executing it, else the error of looking for it.
std::string JvmStartFailureText(const std::string& program, bool bundledExists, int errorNumber);

}  // namespace pellam::launch
