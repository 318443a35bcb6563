// pellam.exe under Wine, with the test IDE as its java.exe. Everything is
// looked at from outside: the command line and requests the IDE recorded,
// and the monitor window's text as FindWindow/WM_GETTEXT show it.

#include "launcher_harness.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellam::test {
namespace {

using namespace std::chrono_literals;

const char kPellamKey[] = "Software\\VANTOR\\PELLAM";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const int kUpperPane = 9999;
const int kLowerPane = 9998;
const int kShutdownButton = 9997;

std::string Directory(const std::string& path) { return path.substr(0, path.rfind('\\')); }

std::string Located(const std::string& java, const std::string& how) {
    return "Location of  java.exe  \"" + java + "\"\r\n    " + how + "\r\n";
}

// Saves and restores the user's personal folder value, which the launcher
// reads, around each test; tests point it at a scratch directory.
class PersonalFolder {
public:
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

void CleanRegistry() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) DeleteRegistryTree(root, "Software\\VANTOR");
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\JavaSoft");
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\IBM");
}

class Pellam : public testing::Test {
protected:
    void SetUp() override {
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
        tree = std::make_unique<InstallTree>(exeName, withJdk);
        personal = tree->scratch().file("My Documents");
        MakeDirectories(personal);
        PersonalFolder::Set(personal);
    }

    std::unique_ptr<ChildProcess> Launch(const std::vector<std::string>& args,
                                         const std::map<std::string, std::string>& env = {},
                                         const std::string& workingDirectory = "") {
        ChildOptions o = LauncherOptions(*tree, args);
        for (const auto& [name, value] : env) o.env[name] = value;
        o.workingDirectory = workingDirectory;
        auto child = ChildProcess::Start(o);
        EXPECT_TRUE(child) << tree->exe;
        return child;
    }

    // The command the launcher should give the JVM.
    std::string Command(const std::string& java, const std::string& classPath, const std::string& jvm = "",
                        const std::string& ide = "", const std::string& tail = "") const {
        return "\"" + java + "\" -classpath \"" + classPath + "\"" + jvm + " Vantor -i -j \"" + Directory(java) +
               "\"" + ide + " -s \"" + personal + "\"" + tail;
    }

    static std::string Report(const std::string& search, const std::string& command) {
        return search + "\r\nStartup command:\r\n    " + command + "\r\n\r\n";
    }

    // Presses the shutdown button of a launcher whose IDE obeys "exit".
    void ShutDown(ChildProcess& launcher, HWND monitor) {
        PostMessageA(monitor, WM_COMMAND, MAKEWPARAM(kShutdownButton, BN_CLICKED), 0);
        EXPECT_EQ(launcher.waitForExit(10s), 0);
    }

    std::unique_ptr<InstallTree> tree;
    std::string personal;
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
    EXPECT_NE(record.find("cmdline=" + command + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("cwd=" + tree->home + "\n"), std::string::npos) << record;
    EXPECT_EQ(PaneText(monitor, kUpperPane),
              Report(Located(tree->jdkJava, "found in  jdk  directory of this distribution."), command));
    EXPECT_EQ(record.find("request "), std::string::npos) << "no arguments, no open request";

    ShutDown(*launcher, monitor);
    EXPECT_NE(tree->Record().find("request exit\nexit 0\n"), std::string::npos) << tree->Record();
    EXPECT_FALSE(FindWindowA("PellamClass", nullptr));
}

// One case of the Java search: prepares the tree, registry and environment,
// and says what the launcher should find and report.
struct SearchExpectation {
    std::string java;
    std::string search;      // the report's text before the startup command
    std::string classPath = "..\\flgl;.";
    std::string warning;     // the warning box's text, if one is shown
    std::string jvm, ide, tail;
};

struct SearchCase {
    const char* name;
    std::function<SearchExpectation(Pellam&, const InstallTree&, std::vector<std::string>&,
                                    std::map<std::string, std::string>&)>
        prepare;
};

class JavaSearch : public Pellam {
public:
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
            HWND box = WaitForDialog(launcher->pid(), "pellam", 10s);
            ASSERT_TRUE(box);
            EXPECT_EQ(MessageBoxText(box), expect.warning);
            PressDialogButton(box, IDOK);
        }
        HWND monitor = WaitForMonitor(launcher->pid(), 10s);
        ASSERT_TRUE(monitor);
        ASSERT_TRUE(WaitForFileContaining(tree->record, "cwd=", 10s)) << PaneText(monitor, kUpperPane);
        const std::string command = Command(expect.java, expect.classPath, expect.jvm, expect.ide, expect.tail);
        EXPECT_NE(tree->Record().find("cmdline=" + command + "\n"), std::string::npos) << tree->Record();
        EXPECT_TRUE(WaitForPaneContaining(monitor, kUpperPane, "Startup command", 5s));
        EXPECT_EQ(PaneText(monitor, kUpperPane), Report(expect.search, command));
        ShutDown(*launcher, monitor);
    }
};

TEST_F(JavaSearch, FollowsTheSearchOrderAndReportsEachStep) {
    const std::string kJdkDir = "found in  jdk  directory of this distribution.";
    const SearchCase cases[] = {
        {"missing -a: warning, then the other steps",
         [&](Pellam&, const InstallTree& t, auto& args, auto&) {
             const std::string missing = t.home + "\\nowhere\\java.exe";
             args = {"-a", missing};
             const std::string warning = "Warning: Java executable \"" + missing +
                                         "\"\r\n    that was passed as an argument to pellam.exe does not exist.\r\n\r\n";
             SearchExpectation e{t.jdkJava, warning + Located(t.jdkJava, kJdkDir)};
             e.warning = warning + "Pellam will attempt to find another version of Java.";
             return e;
         }},
        {"-a names a kit: its tools.jar joins the class path",
         [&](Pellam&, const InstallTree& t, auto& args, auto&) {
             const std::string kit = t.scratch().file("kit");
             const std::string java = kit + "\\bin\\java.exe";
             InstallTree::PlaceJava(java);
             MakeDirectories(kit + "\\lib");
             WriteWholeFile(kit + "\\lib\\tools.jar", "jar");
             args = {"-a", java};
             SearchExpectation e{java, Located(java, "was passed as an argument to pellam.exe.")};
             e.classPath = "..\\flgl;.;" + kit + "\\lib\\tools.jar";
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
             SetRegistryString(HKEY_CURRENT_USER, kPellamKey, "Java", "NAME_ME (" + java + ")");
             return SearchExpectation{
                 java, Located(java, "came from registry item set using \"Configure\" program.")};
         }},
        {"[Default] names nothing; preferred_jdk comes next",
         [&](Pellam&, const InstallTree& t, auto&, auto&) {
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
             InstallTree::PlaceJava(java);
             MakeDirectories(kit + "\\lib");
             WriteWholeFile(kit + "\\lib\\tools.jar", "jar");
             env["PATH"] = javacDir + ";" + kit + "\\BIN;C:\\windows\\system32";
             SearchExpectation e{java, Located(java, "found on PATH.") +
                                           "    First  javac.exe  on PATH was not accompanied by a  java.exe ."};
             e.classPath = "..\\flgl;.;" + kit + "\\lib\\tools.jar";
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
             WriteWholeFile(t.home + "\\pellam.jar", "jar");
             SetRegistryString(HKEY_LOCAL_MACHINE, kPellamKey, "Extensions", "ext one");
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
    Reset("pellam.exe", false);
    auto launcher = Launch({});
    HWND box = WaitForDialog(launcher->pid(), "pellam", 10s);
    ASSERT_TRUE(box);
    EXPECT_EQ(MessageBoxText(box),
              "Unable to locate a java executable.\nJava 1.3 or higher must be installed to run Pellam.\n\n"
              "If Java is installed, you may need to add the bin\ndirectory of the installation to your PATH\n"
              "environment variable.");
    PressDialogButton(box, IDOK);
    EXPECT_EQ(launcher->waitForExit(10s), 1);
    EXPECT_FALSE(FindWindowA("PellamClass", nullptr));
    EXPECT_EQ(tree->Record(), "");
}

TEST_F(Pellam, AFailedStartEndsTheMessageWithWhereJavaCameFrom) {
    const std::string bogus = tree->scratch().file("bogus.exe");
    WriteWholeFile(bogus, "not a program");
    auto launcher = Launch({"-a", bogus});
    HWND box = WaitForDialog(launcher->pid(), "pellam", 10s);
    ASSERT_TRUE(box);
    EXPECT_EQ(MessageBoxText(box), "Could not execute \"" + Command(bogus, "..\\flgl;.") +
                                       "\".\n\nLocation of java.exe was passed as an argument to pellam.exe.");
    PressDialogButton(box, IDOK);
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
            HWND box = WaitForDialog(launcher->pid(), "pellam", 10s);
            ASSERT_TRUE(box);
            EXPECT_EQ(MessageBoxText(box), c.error);
            PressDialogButton(box, IDOK);
            EXPECT_EQ(launcher->waitForExit(10s), 1);
            EXPECT_EQ(tree->Record(), "");
            continue;
        }
        HWND monitor = WaitForMonitor(launcher->pid(), 10s);
        ASSERT_TRUE(monitor);
        ASSERT_TRUE(WaitForFileContaining(tree->record, "cwd=", 10s));
        const std::string cp = std::string("..\\flgl;.") + (c.args == std::vector<std::string>{"c.jar"} ? ";c.jar" : "");
        EXPECT_NE(tree->Record().find("cmdline=" + Command(tree->jdkJava, cp, c.jvm) + "\n"), std::string::npos)
            << tree->Record();
        ShutDown(*launcher, monitor);
    }
}

TEST_F(Pellam, HomeDirectoryFromOptionOrEnvironment) {
    // The executable elsewhere; -j or PELLAM_HOME name the installation.
    const std::string elsewhere = tree->scratch().file("elsewhere\\pellam.exe");
    MakeDirectories(Directory(elsewhere));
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
        WriteWholeFile(tree->record, "");
    }
    // A home that does not exist.
    const std::string missing = tree->scratch().file("no such home");
    auto launcher = Launch({"-j", missing});
    HWND box = WaitForDialog(launcher->pid(), "pellam", 10s);
    ASSERT_TRUE(box);
    EXPECT_EQ(MessageBoxText(box), "Pellam Control Shell: Unable to change working directory to \"" + missing + "\".\n\n");
    PressDialogButton(box, IDOK);
    EXPECT_EQ(launcher->waitForExit(10s), 1);
    EXPECT_FALSE(FindWindowA("PellamClass", nullptr));
}

}  // namespace
}  // namespace pellam::test
