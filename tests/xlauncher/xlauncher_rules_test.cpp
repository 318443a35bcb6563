// The X11 launcher's rules that need no display: the command line, the
// request text and the JVM command.

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <set>

#include "core/launch/xlauncher_jvm.h"
#include "core/launch/xlauncher_options.h"
#include "core/launch/xlauncher_request.h"

namespace pellam::launch {
namespace {

using Action = XLauncherCommandLine::Action;
using Env = std::map<std::string, std::string>;

// Puts the program path in front as argv[0], which is why the expected usage texts carry that
// path. The lookup gives nullptr for a missing name and otherwise a pointer into env, which
// outlives the call.
XLauncherCommandLine Parse(std::vector<std::string> args, const Env& env = {}) {
    args.insert(args.begin(), "/usr/local/bin/xlauncher");
    return ParseXLauncherCommandLine(args, [&env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

using Strings = std::vector<std::string>;
// The quotes keep an unset option apart from an empty one: none against "". The root case of -Ia
// depends on that difference.
std::string Show(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "none"; }

// Each row states the full set of options, so a flag that disturbs an option it should leave alone
// fails too. Every row must end in Action::Run; help and bad arguments have their own test below.
TEST(XLauncherCommandLine, OptionsTable) {
    struct Case {
        const char* what;
        Strings args;
        Env env;
        std::optional<std::string> fileName;
        int lineNumber;
        char language;
        std::optional<std::string> homeDir, javaPath, classPath, javaDir;
        Strings jvmArguments, ideArguments;
    };
    const std::optional<std::string> none;
    // After the arguments and environment come file name, line, language, home, java, class path,
    // java directory, JVM arguments and IDE arguments. With no flag given the line is -1 and the
    // language a blank. 99999999999 doesn't fit a 32-bit int and leaves the line unchanged, just
    // as "x" does. The java directory is what precedes the last slash of the -Ia value:
    // "/opt/j/bin/java" gives "/opt/j/bin", "/java" gives a set but empty string, and "java" gives
    // none.
    const Case cases[] = {
        {"nothing", {}, {}, none, -1, ' ', none, none, none, none, {}, {}},
        {"environment alone", {}, {{"PELLAM_HOME", "/h"}, {"PELLAM_JAVA", "/j/bin/java"}, {"PELLAM_CLASSPATH", "a.jar:b"}, {"PELLAM_EXTENSIONS", "x"}},
         none, -1, ' ', "/h", "/j/bin/java", "a.jar:b", none, {}, {"-e", "x"}},
        {"empty environment values count as unset", {}, {{"PELLAM_HOME", ""}, {"PELLAM_EXTENSIONS", ""}},
         none, -1, ' ', none, none, none, none, {}, {}},
        {"line, language, file", {"-l", "12", "-g", "java", "A.java"}, {}, "A.java", 12, 'j', none, none, none, none, {}, {}},
        {"negative line keeps its sign", {"-l", "-4", "f"}, {}, "f", -4, ' ', none, none, none, none, {}, {}},
        {"line read as %d: leading number", {"-l", " 33x", "f"}, {}, "f", 33, ' ', none, none, none, none, {}, {}},
        {"line without a number is unchanged", {"-l", "x", "-l", "99999999999", "f"}, {}, "f", -1, ' ', none, none, none, none, {}, {}},
        {"empty language stays blank", {"-g", "", "f"}, {}, "f", -1, ' ', none, none, none, none, {}, {}},
        {"value flag as last argument is the file name", {"-l"}, {}, "-l", -1, ' ', none, none, none, none, {}, {}},
        {"-Ij as last argument is the file name", {"-j", "/h", "-Ij"}, {}, "-Ij", -1, ' ', "/h", none, none, none, {}, {}},
        {"value may be the last argument", {"-l", "5"}, {}, none, 5, ' ', none, none, none, none, {}, {}},
        {"-h as a value is a value", {"-j", "-h", "f"}, {}, "f", -1, ' ', "-h", none, none, none, {}, {}},
        {"any last argument is the file name", {"-x"}, {}, "-x", -1, ' ', none, none, none, none, {}, {}},
        {"-J options in order, also last", {"-J-Xmx1g", "-J-Dx=y z", "-J-ea"}, {}, none, -1, ' ', none, none, none, none, {"-Xmx1g", "-Dx=y z", "-ea"}, {}},
        {"-J alone last is the file name", {"-J"}, {}, "-J", -1, ' ', none, none, none, none, {}, {}},
        {"-d pairs in order, then -e", {"-e", "ext", "-d", "a", "-d", "b", "f"}, {}, "f", -1, ' ', none, none, none, none, {}, {"-d", "a", "-d", "b", "-e", "ext"}},
        {"-d value is taken verbatim", {"-d", "-J-x"}, {}, none, -1, ' ', none, none, none, none, {}, {"-d", "-J-x"}},
        {"plain flags win over the environment", {"-j", "/cmd", "-a", "/opt/j/bin/java", "-cp", "c.jar", "-e", "E"},
         {{"PELLAM_HOME", "/env"}, {"PELLAM_JAVA", "envjava"}, {"PELLAM_CLASSPATH", "env.jar"}, {"PELLAM_EXTENSIONS", "envext"}},
         none, -1, ' ', "/cmd", "/opt/j/bin/java", "c.jar", none, {}, {"-e", "E"}},
        {"-a without -Ia passes no java directory", {"-a", "/opt/j/bin/java", "f"}, {}, "f", -1, ' ', none, "/opt/j/bin/java", none, none, {}, {}},
        {"-I forms win whatever the order", {"-Ij", "/ij", "-j", "/j", "-Ia", "/opt/j/bin/java", "-a", "/a/java", "-Icp", "i.jar", "-cp", "p.jar", "-Ie", "ie", "-e", "e"},
         {{"PELLAM_HOME", "/env"}}, none, -1, ' ', "/ij", "/opt/j/bin/java", "i.jar", "/opt/j/bin", {}, {"-e", "ie"}},
        {"-Ia without a slash gives no java directory", {"-Ia", "java", "f"}, {}, "f", -1, ' ', none, "java", none, none, {}, {}},
        {"-Ia at the root gives an empty java directory", {"-Ia", "/java", "f"}, {}, "f", -1, ' ', none, "/java", none, "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XLauncherCommandLine r = Parse(c.args, c.env);
        // A fatal failure here ends the whole loop, so later rows don't run; the message shows
        // what the parser objected to.
        ASSERT_EQ(r.action, Action::Run) << r.message;
        const XLauncherOptions& o = r.options;
        EXPECT_EQ(Show(o.fileName), Show(c.fileName));
        EXPECT_EQ(o.lineNumber, c.lineNumber);
        EXPECT_EQ(o.language, c.language);
        EXPECT_EQ(Show(o.homeDir), Show(c.homeDir));
        EXPECT_EQ(Show(o.javaPath), Show(c.javaPath));
        EXPECT_EQ(Show(o.classPath), Show(c.classPath));
        EXPECT_EQ(Show(o.javaDir), Show(c.javaDir));
        EXPECT_EQ(o.jvmArguments, c.jvmArguments);
        EXPECT_EQ(o.ideArguments, c.ideArguments);
    }
}

// Begins with the path that Parse puts in as argv[0], so the two must change together. Its own
// leading line feeds also separate it from a "Bad argument" sentence placed before it.
const char kUsage[] =
    "\n\nUsage:  /usr/local/bin/xlauncher  <-l line_number>  <-g language>  <-j pellam_home> <-a pellam_java> "
    "<-e pellam_extensions> <-cp pellam_classpath> <-Jjvm_arg>*  <filename>\n\n"
    "      See the Pellam HTML documentation on \"Running Pellam\" for a\n"
    "      description of these flags.\n\n";

// Arguments are judged from left to right, and the first help flag or bad argument decides the
// outcome. A help flag counts even in last place, where other words become the file name. "a.java"
// is bad only because another argument follows it, and the same holds for a bare "-J", which the
// table above accepts as a file name when it is last.
TEST(XLauncherCommandLine, UsageAndBadArguments) {
    struct Case {
        Strings args;
        Action action;
        std::string message;
        int status;
    } cases[] = {
        {{"-h"}, Action::Usage, kUsage, 0},
        {{"-help"}, Action::Usage, kUsage, 0},
        {{"-h", "file"}, Action::Usage, kUsage, 0},
        {{"-l", "3", "-help", "f"}, Action::Usage, kUsage, 0},
        {{"-J-x", "-h"}, Action::Usage, kUsage, 0},
        {{"a.java", "b.java"}, Action::BadArgument, std::string("\n\nBad argument \"a.java\" to pellam.") + kUsage, 1},
        {{"-q", "f"}, Action::BadArgument, std::string("\n\nBad argument \"-q\" to pellam.") + kUsage, 1},
        {{"-J", "f"}, Action::BadArgument, std::string("\n\nBad argument \"-J\" to pellam.") + kUsage, 1},
        // Taken in order: the bad argument comes before the -h.
        {{"x", "-h"}, Action::BadArgument, std::string("\n\nBad argument \"x\" to pellam.") + kUsage, 1},
    };
    for (const Case& c : cases) {
        // These rows have no name, so the printed argument list identifies a failing one.
        SCOPED_TRACE(testing::PrintToString(c.args));
        XLauncherCommandLine r = Parse(c.args);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.exitStatus, c.status);
    }
}

// A request is "open2:", one language character, the line number, a colon, the name and a line
// feed: -g j -l 12 gives "open2:j12:/src/A.java". Only the first letter of the language is used,
// so "de" becomes "d". A relative name gets the directory and a slash in front and is otherwise
// untouched, so "./" and "../" stay in it.
TEST(XLauncherRequest, OpenRequestResolvesOnlyRelativeNames) {
    struct Case {
        Strings args;
        std::string expected;
    } cases[] = {
        {{"/src/A.java"}, "open2: -1:/src/A.java\n"},
        {{"-g", "j", "-l", "12", "/src/A.java"}, "open2:j12:/src/A.java\n"},
        {{"./A.java"}, "open2: -1:/home/u/work/./A.java\n"},
        {{"-l", "-7", "../x y/B.java"}, "open2: -7:/home/u/work/../x y/B.java\n"},
        {{"-g", "de", "A.java"}, "open2:d-1:/home/u/work/A.java\n"},
    };
    for (const Case& c : cases) {
        XLauncherCommandLine r = Parse(c.args);
        EXPECT_EQ(ComposeXOpenRequest(r.options, "/home/u/work"), c.expected);
    }
    // The directory is not resolved either: "." simply gives "./B".
    EXPECT_EQ(ComposeXOpenRequest(Parse({"B"}).options, "."), "open2: -1:./B\n");
}

// The text ends at the first NUL, so "ab\0cd\0" yields "ab". With no NUL at all the last byte is
// dropped in its place, which turns "no nul\n" into "no nul". The explicit lengths are needed
// because a string built from the bare literal would stop at its first NUL.
TEST(XLauncherRequest, ForwardedTextStopsBeforeTheNul) {
    struct Case {
        std::string bytes;
        std::string forwarded;
    } cases[] = {
        {std::string("raise:\n\0", 8), "raise:\n"},
        {std::string("\0", 1), ""},
        {std::string(""), ""},
        {std::string("ab\0cd\0", 6), "ab"},
        {std::string("no nul\n"), "no nul"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RequestTextToForward(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
                  c.forwarded);
    }
    // A null pointer must give empty text even with a nonzero length, without being read.
    EXPECT_EQ(RequestTextToForward(nullptr, 5), "");
}

// The set stands in for the file system. For an absolute java path the rule looks for
// ../lib/tools.jar beside the program's directory and appends it only if it exists, so
// /usr/bin/java adds nothing here.
TEST(XLauncherJvm, ClassPathRule) {
    std::set<std::string> existing = {"/opt/j/bin/../lib/tools.jar"};
    auto exists = [&existing](const std::string& p) { return existing.count(p) > 0; };
    XLauncherOptions plain;
    EXPECT_EQ(JvmClassPath(plain, "/opt/j/bin/java", exists), "pellam.jar:/opt/j/bin/../lib/tools.jar");
    EXPECT_EQ(JvmClassPath(plain, "/usr/bin/java", exists), "pellam.jar");
    EXPECT_EQ(JvmClassPath(plain, "java", exists), "pellam.jar");
    // This lookup says yes to everything, which shows that a relative path gets no tools.jar even
    // when one would be found.
    EXPECT_EQ(JvmClassPath(plain, "bin/java", [](const std::string&) { return true; }), "pellam.jar");
    XLauncherOptions withClassPath;
    withClassPath.classPath = "/x/ide.jar";
    // A class path given by the user is taken whole: tools.jar exists for this java but isn't
    // added.
    EXPECT_EQ(JvmClassPath(withClassPath, "/opt/j/bin/java", exists), "/x/ide.jar");
}

// The flags are interleaved on purpose. The result groups them: JVM options in their given order,
// class path, main class, -i, then the -d pairs, -e and -j. The -j here carries the java directory
// from -Ia, not the installation directory. The file name "f" is absent, since it travels as a
// request and not as an argument.
TEST(XLauncherJvm, ArgumentVector) {
    XLauncherCommandLine r = Parse({"-J-Xmx64m", "-d", "k v", "-Ia", "/opt/j/bin/java", "-J-ea", "-e", "ext", "f"});
    ASSERT_EQ(r.action, Action::Run) << r.message;
    const std::string program = JvmProgram(r.options);
    EXPECT_EQ(JvmArguments(r.options, program, "cp"),
              (Strings{"/opt/j/bin/java", "-Xmx64m", "-ea", "-classpath", "cp", "Vantor", "-i", "-d", "k v", "-e", "ext",
                       "-j", "/opt/j/bin"}));
    XLauncherOptions none;
    EXPECT_EQ(JvmProgram(none), "java");
    EXPECT_EQ(JvmArguments(none, "java", "pellam.jar"), (Strings{"java", "-classpath", "pellam.jar", "Vantor", "-i"}));
}

// Only ENOENT together with false gives the "not found" sentence; any other pairing tested here
// reports the number. The expected text is built from the errno constants so that it doesn't
// depend on their values.
TEST(XLauncherJvm, StartFailureTexts) {
    EXPECT_EQ(JvmStartFailureText("myjava", false, ENOENT),
              "\n\nPellam exec error: command \"myjava\" not found.\nUnable to run pellam.\n\n");
    EXPECT_EQ(JvmStartFailureText("myjava", false, ENOTDIR),
              "\n\nPellam exec error: errno " + std::to_string(ENOTDIR) + ".\nUnable to run pellam.\n\n");
    EXPECT_EQ(JvmStartFailureText("myjava", true, ENOENT),
              "\n\nPellam exec error: errno " + std::to_string(ENOENT) + ".\nUnable to run pellam.\n\n");
}

}  // namespace
}  // namespace pellam::launch
