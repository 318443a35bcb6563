#include "launcher/java_search.h"

#include "launcherstate/pellam_registry.h"
#include "launcherstate/search_for_file.h"
#include "platform/win32/environment.h"
#include "platform/win32/framework/message_box.h"
#include "platform/win32/path_exists.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace pellam::launcher {

using win32::GetEnvironmentValue;

// Each phrase has to complete two sentences in CheckJavaCandidate: "that ... does not exist" and
// "Location of java.exe ...", so a new one needs the same grammatical form.
const char kPhraseArgument[] = "was passed as an argument to pellam.exe";
const char kPhraseEnvironment[] = "came from PELLAM_JAVA environment variable";
const char kPhraseRegistry[] = "came from registry item set using \"Configure\" program";

const char kNoJavaMessage[] =
    "Unable to locate a java executable.\n"
    "Java 1.3 or higher must be installed to run Pellam.\n\n"
    "If Java is installed, you may need to add the bin\n"
    "directory of the installation to your PATH\n"
    "environment variable.";

namespace {

std::string LocationLine(const std::string& path) { return "Location of  java.exe  \"" + path + "\"\r\n"; }

bool CheckJavaCandidate(const std::string& path, const char* phrase, JavaLocation& location, std::string& report,
                        HWND owner) {
    if (!win32::PathExists(path)) {
        const std::string warning =
            "Warning: Java executable \"" + path + "\"\r\n    that " + phrase + " does not exist.\r\n\r\n";
        report += warning;
        win32::ShowMessage(owner, warning + "Pellam will attempt to find another version of Java.");
        return false;
    }
    location.found = true;
    location.executable = path;
    location.sourceNote = std::string("\n\nLocation of java.exe ") + phrase + ".";
    report += LocationLine(path) + "    " + phrase + ".\r\n";
    return true;
}

// Used for sources the user did not name, hence the empty sourceNote; the callers write their own
// report line.
bool Found(JavaLocation& location, const std::string& path) {
    location.found = true;
    location.executable = path;
    location.sourceNote.clear();
    return true;
}

bool SearchKitRegistry(JavaLocation& location, std::string& report) {
    static const char* const kKeys[] = {"Software\\JavaSoft\\Java Development Kit",
                                        "Software\\IBM\\Java Development Kit"};
    // The null entry stands for whatever CurrentVersion says. Versions form the outer loop, so the
    // current version under both keys is tried before 1.5 under either, then 1.4, then 1.3.
    static const char* const kVersions[] = {nullptr, "1.5", "1.4", "1.3"};
    for (const char* fixedVersion : kVersions) {
        for (const char* keyName : kKeys) {
            std::string version;
            if (fixedVersion) {
                version = fixedVersion;
            } else {
                auto current = ReadFixedValue(HKEY_LOCAL_MACHINE, keyName, "CurrentVersion", 260);
                // Only 1.3 to 1.5 pass, judged by the third character: "1.4.2" is taken, "1.6" is
                // skipped. The size test comes first because it guards the indexing. A skipped
                // version does not end the search, since the fixed versions still follow.
                if (!current || current->size() < 3 || (*current)[0] != '1' || (*current)[1] != '.' ||
                    (*current)[2] < '3' || (*current)[2] > '5')
                    continue;
                version = *current;
            }
            const std::string subKey = std::string(keyName) + "\\" + version;
            auto home = ReadFixedValue(HKEY_LOCAL_MACHINE, subKey.c_str(), "JavaHome", 256);
            if (!home) continue;
            // An entry whose bin directory holds no java.exe, such as one left behind by a removed
            // kit, just leads on to the next key.
            auto java = SearchForFile(*home + "\\bin", "java.exe");
            if (!java) continue;
            report += LocationLine(*java) + "    found from registry entry \"" + keyName + "\\" + version + "\".\r\n";
            return Found(location, *java);
        }
    }
    return false;
}

}  // namespace

JavaLocation LocateJava(const launch::LaunchOptions& options, const std::string& jdkBin,
                        const std::string& preferredJdkBin, std::string& report, HWND owner) {
    JavaLocation location;
    // The emptiness test must stay first: without it an option that was not given would bring up
    // the "does not exist" warning.
    if (!options.javaPath.empty() && CheckJavaCandidate(options.javaPath, kPhraseArgument, location, report, owner))
        return location;
    if (auto fromEnvironment = GetEnvironmentValue("PELLAM_JAVA"))
        if (CheckJavaCandidate(*fromEnvironment, kPhraseEnvironment, location, report, owner)) return location;
    if (auto setting = ReadJavaValue())
        if (auto path = JavaPathFromSetting(*setting))
            if (CheckJavaCandidate(*path, kPhraseRegistry, location, report, owner)) return location;

    if (auto java = SearchForFile(preferredJdkBin, "java.exe")) {
        report += LocationLine(*java) + "    found in preferred_jdk directory of this distribution.\r\n";
        Found(location, *java);
        return location;
    }
    if (SearchKitRegistry(location, report)) return location;

    const std::optional<std::string> path = GetEnvironmentValue("PATH");
    bool javacFound = false;
    // The directory of the first javac.exe goes before the first java.exe on PATH. With
    // "C:\jre\bin;C:\jdk\bin" and javac.exe only in the second, C:\jdk\bin\java.exe wins, and
    // ComposeClassPath can then look for that kit's tools.jar.
    if (auto javac = SearchForFile(path, "javac.exe")) {
        javacFound = true;
        const size_t slash = javac->rfind('\\');
        const std::string directory = slash == std::string::npos ? std::string() : javac->substr(0, slash);
        if (auto java = SearchForFile(directory, "java.exe")) {
            report += LocationLine(*java) + "    found with first  javac.exe  on PATH.\r\n";
            Found(location, *java);
            return location;
        }
    }
    if (auto java = SearchForFile(path, "java.exe")) {
        report += LocationLine(*java) + "    found on PATH.\r\n";
        report += javacFound ? "    First  javac.exe  on PATH was not accompanied by a  java.exe ."
                             : "    No  javac.exe  was found on PATH.\r\n";
        Found(location, *java);
        return location;
    }
    if (auto java = SearchForFile(jdkBin, "java.exe")) {
        report += LocationLine(*java) + "    found in  jdk  directory of this distribution.\r\n";
        Found(location, *java);
        return location;
    }
    // Here `found` is still false and `executable` empty, so callers must test `found` before
    // composing anything.
    return location;
}

std::string ComposeClassPath(const launch::LaunchOptions& options, const std::string& javaExecutable) {
    std::string classPath = win32::PathExists("pellam.jar") ? "pellam.jar" : "..\\flgl;.";
    if (!options.classPath.empty()) {
        classPath += ";" + options.classPath;
    } else if (auto fromEnvironment = GetEnvironmentValue("PELLAM_CLASSPATH")) {
        classPath += ";" + *fromEnvironment;
    } else {
        std::string lower = javaExecutable;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const size_t bin = lower.rfind("\\bin\\");
        if (bin != std::string::npos && bin != 0) {
            if (auto tools = SearchForFile(javaExecutable.substr(0, bin) + "\\lib", "tools.jar"))
                classPath += ";" + *tools;
        }
    }
    return classPath;
}

bool PersonalFolderOption(HWND owner, std::string* option) {
    option->clear();
    auto value = ReadFixedValue(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                                "Personal", 260);
    // Having no such value is not a failure: start-up goes on without -s.
    if (!value) return true;
    char expanded[260] = {};
    DWORD length = ExpandEnvironmentStringsA(value->c_str(), expanded, sizeof expanded);
    // The returned length counts the terminating NUL, and a value above 260 is the size that would
    // have been needed. The longest folder that fits therefore has 259 characters; a longer one is
    // left out rather than passed on cut short.
    if (length == 0 || length > sizeof expanded) return true;
    const std::string folder = expanded;

    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion == 5 &&
        version.dwMinorVersion == 0) {
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            // CreateDirectoryA makes only the last directory of the path, so a missing parent also
            // ends in this message.
            if (!CreateDirectoryA(folder.c_str(), nullptr)) {
                win32::ShowMessage(owner, "User's personal direcory (My Documents) at\n\"" + folder +
                                              "\"\ndoes not exist and could not be created.\n"
                                              "Due to a JDK bug, this directory must exist in\n"
                                              "order to run Pellam on Windows 2000.");
                return false;
            }
        } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            win32::ShowMessage(owner, "User's personal direcory (My Documents) at\n\"" + folder +
                                          "\"\nis not a directory.\n"
                                          "Due to a JDK bug, this must be a directory in\n"
                                          "order to run Pellam on Windows 2000.");
            return false;
        }
    }
    *option = " -s \"" + folder + "\"";
    return true;
}

// The first source that answers is used alone; lists from several sources are not merged.
std::string ChooseExtensions(const launch::LaunchOptions& options) {
    if (!options.extensions.empty()) return options.extensions;
    if (auto fromEnvironment = GetEnvironmentValue("PELLAM_EXTENSIONS")) return *fromEnvironment;
    return ReadExtensionsValue().value_or("");
}

// What stands before the class name Vantor goes to the JVM, what follows goes to the IDE, so the
// order matters. jvmOptions, ideOptions and personalOption are appended without a separator and
// must bring their own leading space when not empty.
std::string ComposeStartupCommand(const launch::LaunchOptions& options, const std::string& javaExecutable,
                                  const std::string& classPath, const std::string& personalOption,
                                  const std::string& extensions) {
    std::string command = "\"" + javaExecutable + "\" -classpath \"" + classPath + "\"";
    command += options.jvmOptions;
    command += " Vantor -i";
    const size_t slash = javaExecutable.rfind('\\');
    // "C:\jdk\bin\java.exe" gives -j "C:\jdk\bin"; a bare file name has no directory to pass, so
    // -j is left out.
    if (slash != std::string::npos) command += " -j \"" + javaExecutable.substr(0, slash) + "\"";
    command += options.ideOptions;
    command += personalOption;
    if (!extensions.empty()) command += " -e \"" + extensions + "\"";
    if (options.noFontCheck) command += " -no_font_check";
    return command;
}

}  // namespace pellam::launcher
