// pellam.exe under Wine, with the test IDE as its java.exe. Everything is
// looked at from outside: the command line and requests the IDE recorded,
// and the monitor window's text as FindWindow/WM_GETTEXT show it.

#include "tests/launcher/launcher_harness.h"

#include "platform/win32/path_exists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace pellam::test {
namespace {

using namespace std::chrono_literals;

const char kPellamKey[] = "Software\\VANTOR\\PELLAM";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const int kUpperPane = 9999;
const int kLowerPane = 9998;
const int kShutdownButton = 9997;

// Cuts at the last backslash and leaves no trailing one, the form in which Command expects the
// value of -j.
std::string Directory(const std::string& path) { return path.substr(0, path.rfind('\\')); }

// The two lines with which the upper pane names the Java it found; they end in CRLF, so Report's
// own line break after them makes a blank line.
std::string Located(const std::string& java, const std::string& how) {
    return "Location of  java.exe  \"" + java + "\"\r\n    " + how + "\r\n";
}

// Saves and restores the user's personal folder value, which the launcher
// reads, around each test; tests point it at a scratch directory.
class PersonalFolder {
public:
    // Keeps the raw bytes and the registry type, including any stored NUL, so the destructor can
    // write back just what was read.
    PersonalFolder() {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            char buffer[1024] = {};
            DWORD size = sizeof buffer;
            if (RegQueryValueExA(key, "Personal", nullptr, &type_, reinterpret_cast<BYTE*>(buffer), &size) ==
                ERROR_SUCCESS)
                saved_ = std::string(buffer, size);
            RegCloseKey(key);
        }
    }
    // Without a saved value the tests' own one is deleted; otherwise the bytes go back under their
    // first type, which Set may have changed to REG_SZ.
    ~PersonalFolder() {
        if (!saved_) {
            DeleteRegistryValue(HKEY_CURRENT_USER, kShellFolders, "Personal");
            return;
        }
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) == ERROR_SUCCESS) {
            RegSetValueExA(key, "Personal", 0, type_, reinterpret_cast<const BYTE*>(saved_->data()),
                           static_cast<DWORD>(saved_->size()));
            RegCloseKey(key);
        }
    }
    static void Set(const std::string& value) { SetRegistryString(HKEY_CURRENT_USER, kShellFolders, "Personal", value); }
    static void Remove() { DeleteRegistryValue(HKEY_CURRENT_USER, kShellFolders, "Personal"); }

private:
    std::optional<std::string> saved_;
    DWORD type_ = REG_EXPAND_SZ;
};

// Removes the launcher's keys in both hives and the Java kit keys, since a leftover entry would
// change which Java the next launcher finds.
void CleanRegistry() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) DeleteRegistryTree(root, "Software\\VANTOR");
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\JavaSoft");
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\IBM");
}

class Pellam : public testing::Test {
protected:
    void SetUp() override {
        // Launchers end before the registry is cleaned and before Reset replaces the tree they run
        // from.
        EndAllLaunchers();
        CleanRegistry();
        Reset();
    }
    void TearDown() override {
        EndAllLaunchers();
        CleanRegistry();
    }

    // A fresh installation tree and personal folder.
    void Reset(const std::string& exeName = "pellam.exe", bool withJdk = true) {
        EndAllLaunchers();
        // Replaces the whole tree, so paths built from the old one are stale after this call; a
        // test that calls Reset again must take them from tree anew.
        tree = std::make_unique<InstallTree>(exeName, withJdk);
        personal = tree->scratch().file("My Documents");
        MakeDirectories(personal);
        // The launcher reads this value for the -s option, so it must be written before Launch.
        PersonalFolder::Set(personal);
    }

    std::unique_ptr<ChildProcess> Launch(const std::vector<std::string>& args,
                                         const std::map<std::string, std::string>& env = {},
                                         const std::string& workingDirectory = "") {
        ChildOptions o = LauncherOptions(*tree, args);
        // Applied after LauncherOptions, so a test's own PATH or IDE behaviour replaces the
        // default.
        for (const auto& [name, value] : env) o.env[name] = value;
        o.workingDirectory = workingDirectory;
        auto child = ChildProcess::Start(o);
        EXPECT_TRUE(child) << tree->exe;
        return child;
    }

    // The monitor window of `launcher` once the IDE it started is up (the
    // test IDE records its working directory first); nullptr, the failure
    // reported, when either does not come.
    HWND RunningMonitor(const ChildProcess& launcher) {
        HWND monitor = WaitForMonitor(launcher.pid(), 10s);
        if (monitor == nullptr) {
            ADD_FAILURE() << "no monitor window";
            return nullptr;
        }
        // The window alone is too early a sign: callers read the record right after this, and it
        // has text only once the IDE has started.
        if (!WaitForFileContaining(tree->record, "cwd=", 10s)) {
            ADD_FAILURE() << "the IDE did not start: " << PaneText(monitor, kUpperPane);
            return nullptr;
        }
        return monitor;
    }

    // The command the launcher should give the JVM.
    std::string Command(const std::string& java, const std::string& classPath, const std::string& jvm = "",
                        const std::string& ide = "", const std::string& tail = "") const {
        // Joins the parts in the order JVM options, main class, IDE options, personal folder,
        // tail. The optional parts bring their own leading blank, so jvm " -Xmx64m" lands between
        // the quoted class path and Vantor. The value of -j is the directory of java.exe, not the
        // installation's home.
        return "\"" + java + "\" -classpath \"" + classPath + "\"" + jvm + " Vantor -i -j \"" + Directory(java) +
               "\"" + ide + " -s \"" + personal + "\"" + tail;
    }

    static std::string Report(const std::string& search, const std::string& command) {
        return search + "\r\nStartup command:\r\n    " + command + "\r\n\r\n";
    }

    // Presses the shutdown button of a launcher whose IDE obeys "exit".
    void ShutDown(ChildProcess& launcher, HWND monitor) {
        // Posted and not sent, so the wait below covers the whole shutdown and the test is not
        // held inside the window's handler.
        PostMessageA(monitor, WM_COMMAND, MAKEWPARAM(kShutdownButton, BN_CLICKED), 0);
        EXPECT_EQ(launcher.waitForExit(10s), 0);
    }

    std::unique_ptr<InstallTree> tree;
    std::string personal;
    // Built before SetUp and destroyed after TearDown, so it sees the user's value before Reset
    // first overwrites it and puts it back last.
    PersonalFolder savedPersonal;
};

TEST_F(Pellam, StartsTheIdeWithTheReportedCommandAndEndsWhenItObeysExit) {
    auto launcher = Launch({});
    HWND monitor = WaitForMonitor(launcher->pid(), 10s);
    ASSERT_TRUE(monitor);
    EXPECT_EQ(WindowText(monitor), "Pellam Control Shell");
    EXPECT_TRUE(IsIconic(monitor));
    ASSERT_TRUE(WaitForFileContaining(tree->record, "cwd=", 10s));

    const std::string command = Command(tree->jdkJava, "..\\flgl;.");
    const std::string record = tree->Record();
    // The line feed in the search text ties the match to the end of the line, so an extra option
    // after the expected command would fail.
    EXPECT_NE(record.find("cmdline=" + command + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("cwd=" + tree->home + "\n"), std::string::npos) << record;
    EXPECT_EQ(PaneText(monitor, kUpperPane),
              Report(Located(tree->jdkJava, "found in  jdk  directory of this distribution."), command));
    EXPECT_EQ(record.find("request "), std::string::npos) << "no arguments, no open request";

    ShutDown(*launcher, monitor);
    // The two lines together show that the IDE ended because of the request; had it been
    // terminated, its exit line would be missing.
    EXPECT_NE(tree->Record().find("request exit\nexit 0\n"), std::string::npos) << tree->Record();
    EXPECT_FALSE(FindWindowA("PellamClass", nullptr));
}

// One case of the Java search: prepares the tree, registry and environment,
// and says what the launcher should find and report.
struct SearchExpectation {
    std::string java;
    std::string search;      // the report's text before the startup command
    // The class path when the home holds no pellam.jar and no kit's tools.jar was found.
    std::string classPath = "..\\flgl;.";
    std::string warning{};   // the warning box's text, if one is shown
    // Handed to Command as they are, so a non-empty one has to start with a blank.
    std::string jvm{}, ide{}, tail{};
};

// prepare runs after the tree and registry have been reset and before the launcher starts; it may
// fill the arguments and the environment, and it returns the expectation built from the same
// paths.
struct SearchCase {
    const char* name;
    std::function<SearchExpectation(Pellam&, const InstallTree&, std::vector<std::string>&,
                                    std::map<std::string, std::string>&)>
        prepare;
};

class JavaSearch : public Pellam {
public:
    // One launcher run for one case: prepare, start, answer the warning, compare command and
    // report, then shut down so that the next case starts without a running launcher.
    void Run(const SearchCase& c) {
        SCOPED_TRACE(c.name);
        CleanRegistry();
        Reset();
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        const SearchExpectation expect = c.prepare(*this, *tree, args, env);
        auto launcher = Launch(args, env);
        ASSERT_TRUE(launcher);
        if (!expect.warning.empty()) {
            // Answered before the monitor is awaited, because a message box holds the launcher up
            // until OK is pressed.
            EXPECT_EQ(AnswerMessageBox(launcher->pid()), expect.warning);
        }
        HWND monitor = RunningMonitor(*launcher);
        ASSERT_TRUE(monitor);
        const std::string command = Command(expect.java, expect.classPath, expect.jvm, expect.ide, expect.tail);
        EXPECT_NE(tree->Record().find("cmdline=" + command + "\n"), std::string::npos) << tree->Record();
        // The IDE may be up before the report is in the pane, so the exact comparison waits for
        // the text to come.
        EXPECT_TRUE(WaitForPaneContaining(monitor, kUpperPane, "Startup command", 20s));
        EXPECT_EQ(PaneText(monitor, kUpperPane), Report(expect.search, command));
        ShutDown(*launcher, monitor);
    }
};

// Each tree here has a jdk directory of its own, so a case that finds another Java also proves
// that its step comes before that directory.
TEST_F(JavaSearch, FollowsTheSearchOrderAndReportsEachStep) {
    const std::string kJdkDir = "found in  jdk  directory of this distribution.";
    const SearchCase cases[] = {
        {"missing -a: warning, then the other steps",
         [&](Pellam&, const InstallTree& t, auto& args, auto&) {
             // The path lies in the tree but is not created, so -a fails and the search goes on to
             // the jdk directory.
             const std::string missing = t.home + "\\nowhere\\java.exe";
             args = {"-a", missing};
             const std::string warning = "Warning: Java executable \"" + missing +
                                         "\"\r\n    that was passed as an argument to pellam.exe does not exist.\r\n\r\n";
             SearchExpectation e{t.jdkJava, warning + Located(t.jdkJava, kJdkDir)};
             // The box shows the pane's warning with one more sentence, which the pane itself does
             // not get.
             e.warning = warning + "Pellam will attempt to find another version of Java.";
             return e;
         }},
        {"-a names a kit: its tools.jar joins the class path",
         [&](Pellam&, const InstallTree& t, auto& args, auto&) {
             // tools.jar lies in kit\lib, next to the bin directory of the java named by -a, and
             // is appended to the default class path.
             const std::string kit = t.scratch().file("kit");
             const std::string java = kit + "\\bin\\java.exe";
             const std::string classPath = InstallTree::PlaceJavaWithTools(kit, java);
             args = {"-a", java};
             SearchExpectation e{java, Located(java, "was passed as an argument to pellam.exe.")};
             e.classPath = classPath;
             return e;
         }},
        {"PELLAM_JAVA",
         [&](Pellam&, const InstallTree& t, auto&, auto& env) {
             const std::string java = t.scratch().file("envjava\\java.exe");
             InstallTree::PlaceJava(java);
             env["PELLAM_JAVA"] = java;
             return SearchExpectation{java, Located(java, "came from PELLAM_JAVA environment variable.")};
         }},
        {"registry Java value",
         [&](Pellam&, const InstallTree& t, auto&, auto&) {
             const std::string java = t.scratch().file("regjava\\java.exe");
             InstallTree::PlaceJava(java);
             // The setting holds a label and the path in parentheses; the part between them is
             // what the launcher should use.
             SetRegistryString(HKEY_CURRENT_USER, kPellamKey, "Java", "NAME_ME (" + java + ")");
             return SearchExpectation{
                 java, Located(java, "came from registry item set using \"Configure\" program.")};
         }},
        {"[Default] names nothing; preferred_jdk comes next",
         [&](Pellam&, const InstallTree& t, auto&, auto&) {
             // A setting that starts with a square bracket gives no path, so the search goes on;
             // preferred_jdk then wins although the jdk directory is there too.
             SetRegistryString(HKEY_CURRENT_USER, kPellamKey, "Java", "[Default]");
             const std::string java = t.home + "\\preferred_jdk\\bin\\java.exe";
             InstallTree::PlaceJava(java);
             return SearchExpectation{java,
                                      Located(java, "found in preferred_jdk directory of this distribution.")};
         }},
        {"kit registry: current version 1.6 skipped, IBM 1.5 before JavaSoft 1.4",
         [&](Pellam&, const InstallTree& t, auto&, auto&) {
             const std::string js = "Software\\JavaSoft\\Java Development Kit";
             const std::string ibm = "Software\\IBM\\Java Development Kit";
             // Version 1.6 has a java.exe in place, so it is passed over for its number and not
             // for a missing file. 1.5 is then found under the second vendor before 1.4 under the
             // first: the version counts before the vendor.
             SetRegistryString(HKEY_LOCAL_MACHINE, js, "CurrentVersion", "1.6");
             InstallTree::PlaceJava(t.scratch().file("js16\\bin\\java.exe"));
             SetRegistryString(HKEY_LOCAL_MACHINE, js + "\\1.6", "JavaHome", t.scratch().file("js16"));
             InstallTree::PlaceJava(t.scratch().file("js14\\bin\\java.exe"));
             SetRegistryString(HKEY_LOCAL_MACHINE, js + "\\1.4", "JavaHome", t.scratch().file("js14"));
             const std::string java = t.scratch().file("ibm15\\bin\\java.exe");
             InstallTree::PlaceJava(java);
             SetRegistryString(HKEY_LOCAL_MACHINE, ibm + "\\1.5", "JavaHome", t.scratch().file("ibm15"));
             return SearchExpectation{
                 java, Located(java, "found from registry entry \"Software\\IBM\\Java Development Kit\\1.5\".")};
         }},
        {"kit registry: IBM's current version before JavaSoft's explicit 1.4; a missing home is passed over",
         [&](Pellam&, const InstallTree& t, auto&, auto&) {
             const std::string js = "Software\\JavaSoft\\Java Development Kit";
             const std::string ibm = "Software\\IBM\\Java Development Kit";
             InstallTree::PlaceJava(t.scratch().file("js14\\bin\\java.exe"));
             // This home is not created, so the entry is skipped. The second vendor's
             // CurrentVersion of 1.3 still beats the first vendor's 1.4, which shows that a
             // current version is tried before the numbered entries.
             SetRegistryString(HKEY_LOCAL_MACHINE, js + "\\1.5", "JavaHome", t.scratch().file("gone"));
             SetRegistryString(HKEY_LOCAL_MACHINE, js + "\\1.4", "JavaHome", t.scratch().file("js14"));
             SetRegistryString(HKEY_LOCAL_MACHINE, ibm, "CurrentVersion", "1.3");
             const std::string java = t.scratch().file("ibm13\\bin\\java.exe");
             InstallTree::PlaceJava(java);
             SetRegistryString(HKEY_LOCAL_MACHINE, ibm + "\\1.3", "JavaHome", t.scratch().file("ibm13"));
             return SearchExpectation{
                 java, Located(java, "found from registry entry \"Software\\IBM\\Java Development Kit\\1.3\".")};
         }},
        {"javac first on PATH without java beside it; capital BIN still finds tools.jar",
         [&](Pellam&, const InstallTree& t, auto&, auto& env) {
             const std::string javacDir = t.scratch().file("javaconly");
             MakeDirectories(javacDir);
             WriteWholeFile(javacDir + "\\javac.exe", "not a program");
             const std::string kit = t.scratch().file("KIT");
             const std::string java = kit + "\\BIN\\java.exe";
             const std::string classPath = InstallTree::PlaceJavaWithTools(kit, java);
             env["PATH"] = javacDir + ";" + kit + "\\BIN;C:\\windows\\system32";
             // This sentence has no line end of its own, unlike the one for a missing javac, so
             // the startup command follows in the report without a blank line between.
             SearchExpectation e{java, Located(java, "found on PATH.") +
                                           "    First  javac.exe  on PATH was not accompanied by a  java.exe ."};
             e.classPath = classPath;
             return e;
         }},
        {"java on PATH, no javac at all",
         [&](Pellam&, const InstallTree& t, auto&, auto& env) {
             const std::string java = t.scratch().file("onpath\\java.exe");
             InstallTree::PlaceJava(java);
             env["PATH"] = "C:\\windows\\system32;" + Directory(java);
             return SearchExpectation{java, Located(java, "found on PATH.") + "    No  javac.exe  was found on PATH.\r\n"};
         }},
        {"javac with java beside it",
         [&](Pellam&, const InstallTree& t, auto&, auto& env) {
             const std::string java = t.scratch().file("kitbin\\java.exe");
             InstallTree::PlaceJava(java);
             WriteWholeFile(t.scratch().file("kitbin\\javac.exe"), "x");
             env["PATH"] = Directory(java);
             return SearchExpectation{java, Located(java, "found with first  javac.exe  on PATH.")};
         }},
        {"pellam.jar, -cp, options in their places, registry extensions",
         [&](Pellam&, const InstallTree& t, auto& args, auto&) {
             // With pellam.jar in the home the class path starts with it in place of ..\flgl;. and
             // the -cp value follows.
             WriteWholeFile(t.home + "\\pellam.jar", "jar");
             SetRegistryString(HKEY_LOCAL_MACHINE, kPellamKey, "Extensions", "ext one");
             // The mixed options come out grouped: both -J values before Vantor, both -d values
             // after -j, the extensions and -no_font_check after -s.
             args = {"-cp", "mine.jar", "-J-Xmx64m", "-d", "x", "-nofontcheck", "-J-Dy=1", "-d", "z"};
             SearchExpectation e{t.jdkJava, Located(t.jdkJava, kJdkDir)};
             e.classPath = "pellam.jar;mine.jar";
             e.jvm = " -Xmx64m -Dy=1";
             e.ide = " -d x -d z";
             e.tail = " -e \"ext one\" -no_font_check";
             return e;
         }},
        {"-e and PELLAM_EXTENSIONS before the registry; PELLAM_CLASSPATH",
         [&](Pellam&, const InstallTree& t, auto& args, auto& env) {
             // All three sources of extensions are set and the option wins; the class path
             // variable has no rival here and is appended to the default.
             SetRegistryString(HKEY_LOCAL_MACHINE, kPellamKey, "Extensions", "from registry");
             env["PELLAM_EXTENSIONS"] = "from env";
             env["PELLAM_CLASSPATH"] = "envcp";
             args = {"-e", "from option"};
             SearchExpectation e{t.jdkJava, Located(t.jdkJava, kJdkDir)};
             e.classPath = "..\\flgl;.;envcp";
             e.tail = " -e \"from option\"";
             return e;
         }},
    };
    for (const SearchCase& c : cases) Run(c);
}

TEST_F(Pellam, NoJavaAnywhereIsReportedAndNothingStarts) {
    // A tree without its jdk directory, a cleaned registry and the bare system PATH leave nothing
    // for any step to find.
    Reset("pellam.exe", false);
    auto launcher = Launch({});
    EXPECT_EQ(AnswerMessageBox(launcher->pid()),
              "Unable to locate a java executable.\nJava 1.3 or higher must be installed to run Pellam.\n\n"
              "If Java is installed, you may need to add the bin\ndirectory of the installation to your PATH\n"
              "environment variable.");
    EXPECT_EQ(launcher->waitForExit(10s), 1);
    EXPECT_FALSE(FindWindowA("PellamClass", nullptr));
    EXPECT_EQ(tree->Record(), "");
}

TEST_F(Pellam, AFailedStartEndsTheMessageWithWhereJavaCameFrom) {
    // The file exists, so the search accepts it; it is the start that fails, and the message
    // quotes the whole command.
    const std::string bogus = tree->scratch().file("bogus.exe");
    WriteWholeFile(bogus, "not a program");
    auto launcher = Launch({"-a", bogus});
    EXPECT_EQ(AnswerMessageBox(launcher->pid()), "Could not execute \"" + Command(bogus, "..\\flgl;.") +
                                       "\".\n\nLocation of java.exe was passed as an argument to pellam.exe.");
    EXPECT_EQ(launcher->waitForExit(10s), 1);
}

TEST_F(Pellam, StoredArgumentsFromEitherHive) {
    struct Case {
        const char* name;
        std::optional<std::string> user, machine;
        std::vector<std::string> args;
        std::string jvm;
        std::string error;  // a message box instead of a start
    };
    // 11 characters and 995 more make 1006, too long for the 1000-byte buffer, so the machine
    // hive's value is used in its place.
    const std::string tooLong = " -J-Xmx999m" + std::string(995, 'x');
    const Case cases[] = {
        {"user hive before the command line", " -J-Xmx256m\t/c", std::nullopt, {"-J-Xmx512m"}, " -Xmx256m -Xmx512m", ""},
        {"machine hive when the user has none", std::nullopt, " -J-Xmx128m", {}, " -Xmx128m", ""},
        {"user hive wins", " -J-Xmx64m", " -J-Xmx128m", {}, " -Xmx64m", ""},
        {"a value that does not fit counts as absent", tooLong, " -J-Xmx128m", {}, " -Xmx128m", ""},
        {"a waiting stored flag takes the first argument", " -J-Xa -cp", std::nullopt, {"c.jar"}, " -Xa", ""},
        {"a stored file name is an error", " Foo.java", std::nullopt, {}, "",
         "Argument \"Foo.java\" appears to be a filename, but is not the last argument."},
        {"a flag waiting at the end", std::nullopt, std::nullopt, {"-l"}, "", "Last argument is flag \"l\"."},
        {"-h shows the usage", std::nullopt, std::nullopt, {"-h"}, "",
         "Usage:  pellam.exe  <-l line_number>  <-g language>  <-j pellam_home>\n <-a pellam_java> "
         "<-cp pellam_classpath> <-Jjvm_arg>*  <filename>\n\nSee the Pellam HTML documentation on \"Running "
         "Pellam\" for a\ndescription of these flags.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanRegistry();
        Reset();
        if (c.user) SetRegistryString(HKEY_CURRENT_USER, kPellamKey, "Arguments", *c.user);
        if (c.machine) SetRegistryString(HKEY_LOCAL_MACHINE, kPellamKey, "Arguments", *c.machine);
        auto launcher = Launch(c.args);
        ASSERT_TRUE(launcher);
        if (!c.error.empty()) {
            EXPECT_EQ(AnswerMessageBox(launcher->pid()), c.error);
            EXPECT_EQ(launcher->waitForExit(10s), 1);
            EXPECT_EQ(tree->Record(), "");
            continue;
        }
        HWND monitor = RunningMonitor(*launcher);
        ASSERT_TRUE(monitor);
        // The stored text that ends in -cp takes c.jar from the command line, which makes the
        // class path ..\flgl;.;c.jar.
        const std::string cp = std::string("..\\flgl;.") + (c.args == std::vector<std::string>{"c.jar"} ? ";c.jar" : "");
        EXPECT_NE(tree->Record().find("cmdline=" + Command(tree->jdkJava, cp, c.jvm) + "\n"), std::string::npos)
            << tree->Record();
        ShutDown(*launcher, monitor);
    }
}

TEST_F(Pellam, AStoredValueWithoutItsNulMustLeaveRoomForOne) {
    // 1000 bytes without a NUL do not fit the 1000-byte buffer with one; 999 do.
    for (size_t size : {1000u, 999u}) {
        SCOPED_TRACE(size);
        CleanRegistry();
        Reset();
        std::string value = " -J-Xmx999m";
        // Padding with blanks changes the size and not the tokens, so both values hold the single
        // option -J-Xmx999m.
        value.resize(size, ' ');
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kPellamKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size leaves out the NUL, which SetRegistryString would add, so the stored value has
        // no terminator.
        RegSetValueExA(key, "Arguments", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                       static_cast<DWORD>(value.size()));
        RegCloseKey(key);
        // The fallback that tells the outcomes apart: 999 bytes give -Xmx999m from the user hive,
        // 1000 bytes give -Xmx128m from here.
        SetRegistryString(HKEY_LOCAL_MACHINE, kPellamKey, "Arguments", " -J-Xmx128m");
        auto launcher = Launch({});
        HWND monitor = RunningMonitor(*launcher);
        ASSERT_TRUE(monitor);
        const std::string jvm = size == 1000 ? " -Xmx128m" : " -Xmx999m";
        EXPECT_NE(tree->Record().find("cmdline=" + Command(tree->jdkJava, "..\\flgl;.", jvm) + "\n"), std::string::npos)
            << tree->Record();
        ShutDown(*launcher, monitor);
    }
}

TEST_F(Pellam, HomeDirectoryFromOptionOrEnvironment) {
    // The executable elsewhere; -j or PELLAM_HOME name the installation.
    const std::string elsewhere = tree->scratch().file("elsewhere\\pellam.exe");
    MakeDirectories(Directory(elsewhere));
    // Two levels above the copy there is no installation, so the home can come only from -j or the
    // variable.
    ASSERT_TRUE(CopyWholeFile(tree->exe, elsewhere));
    for (int viaEnvironment = 0; viaEnvironment < 2; ++viaEnvironment) {
        ChildOptions o = LauncherOptions(*tree, viaEnvironment ? std::vector<std::string>{}
                                                               : std::vector<std::string>{"-j", tree->home});
        o.argv[0] = elsewhere;
        if (viaEnvironment) o.env["PELLAM_HOME"] = tree->home;
        auto launcher = ChildProcess::Start(o);
        ASSERT_TRUE(launcher);
        HWND monitor = WaitForMonitor(launcher->pid(), 10s);
        ASSERT_TRUE(monitor);
        ASSERT_TRUE(WaitForFileContaining(tree->record, "cwd=" + tree->home + "\n", 10s)) << tree->Record();
        ShutDown(*launcher, monitor);
        // Emptied so that the second round cannot be satisfied by the first round's working
        // directory.
        WriteWholeFile(tree->record, "");
    }
    // A home that does not exist.
    const std::string missing = tree->scratch().file("no such home");
    auto launcher = Launch({"-j", missing});
    EXPECT_EQ(AnswerMessageBox(launcher->pid()), "Pellam Control Shell: Unable to change working directory to \"" + missing + "\".\n\n");
    EXPECT_EQ(launcher->waitForExit(10s), 1);
    EXPECT_FALSE(FindWindowA("PellamClass", nullptr));
}


// ---- The monitor window ----

std::string Pattern(size_t n) {
    // Repeating digits, so Pattern(12) is 012345678901; a lost byte shifts all that follow and
    // breaks the match.
    std::string text(n, '0');
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('0' + i % 10);
    return text;
}

// The output mixes a bare line feed, a CRLF and, on stderr, a last line without an end. The bare
// line feed must become CRLF, the existing CRLF must stay single, and the unfinished text must
// still appear.
TEST_F(Pellam, AJavaThatDiesShowsItsOutputAndExitValue) {
    auto launcher = Launch({}, {{"TESTIDE_BEHAVIOUR", "exit=3"},
                                {"TESTIDE_STDOUT", "bare\\ncrlf\\r\\n\\nlast\\n"},
                                {"TESTIDE_STDERR", "oops\\nno line feed"}});
    HWND monitor = WaitForMonitor(launcher->pid(), 10s);
    ASSERT_TRUE(monitor);
    const std::string died = "\r\nPossible error:\r\n   java has died with exit value 3.\r\n";
    ASSERT_TRUE(WaitForPaneContaining(monitor, kUpperPane, died, 30s)) << PaneText(monitor, kUpperPane);
    EXPECT_TRUE(WaitForPaneContaining(monitor, kLowerPane, "oops\r\nno line feed", 20s));
    // Leaves time for the last output to reach the upper pane before it is read once and compared.
    SleepMilliseconds(300);
    std::string upper = PaneText(monitor, kUpperPane);
    // The exit report comes when the timer sees the end, which may be before
    // the last output has been read.
    upper.erase(upper.find(died), died.size());
    EXPECT_NE(upper.find("\r\n\r\nbare\r\ncrlf\r\n\r\nlast\r\n"), std::string::npos) << upper;
    EXPECT_EQ(PaneText(monitor, kLowerPane), "oops\r\nno line feed");
    // The monitor starts minimized, so it must have restored itself to show the error.
    EXPECT_FALSE(IsIconic(monitor));
    EXPECT_TRUE(IsWindowVisible(monitor));
    // Closing now ends at once, without the dialog.
    PostMessageA(monitor, WM_CLOSE, 0, 0);
    EXPECT_EQ(launcher->waitForExit(5s), 0);
}

// Any program on the desktop can post application messages to the monitor
// window. Whatever they carry, the window must not take it for its output.
TEST_F(Pellam, ApplicationMessagesFromOtherProgramsNeitherCrashNorWriteThePanes) {
    auto launcher = Launch({}, {{"TESTIDE_STDOUT", "first line\\n"}});
    HWND monitor = WaitForMonitor(launcher->pid(), 10s);
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(WaitForPaneContaining(monitor, kUpperPane, "first line\r\n", 10s));
    // Taken once the one line this IDE is told to write has arrived, so that a later difference
    // points to the posted messages.
    const std::string upper = PaneText(monitor, kUpperPane);
    const std::string lower = PaneText(monitor, kLowerPane);

    // Addresses that are unmapped, odd, or valid only in this process.
    static const char kForged[] = "forged";
    const LPARAM payloads[] = {0, 0x10, static_cast<LPARAM>(0xDEAD0001), reinterpret_cast<LPARAM>(kForged)};
    // Five message numbers, four payloads and two wParam values give 40 posts; one of the wParam
    // values is a valid window handle.
    for (UINT message = WM_APP; message <= WM_APP + 4; ++message)
        for (LPARAM payload : payloads) {
            PostMessageA(monitor, message, 0, payload);
            PostMessageA(monitor, message, reinterpret_cast<WPARAM>(monitor), payload);
        }
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(monitor, WM_APP + 1, 0, 0x10, SMTO_NORMAL, 5000, &ignored);

    // Also gives the posted messages a second to be handled before the panes are compared.
    EXPECT_FALSE(launcher->waitForExit(1s)) << "the launcher ended";
    EXPECT_EQ(PaneText(monitor, kUpperPane), upper);
    EXPECT_EQ(PaneText(monitor, kLowerPane), lower);
    ShutDown(*launcher, monitor);
}

// The six controls in creation order, as the monitor's children.
std::vector<HWND> Controls(HWND monitor) {
    // GW_CHILD and GW_HWNDNEXT walk the children in Z order; the layout test relies on this to
    // index them by position.
    std::vector<HWND> controls;
    for (HWND child = GetWindow(monitor, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        controls.push_back(child);
    return controls;
}

RECT ClientRectOf(HWND monitor, HWND child) {
    // Screen coordinates are turned into the monitor's client coordinates; the rectangle is passed
    // as its two corner points, hence the 2.
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, monitor, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(Pellam, TheControlsFollowTheLayoutAtAnyWidth) {
    auto launcher = Launch({});
    HWND monitor = RunningMonitor(*launcher);
    ASSERT_TRUE(monitor);
    const std::vector<HWND> c = Controls(monitor);
    ASSERT_EQ(c.size(), 6u);
    // In order: the info text, the two pane labels, the two panes and the button. The expected
    // rectangles further down follow the same order from index 1.
    const char* classes[] = {"Static", "Static", "Static", "Edit", "Edit", "Button"};
    const LONG styles[] = {0x50000000, 0x5000000C, 0x5000000C, 0x50B100C4 | ES_READONLY, 0x50B100C4 | ES_READONLY,
                           0x50010000};
    const int ids[] = {0xFFFF, 0xFFFF, 0xFFFF, kUpperPane, kLowerPane, kShutdownButton};
    for (size_t i = 0; i < c.size(); ++i) {
        char cls[32] = {};
        GetClassNameA(c[i], cls, sizeof cls);
        EXPECT_STRCASEEQ(cls, classes[i]) << i;
        // WS_CLIPSIBLINGS is masked out, so the comparison holds whether or not it is set.
        EXPECT_EQ(GetWindowLongA(c[i], GWL_STYLE) & ~WS_CLIPSIBLINGS, styles[i]) << i;
        EXPECT_EQ(GetDlgCtrlID(c[i]), ids[i]) << i;
    }
    EXPECT_EQ(GetWindowLongA(c[3], GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
    EXPECT_EQ(WindowText(c[5]), "Shut Down Pellam, Forcibly if Necessary");
    EXPECT_EQ(WindowText(c[1]), "stdout from Pellam and from this shell.");
    EXPECT_EQ(WindowText(c[2]), "stderr from Pellam.");

    // The monitor starts minimized and has to be restored before its client area can be measured.
    ShowWindow(monitor, SW_RESTORE);
    for (int width : {720, 14}) {
        SCOPED_TRACE(width);
        int cx = width, cy = 500;
        if (width > 100) {
            MoveWindow(monitor, 10, 10, width, 600, TRUE);
            SleepMilliseconds(200);
            RECT client;
            GetClientRect(monitor, &client);
            // The window frame takes part of the 720 given to MoveWindow, so the client area is
            // measured and not assumed.
            cx = client.right;
            cy = client.bottom;
        } else {
            // The system keeps windows wider than that; the layout is told
            // the size directly.
            SendMessageA(monitor, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, cy));
        }
        // The caption's extent gives the layout its units: h, the text height, sets margins, gaps
        // and rows, and w the button's width. It is measured in the window's own device context,
        // since the values depend on the font there.
        SIZE caption = {};
        HDC dc = GetDC(monitor);
        const char* text = "Shut Down Pellam, Forcibly if Necessary";
        GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &caption);
        ReleaseDC(monitor, dc);
        const int w = caption.cx, h = caption.cy;
        // With h = 16 the left edge is 10. A client width of 700 puts the right edge at 700 - 8 +
        // 2 = 694; a width of 14 would put it at 8, so it is clamped to 10.
        const int L = h / 2 + 2;
        const int R = std::max(L, cx - h / 2 + 2);
        if (width < 20) {
            EXPECT_EQ(R, L) << "narrower than the margins: clamped (client width " << cx << ")";
        }
        // The info text's height is taken from the window and not computed; the positions of the
        // other controls are then worked out from it.
        const RECT info = ClientRectOf(monitor, c[0]);
        const int y0 = h / 2;
        EXPECT_EQ(info.left, L);
        EXPECT_EQ(info.top, y0);
        EXPECT_EQ(info.right, R);
        const int H = info.bottom - info.top;
        EXPECT_GT(H, width > 100 ? h : 0);
        // With h = 16 and H = 64, y0 is 8, y1 is 88 and y2 is 112: the button sits between y1 and
        // y2, one text height below the info text.
        const int y1 = y0 + H + h, y2 = y1 + (3 * h) / 2;
        // Each pane gets half of the height that is left, but at least three text heights. For y2
        // = 112, h = 16 and cy = 500 that is (500 - 144 - 24) / 2 = 166, so t is 318 and the lower
        // pane runs from 334 to 500.
        const int E = std::max((cy - (y2 + 2 * h) - (3 * h) / 2) / 2, 3 * h);
        const int t = y2 + 2 * h + E + h / 2;
        // Labels, panes, button. The panes span the full client width while the others start at
        // the left margin; the lower pane's bottom is at least cy, which takes up a pixel lost in
        // halving.
        const RECT expected[] = {{L, y2 + h, R, y2 + 2 * h},
                                 {L, t, R, t + h},
                                 {0, y2 + 2 * h, cx, y2 + 2 * h + E},
                                 {0, t + h, cx, std::max(t + h + E, cy)},
                                 {L, y1, L + w + h / 2, y2}};
        for (int i = 0; i < 5; ++i) {
            const RECT got = ClientRectOf(monitor, c[i + 1]);
            EXPECT_EQ(got.left, expected[i].left) << i + 1;
            EXPECT_EQ(got.top, expected[i].top) << i + 1;
            EXPECT_EQ(got.right, expected[i].right) << i + 1;
            EXPECT_EQ(got.bottom, expected[i].bottom) << i + 1;
        }
    }
    ShutDown(*launcher, monitor);
}

TEST_F(Pellam, TheUpperPaneKeepsWholeLinesOnceItHoldsMoreThan8000Characters) {
    auto launcher = Launch({}, {{"TESTIDE_BEHAVIOUR", "lines=1500"}});
    HWND monitor = WaitForMonitor(launcher->pid(), 10s);
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(WaitForPaneContaining(monitor, kUpperPane, "line 1500\r\n", 90s));
    // The full text as it would stand without trimming. The 1500 lines alone are 15393 characters,
    // so a pane that stops near 8000 must have lost its start.
    std::string all = Report(Located(tree->jdkJava, "found in  jdk  directory of this distribution."),
                             Command(tree->jdkJava, "..\\flgl;."));
    for (int i = 1; i <= 1500; ++i) all += "line " + std::to_string(i) + "\r\n";
    const std::string pane = PaneText(monitor, kUpperPane);
    ASSERT_LT(pane.size(), all.size());
    EXPECT_EQ(all.compare(all.size() - pane.size(), pane.size(), pane), 0) << "the pane is the output's tail";
    EXPECT_EQ(pane.compare(0, 5, "line "), 0) << "it starts at a line";
    // Trimmed before each append past 8000: at most 8000 + one line, at least 4000.
    EXPECT_LE(pane.size(), 8000u + 12u);
    EXPECT_GE(pane.size(), 4000u);
    ShutDown(*launcher, monitor);
}

TEST_F(Pellam, LongOutputWithoutLineFeedsLosesNoByte) {
    // 1025 bytes make a chunk of their own at once; what is left without a
    // line feed when the pipe breaks still reaches the pane.
    {
        auto launcher = Launch({}, {{"TESTIDE_BEHAVIOUR", "long-line=1025"}});
        HWND monitor = WaitForMonitor(launcher->pid(), 10s);
        ASSERT_TRUE(monitor);
        // The report's closing blank line must be followed at once by all 1025 digits, before the
        // launcher is told to shut down.
        EXPECT_TRUE(WaitForPaneContaining(monitor, kUpperPane, "\r\n\r\n" + Pattern(1025), 30s));
        ShutDown(*launcher, monitor);
    }
    Reset();
    auto launcher = Launch({}, {{"TESTIDE_BEHAVIOUR", "long-line=3000,exit=2"}});
    HWND monitor = WaitForMonitor(launcher->pid(), 10s);
    ASSERT_TRUE(monitor);
    // The exit report may come before or between the chunks; the output
    // itself must be whole once it is taken out.
    const std::string died = "\r\nPossible error:\r\n   java has died with exit value 2.\r\n";
    ASSERT_TRUE(WaitForPaneContaining(monitor, kUpperPane, died, 30s));
    std::string pane;
    // WaitForPaneContaining would miss the digits when the report splits them, so the pane is
    // polled here with the report cut out, 500 times with 20 ms between, or about 10 seconds.
    for (int i = 0; i < 500; ++i) {
        pane = PaneText(monitor, kUpperPane);
        pane.erase(pane.find(died), died.size());
        if (pane.find("\r\n\r\n" + Pattern(3000)) != std::string::npos) break;
        SleepMilliseconds(20);
    }
    EXPECT_NE(pane.find("\r\n\r\n" + Pattern(3000)), std::string::npos) << pane.size();
    // Four characters of line ends and 3000 digits make 3004, so the output must also be the last
    // thing in the pane.
    EXPECT_EQ(pane.size() - pane.find("\r\n\r\n" + Pattern(3000)), 3004u) << "nothing added inside";
    PostMessageA(monitor, WM_CLOSE, 0, 0);
    EXPECT_EQ(launcher->waitForExit(5s), 0);
}

TEST_F(Pellam, AnIdeThatEndsWithZeroEndsTheLauncherQuietly) {
    auto launcher = Launch({}, {{"TESTIDE_BEHAVIOUR", "exit=0"}});
    // No button press and no WM_CLOSE: the IDE's exit value of 0 is enough to end the launcher,
    // while a value such as 3 keeps the window open with a report.
    EXPECT_EQ(launcher->waitForExit(5s), 0);
    EXPECT_FALSE(FindWindowA("PellamClass", nullptr));
    EXPECT_NE(tree->Record().find("exit 0\n"), std::string::npos);
}

TEST_F(Pellam, AHangingIdeIsTerminatedAfterTheCountdown) {
    auto launcher = Launch({}, {{"TESTIDE_BEHAVIOUR", "ignore-exit"}});
    HWND monitor = RunningMonitor(*launcher);
    ASSERT_TRUE(monitor);
    // Read before the post, so the measured time cannot come out shorter than the countdown.
    const auto pressed = std::chrono::steady_clock::now();
    PostMessageA(monitor, WM_COMMAND, MAKEWPARAM(kShutdownButton, BN_CLICKED), 0);
    // The IDE is asked to exit first, even though it will ignore the request; termination comes
    // only after the countdown.
    EXPECT_TRUE(WaitForFileContaining(tree->record, "request exit\n", 5s));
    // 22 ticks of 333 ms: about 7.3 s, never before the countdown ran out.
    EXPECT_FALSE(launcher->waitForExit(5500ms));
    EXPECT_EQ(launcher->waitForExit(15s), 0);
    const auto elapsed = std::chrono::steady_clock::now() - pressed;
    EXPECT_GE(elapsed, 6500ms);
    // Gives a late exit line time to reach the record before its absence is checked.
    SleepMilliseconds(300);
    EXPECT_EQ(tree->Record().find("exit 0"), std::string::npos) << "the IDE did not end by itself\n" << tree->Record();
}

TEST_F(Pellam, AnIdeWithItsOwnConsoleGetsCtrlCAfterFifteenTicks) {
    auto launcher = Launch({"-c"}, {{"TESTIDE_BEHAVIOUR", "ctrl-c-only"}});
    HWND monitor = RunningMonitor(*launcher);
    ASSERT_TRUE(monitor);
    // The JVM's own console window, titled and minimized.
    HWND console = WaitForWindow(0, "WineConsoleClass", "Pellam Java Console", 5s);
    // The first search takes any process, as pid 0 does, because the console window need not
    // belong to the launcher's; this fallback goes by the title alone, for a console window of
    // another class.
    if (!console) console = FindWindowA(nullptr, "Pellam Java Console");
    ASSERT_TRUE(console);
    EXPECT_TRUE(IsIconic(console));
    const auto pressed = std::chrono::steady_clock::now();
    PostMessageA(monitor, WM_COMMAND, MAKEWPARAM(kShutdownButton, BN_CLICKED), 0);
    EXPECT_TRUE(WaitForFileContaining(tree->record, "ctrl-c\n", 10s)) << tree->Record();
    EXPECT_EQ(launcher->waitForExit(5s), 0);
    const auto elapsed = std::chrono::steady_clock::now() - pressed;
    // 15 ticks of 333 ms are 4995 ms, so the end should come after about 5 s. The upper limit
    // stays below the 7326 ms at which a hanging IDE is terminated.
    EXPECT_GE(elapsed, 4500ms);
    EXPECT_LT(elapsed, 7000ms) << "ended by the event, before the forced end";
    EXPECT_NE(tree->Record().find("request exit\n"), std::string::npos);
}

TEST_F(Pellam, TheCloseDialogAsksFirstAndCancelChangesNothing) {
    auto launcher = Launch({});
    HWND monitor = RunningMonitor(*launcher);
    ASSERT_TRUE(monitor);
    PostMessageA(monitor, WM_CLOSE, 0, 0);
    HWND dialog = WaitForDialog(launcher->pid(), "Close Pellam?", 5s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(MessageBoxText(dialog), "Close Pellam, forcibly if necessary?");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDOK)), "OK");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDCANCEL)), "Cancel");
    PressDialogButton(dialog, IDCANCEL);
    EXPECT_FALSE(launcher->waitForExit(1500ms));
    EXPECT_EQ(tree->Record().find("request exit"), std::string::npos);
    // The dialog must be gone, or the next search would find this one and not the second.
    EXPECT_FALSE(FindWindowOf(launcher->pid(), "#32770", "Close Pellam?"));

    PostMessageA(monitor, WM_CLOSE, 0, 0);
    dialog = WaitForDialog(launcher->pid(), "Close Pellam?", 5s);
    ASSERT_TRUE(dialog);
    PressDialogButton(dialog, IDOK);
    EXPECT_EQ(launcher->waitForExit(5s), 0);
    EXPECT_NE(tree->Record().find("request exit\n"), std::string::npos);
}

// ---- Hand-off to the running launcher ----

TEST_F(Pellam, LaterLaunchersHandTheirRequestsToTheRunningOne) {
    // Two working directories, so a relative name shows against which launcher's directory it was
    // resolved.
    const std::string first = tree->scratch().file("first");
    const std::string second = tree->scratch().file("second");
    MakeDirectories(first);
    MakeDirectories(second);
    WriteWholeFile(first + "\\First.java", "");
    WriteWholeFile(second + "\\Rel.java", "");
    // The first launcher's own file reaches its IDE as an open request too, with a blank in place
    // of the language that was not given.
    auto launcher = Launch({"-l", "5", "First.java"}, {}, first);
    HWND monitor = WaitForMonitor(launcher->pid(), 10s);
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(WaitForFileContaining(tree->record, "request open2: 5:" + first + "\\First.java\n", 10s))
        << tree->Record();

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string request;
    } cases[] = {
        {"relative name, resolved against the second launcher's directory", {"Rel.java"},
         "open2: -1:" + second + "\\Rel.java"},
        {"no arguments: the second launcher's directory", {}, "open2: -1:" + second},
        {"a network path is not absolute; the unparsable result is sent as composed", {"\\\\srv\\share\\N.java"},
         "open2: -1:" + second + "\\\\\\srv\\share\\N.java\n"},
        {"a drive-relative name is not absolute either", {"D:x.java"}, "open2: -1:" + second + "\\D:x.java\n"},
        {"language and line with an absolute name", {"-g", "j", "-l", "12", "C:\\src\\A.java"},
         "open2:j12:C:\\src\\A.java"},
        {"negative line (a value may start with a blank, not a dash)", {"-l", " -3", "C:\\src\\B.java"}, "open2: -3:C:\\src\\B.java"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Uses the same executable and record but another working directory; it should hand its
        // request over and end with 0 without starting a second IDE.
        auto later = Launch(c.args, {}, second);
        ASSERT_TRUE(later);
        EXPECT_EQ(later->waitForExit(10s), 0);
        // For the run without arguments this text is also the start of the first case's line, so
        // the exact line is looked for once more after the loop.
        EXPECT_TRUE(WaitForFileContaining(tree->record, "request " + c.request, 5s)) << tree->Record();
    }
    // The directory request, "<dir>\" as composed, in the shell's canonical
    // form: without the trailing backslash.
    const std::string record = tree->Record();
    EXPECT_NE(record.find("request open2: -1:" + second + "\n"), std::string::npos) << record;
    // One IDE start for seven launchers, the first and six later ones.
    EXPECT_EQ(CountLines(record, "started"), 1);

    // A block without a NUL: exactly its cbData bytes reach the IDE.
    char block[] = {'o', 'p', 'e', 'n', '2', ':', 'x', '7', ':', 'Q', '\n', 'J', 'U', 'N', 'K'};
    // 11 is the length of open2:x7:Q with its line feed; the four letters behind it lie outside
    // the block.
    COPYDATASTRUCT data{1111, 11, block};
    // WM_COPYDATA has to be sent, not posted, since the block is lent to the receiver just for the
    // call.
    SendMessageA(monitor, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    char withNul[] = "open2:y8:R\n\0after";
    // The size covers all 18 bytes, so it is the NUL after the line feed that ends the text. The
    // number in the first field differs from the one above and the block is still forwarded.
    COPYDATASTRUCT data2{42, sizeof withNul, withNul};
    SendMessageA(monitor, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data2));
    EXPECT_TRUE(WaitForFileContaining(tree->record, "request open2:x7:Q\nrequest open2:y8:R\n", 5s)) << tree->Record();
    ShutDown(*launcher, monitor);
    EXPECT_EQ(tree->Record().find("JUNK"), std::string::npos);
    EXPECT_EQ(tree->Record().find("after"), std::string::npos);
}

// Any program can send the monitor window a copy-data block. Only a block
// that is one open request line, as a later launcher sends it, may reach the
// IDE; nothing else, and no second line inside it.
TEST_F(Pellam, HandOffBlocksReachTheIdeOnlyAsOneOpenRequestLine) {
    auto launcher = Launch({});
    HWND monitor = RunningMonitor(*launcher);
    ASSERT_TRUE(monitor);

    struct Block {
        const char* name;
        std::string data;  // sent with cbData = its size
        bool forwarded;
    } blocks[] = {
        {"a request and a second line", std::string("open2: -1:C:\\a.java\nexit\n"), false},
        {"a bare command", std::string("exit\n"), false},
        {"a carriage return ends a line for the IDE too", std::string("open2: -1:C:\\b.java\rexit\n"), false},
        {"no line feed: it would join the next request", std::string("open2: -1:C:\\c.java"), false},
        {"no line number", std::string("open2: :C:\\d.java\n"), false},
        {"a leading empty line", std::string("\nopen2: -1:C:\\e.java\n"), false},
        {"the rest after a NUL is not part of the block's text", std::string("open2:j12:C:\\f.java\n\0exit\n", 26), true},
        {"one request line", std::string("open2: -1:C:\\g.java\n"), true},
        {"a negative line number", std::string("open2:x-3:C:\\h i.java\n"), true},
    };
    std::string expected;
    for (const Block& b : blocks) {
        COPYDATASTRUCT data{1111, static_cast<DWORD>(b.data.size()), const_cast<char*>(b.data.data())};
        SendMessageA(monitor, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        // What the IDE should record: the text up to the first line feed, so a part behind a NUL
        // must not show up.
        if (b.forwarded) expected += "request " + b.data.substr(0, b.data.find('\n')) + "\n";
    }
    // The sends are handled in order, so once the last block is recorded the earlier ones have
    // been dealt with.
    ASSERT_TRUE(WaitForFileContaining(tree->record, "request open2:x-3:C:\\h i.java\n", 5s)) << tree->Record();
    SleepMilliseconds(200);
    const std::string record = tree->Record();
    std::string requests;
    // Collects the request lines in order and drops the rest of the record, so the comparison
    // catches an extra request as well as a missing one.
    for (size_t at = record.find("request "); at != std::string::npos; at = record.find("request ", at + 1))
        requests += record.substr(at, record.find('\n', at) + 1 - at);
    EXPECT_EQ(requests, expected) << record;
    // A forwarded exit would have ended the IDE and with it the launcher.
    EXPECT_TRUE(launcher->running()) << record;
    ShutDown(*launcher, monitor);
}

TEST_F(Pellam, LaunchersStartedAtOnceStartOneJvmAndDeliverEveryRequest) {
    const int count = 5;
    std::vector<std::unique_ptr<ChildProcess>> launchers;
    // Started without waiting in between, so it is open which launcher becomes the one that keeps
    // the IDE.
    for (int i = 0; i < count; ++i) launchers.push_back(Launch({"C:\\race\\R" + std::to_string(i) + ".java"}));
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(WaitForFileContaining(tree->record, "request open2: -1:C:\\race\\R" + std::to_string(i) + ".java\n", 15s))
            << tree->Record();
    const std::string record = tree->Record();
    EXPECT_EQ(CountLines(record, "started"), 1) << record;
    int running = 0;
    for (auto& l : launchers) {
        // Launchers that handed over end by themselves; the one still running after 3 seconds owns
        // the monitor and has to be shut down by the button.
        if (l->waitForExit(3s)) continue;
        ++running;
        HWND monitor = FindWindowOf(l->pid(), "PellamClass");
        ASSERT_TRUE(monitor);
        ShutDown(*l, monitor);
    }
    EXPECT_EQ(running, 1);
}

// ---- Windows 2000's personal folder rule ----

TEST_F(Pellam, OnWindows2000ThePersonalFolderMustBeADirectory) {
    // Wine reports Windows 2000 to executables named in AppDefaults.
    const std::string exeName = "pellam2k.exe";
    SetRegistryString(HKEY_CURRENT_USER, std::string("Software\\Wine\\AppDefaults\\") + exeName, "Version", "win2k");
    struct Case {
        const char* name;
        std::string exe;
        // Called after Reset with the new scratch directory; it may create files there, and its
        // result becomes the registry value.
        std::function<std::string(const std::string& scratch)> folder;  // "" removes the value
        std::string error;   // "%s" stands for the folder
        bool created;
    } cases[] = {
        {"missing, created", exeName, [](const std::string& s) { return s + "\\Docs2k"; }, "", true},
        {"missing, cannot be created", exeName, [](const std::string& s) { return s + "\\no\\such\\Docs"; },
         "User's personal direcory (My Documents) at\n\"%s\"\ndoes not exist and could not be created.\n"
         "Due to a JDK bug, this directory must exist in\norder to run Pellam on Windows 2000.",
         false},
        {"a file", exeName, [](const std::string& s) { WriteWholeFile(s + "\\DocsFile", "x"); return s + "\\DocsFile"; },
         "User's personal direcory (My Documents) at\n\"%s\"\nis not a directory.\n"
         "Due to a JDK bug, this must be a directory in\norder to run Pellam on Windows 2000.",
         false},
        {"a file, not Windows 2000", "pellam.exe",
         [](const std::string& s) { WriteWholeFile(s + "\\DocsFile", "x"); return s + "\\DocsFile"; }, "", false},
        {"no value: no option and no check", exeName, [](const std::string&) { return std::string(); }, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tree is rebuilt under the case's program name, since that name decides which Windows
        // version Wine reports.
        Reset(c.exe);
        const std::string folder = c.folder(tree->scratch().path());
        // Reset has just written a folder, so having no value means deleting it here.
        if (folder.empty()) PersonalFolder::Remove();
        else PersonalFolder::Set(folder);
        personal = folder;
        auto launcher = Launch({});
        ASSERT_TRUE(launcher);
        if (!c.error.empty()) {
            std::string expected = c.error;
            expected.replace(expected.find("%s"), 2, folder);
            // The box's caption is the program's name without .exe, so pellam2k.exe gives
            // pellam2k.
            EXPECT_EQ(AnswerMessageBox(launcher->pid(), c.exe.substr(0, c.exe.size() - 4).c_str()), expected);
            EXPECT_EQ(launcher->waitForExit(10s), 1);
            EXPECT_EQ(tree->Record(), "");
            continue;
        }
        HWND monitor = RunningMonitor(*launcher);
        ASSERT_TRUE(monitor);
        std::string command = Command(tree->jdkJava, "..\\flgl;.");
        // Without a value there is no -s option; it is the last part of this command, so cutting
        // from it to the end is enough.
        if (folder.empty()) command.erase(command.find(" -s "));
        EXPECT_NE(tree->Record().find("cmdline=" + command + "\n"), std::string::npos) << tree->Record();
        if (c.created) {
            EXPECT_TRUE(win32::IsDirectory(folder));
        }
        ShutDown(*launcher, monitor);
    }
    // CleanRegistry does not touch Wine's key, so the test removes its own entry.
    DeleteRegistryTree(HKEY_CURRENT_USER, std::string("Software\\Wine\\AppDefaults\\") + exeName);
}


// ---- The diagram font ----

class DiagramFont : public Pellam {
protected:
    static constexpr const char* kFontsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
    static constexpr const char* kValue = "TRV10 (TrueType)";
    void SetUp() override {
        Pellam::SetUp();
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        fonts = std::string(windows) + "\\Fonts";
        target = fonts + "\\trv10.ttf";
        font = ReadWholeFile(BuildDirectory() + "\\testfonts\\trv10.ttf");
        ASSERT_GT(font.size(), 1000u);
        Clean();
    }
    void TearDown() override {
        // The launchers are ended before the font is removed, so none is left that could install
        // it again.
        Pellam::TearDown();
        Clean();
    }
    void Clean() {
        DeleteFileA(target.c_str());
        DeleteFileA((fonts + "\\trv10x.ttf").c_str());
        DeleteRegistryValue(HKEY_LOCAL_MACHINE, kFontsKey, kValue);
        DeleteRegistryValue(HKEY_LOCAL_MACHINE, kFontsKey, "TRV10 X (TrueType)");
    }
    void PlaceSource(const std::string& content) {
        MakeDirectories(tree->home + "\\data");
        ASSERT_TRUE(WriteWholeFile(tree->home + "\\data\\trv10.ttf", content));
    }
    // Runs the launcher until its IDE has started (after the font check).
    void StartAndStop(const std::vector<std::string>& args = {}) {
        auto launcher = Launch(args);
        HWND monitor = RunningMonitor(*launcher);
        ASSERT_TRUE(monitor);
        ShutDown(*launcher, monitor);
    }
    std::string fonts, target, font;
};

TEST_F(DiagramFont, NotInstalledIsCopiedAndRegisteredEvenWithNoFontCheck) {
    PlaceSource(font);
    // The option is passed on to the IDE; the launcher's own copy step runs all the same.
    StartAndStop({"-nofontcheck"});
    EXPECT_EQ(ReadWholeFile(target), font);
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kFontsKey, kValue).value_or("(none)"), "trv10.ttf");
    EXPECT_NE(tree->Record().find(" -no_font_check\n"), std::string::npos);
}

TEST_F(DiagramFont, AFileInTheFontsFolderThatIsNotTheFontIsRegisteredButKept) {
    // The first 100 bytes of the real font and then plain text, so the file starts like the font
    // without being one.
    const std::string other = ReadWholeFile(BuildDirectory() + "\\testfonts\\trv10.ttf").substr(0, 100) + "not a font";
    ASSERT_TRUE(WriteWholeFile(target, other));
    PlaceSource(font);
    StartAndStop();
    EXPECT_EQ(ReadWholeFile(target), other) << "never overwritten";
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kFontsKey, kValue).value_or("(none)"), "trv10.ttf");
}

TEST_F(DiagramFont, AnInstalledFontIsLeftAlone) {
    // Installed under another file name: the check must find it by its
    // face name and touch nothing.
    ASSERT_TRUE(WriteWholeFile(fonts + "\\trv10x.ttf", font));
    // Both file name and value name differ from the launcher's, so a check by either would miss
    // the font.
    SetRegistryString(HKEY_LOCAL_MACHINE, kFontsKey, "TRV10 X (TrueType)", "trv10x.ttf");
    PlaceSource(font);
    StartAndStop();
    // No attributes means no file: nothing was copied to the usual name.
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(ReadRegistryString(HKEY_LOCAL_MACHINE, kFontsKey, kValue));
}

TEST_F(DiagramFont, AMissingSourceChangesNothingAndTheIdeStillStarts) {
    // PlaceSource is not called, so the home has no font to copy from.
    StartAndStop();
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(ReadRegistryString(HKEY_LOCAL_MACHINE, kFontsKey, kValue));
}

}  // namespace
}  // namespace pellam::test
