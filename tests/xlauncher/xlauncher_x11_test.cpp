// xlauncher end to end: its own Xvfb, a real JVM running the test IDE, a
// fake installation directory, and the launcher's three processes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
// After GoogleTest: Xlib defines macros such as None and Bool.
#include "tests/xlauncher/x_server.h"
#include <X11/Xutil.h>

namespace pellam::test {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// These three texts are compared with everything the launcher wrote to standard error, so their
// line feeds and spacing count.
const char kMustBeSpecified[] =
    "\n\nPellam exec error: The directory where Pellam is installed must be specified\n"
    "by   -j pellam_home   or by a   PELLAM_HOME   environment variable.\n\n";
const char kNoResponse[] = "\n\nPellam exec: No response from pellam session after 10 seconds.\n   Taking over session.\n\n";
const char kHardKill[] = "Pellam exec: Pellam still alive after five seconds. Sending a hard kill.\n";

// Counts matches that don't overlap, because the search resumes after each match: "aa" occurs once
// in "aaa". The text searched for must not be empty, or the position would never advance.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// A final line feed adds no empty last line, so "a\nb\n" gives two lines; empty lines in between
// are kept.
Strings Lines(const std::string& text) {
    Strings lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool ProcessGone(pid_t pid) {
    // An unreaped child of someone else still shows up; a zombie counts as gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    // Without a /proc entry, signal 0 asks the kernel directly. Only ESRCH proves the process is
    // gone, since EPERM would mean it exists under another user.
    if (!stat) return kill(pid, 0) != 0 && errno == ESRCH;
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The stat line reads "12 (sh) Z ...", and the name in parentheses may itself hold spaces or
    // parentheses. The last ')' is therefore the reliable mark, and the state letter stands two
    // characters after it.
    size_t paren = all.rfind(')');
    return paren != std::string::npos && paren + 2 < all.size() && all[paren + 2] == 'Z';
}

bool WaitUntilGone(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!ProcessGone(pid)) {
        if (Clock::now() >= deadline) return false;
        SleepMilliseconds(10);
    }
    return true;
}

// One start of the launcher. The constructor is implicit and has defaults so that tables can write
// a start as nested braces, such as {{"C.java"}, {}, false, other} for a start in another
// directory without PELLAM_HOME.
struct Launch {
    Launch(Strings a = {}, std::map<std::string, std::string> e = {}, bool home = true, std::string cwd = {})
        : args(std::move(a)), env(std::move(e)), withHome(home), workingDirectory(std::move(cwd)) {}
    Strings args;
    std::map<std::string, std::string> env;  // in addition to DISPLAY, PATH and the record
    bool withHome;
    std::string workingDirectory;
};

// Gives each test its own X server, scratch directory, installation directory and record file. The
// test IDE writes its start, arguments, requests and exit to the record, which is how tests see
// what reached it. Launchers should be started through start(), which notes their process groups
// for TearDown.
class XLauncherTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so tests can rely on the server and
    // the installation directory being there.
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(x_.start(why)) << why;
        home_ = scratch_.file("home");
        ASSERT_EQ(mkdir(home_.c_str(), 0755), 0);
        // The jar needs this exact name, because the default class path is the relative
        // "pellam.jar" and the JVM runs in the installation directory.
        ASSERT_TRUE(CopyWholeFile(PELLAM_TESTIDE_JAR, home_ + "/pellam.jar"));
        record_ = scratch_.file("record.txt");
    }

    void TearDown() override {
        // The monitor and the JVM stay in the first process's group.
        for (long group : groups_) kill(static_cast<pid_t>(-group), SIGKILL);
    }

    // Builds the environment in layers: the fixture's values, then the test's own, which may
    // replace them, and last the removal of known names that nobody set. Gives null if the process
    // can't be started.
    std::unique_ptr<ChildProcess> start(const Launch& l) {
        ChildOptions o;
        o.argv = {XLAUNCHER_PROGRAM};
        o.argv.insert(o.argv.end(), l.args.begin(), l.args.end());
        o.env["DISPLAY"] = x_.displayName();
        o.env["TESTIDE_RECORD"] = record_;
        const char* path = std::getenv("PATH");
        // The test's JVM directory comes first, so a plain "java" finds that one before any other
        // on the machine.
        o.env["PATH"] = std::string(JAVA_BIN_DIR) + ":" + (path ? path : "/usr/bin:/bin");
        if (l.withHome) o.env["PELLAM_HOME"] = home_;
        for (const auto& [k, v] : l.env) o.env[k] = v;
        for (const char* name : {"PELLAM_HOME", "PELLAM_JAVA", "PELLAM_CLASSPATH", "PELLAM_EXTENSIONS",
                                 "TESTIDE_BEHAVIOUR", "TESTIDE_ENV", "TESTIDE_STDOUT", "TESTIDE_STDERR"}) {
            // Keeps a variable from the developer's shell, such as PELLAM_HOME, from reaching the
            // launcher and changing the result.
            if (!o.env.count(name)) o.unsetEnv.push_back(name);
        }
        o.workingDirectory = l.workingDirectory;
        auto child = ChildProcess::Start(o);
        // The pid is kept although this process soon exits, since it still names the group its
        // descendants run in.
        if (child) groups_.push_back(child->pid());
        return child;
    }

    // Starts the first launcher and waits until its IDE runs.
    std::unique_ptr<ChildProcess> startRunning(Launch l) {
        auto first = start(l);
        if (!first) return nullptr;
        // Exit status 0 alone doesn't show that an IDE runs, so the launcher's window and the
        // IDE's record are awaited too. These are EXPECTs because the fatal macros can't be used
        // in a function that returns a value.
        EXPECT_EQ(first->waitForExit(10s), 0) << first->errors();
        EXPECT_NE(x_.waitForLauncher(10s), static_cast<Window>(None));
        EXPECT_TRUE(WaitForFileContaining(record_, "cwd=", 20s)) << first->errors();
        return first;
    }

    std::string record() { return ReadWholeFile(record_); }

    // A java program that notes its pid and arguments, then runs the real JVM.
    std::string writeJavaWrapper(const std::string& path) {
        // exec keeps the process id, so the number from $$ is also the JVM's. Arguments are noted
        // one per line, starting with the program name, so one that contains a space stays
        // recognisable as one argument.
        const std::string script = "#!/bin/sh\necho $$ > '" + scratch_.file("jvm.pid") +
                                   "'\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                   scratch_.file("jvm-argv.txt") + "'\nexec '" JAVA_PROGRAM "' \"$@\"\n";
        EXPECT_TRUE(WriteWholeFile(path, script));
        chmod(path.c_str(), 0755);
        return path;
    }
    pid_t wrappedJvmPid() {
        // The line feed shows that the number was written in full.
        EXPECT_TRUE(WaitForFileContaining(scratch_.file("jvm.pid"), "\n", 20s));
        return static_cast<pid_t>(std::atol(ReadWholeFile(scratch_.file("jvm.pid")).c_str()));
    }

    // Makes each parent in turn: "/a/b/c" creates /a, /a/b and then /a/b/c. Results are ignored
    // because parents usually exist already; a real failure shows when a file is written there.
    static void makeDirectories(const std::string& path) {
        for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
            mkdir(path.substr(0, at).c_str(), 0755);
        mkdir(path.c_str(), 0755);
    }

    // Declared first and so destroyed last, after TearDown has killed the launchers that use it.
    XServer x_;
    ScratchDirectory scratch_;
    // The record file is shared by all starts within a test, so a second "started" line would
    // reveal a second IDE.
    std::string home_, record_;
    std::vector<long> groups_;
};

// Follows one start through the shell's view, the JVM's command line, the IDE's record and the
// launcher's window. Both -Ia and -a are given, and the nonexistent /elsewhere/java would show if
// the wrong one won.
TEST_F(XLauncherTest, FirstStartRunsTheIdeInItsHomeAndStaysBehindAsAnIconicWindow) {
    const std::string jdk = scratch_.file("jdk1");
    makeDirectories(jdk + "/bin");
    makeDirectories(jdk + "/lib");
    const std::string java = writeJavaWrapper(jdk + "/bin/java");
    ASSERT_TRUE(WriteWholeFile(jdk + "/lib/tools.jar", ""));

    const auto started = Clock::now();
    auto first = start({{"-J-Dprobe=a b", "-d", "key value", "-Ia", java, "-a", "/elsewhere/java", "-e", "ext",
                         "-l", "7", "-g", "k", "/abs/File.java"}});
    ASSERT_TRUE(first);
    // The first process hands control back to the shell at once.
    ASSERT_EQ(first->waitForExit(10s), 0) << first->errors();
    // Bounds the time the shell is held up; the IDE itself may take much longer to come up, as the
    // 20 seconds below allow.
    EXPECT_LT(Clock::now() - started, 3s);

    ASSERT_TRUE(WaitForFileContaining(record_, "request open2:k7:/abs/File.java\n", 20s)) << first->errors();
    const std::string rec = record();
    // The seven arguments show that "key value" arrived as one and that the file name isn't among
    // them: it came as the request awaited above.
    EXPECT_NE(rec.find("argc=7\narg[0]=-i\narg[1]=-d\narg[2]=key value\narg[3]=-e\narg[4]=ext\narg[5]=-j\n"
                       "arg[6]=" + jdk + "/bin\n"),
              std::string::npos)
        << rec;
    EXPECT_NE(rec.find("cwd=" + home_ + "\n"), std::string::npos) << rec;
    // The wrapper's notes show what the IDE can't see, the JVM options and class path. The empty
    // tools.jar made above is enough, because only its existence matters for it to be added.
    EXPECT_EQ(Lines(ReadWholeFile(scratch_.file("jvm-argv.txt"))),
              (Strings{java, "-Dprobe=a b", "-classpath", "pellam.jar:" + jdk + "/bin/../lib/tools.jar", "Vantor",
                       "-i", "-d", "key value", "-e", "ext", "-j", jdk + "/bin"}));

    Window w = x_.waitForLauncher(5s);
    ASSERT_NE(w, static_cast<Window>(None));
    EXPECT_EQ(x_.textProperty(w, "WM_NAME"), "Pellam exec");
    EXPECT_EQ(x_.textProperty(w, "WM_ICON_NAME"), "Pellam exec");
    XWMHints* hints = XGetWMHints(x_.display(), w);
    ASSERT_TRUE(hints);
    // initial_state has meaning only when StateHint is set, so the flag is checked too.
    EXPECT_TRUE(hints->flags & StateHint);
    EXPECT_EQ(hints->initial_state, IconicState);
    XFree(hints);
    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(x_.display(), w, &protocols, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(protocols[0], XInternAtom(x_.display(), "WM_DELETE_WINDOW", False));
    XFree(protocols);

    // Sized to its text in the first of the launcher's fonts that this
    // server has (the window stays 300 by 50 without one).
    unsigned expectedWidth = 300, expectedHeight = 50;
    // The order matters: the first font the server has decides the size. Loading from the same
    // server makes the test arrive at the same choice as the launcher.
    for (const char* name : {"-*-helvetica-bold-r-*-*-*-120-*-*-*-*-*-1", "-*-courier-bold-r-*-*-*-120-*-*-*-*-*-1",
                             "-*-*-bold-r-*-*-*-120-*-*-*-*-*-1", "-*-*-*-*-*-*-*-120-*-*-*-*-*-1"}) {
        if (XFontStruct* font = XLoadQueryFont(x_.display(), name)) {
            const char text[] = "Closing this window will shut down Pellam.";
            // Text width plus 10 pixels, and below it ascent plus descent plus 10. The terminating
            // NUL is left out of the measured length.
            expectedWidth = static_cast<unsigned>(XTextWidth(font, text, sizeof text - 1) + 10);
            expectedHeight = static_cast<unsigned>(font->ascent + font->descent + 10);
            XFreeFont(x_.display(), font);
            break;
        }
    }
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x_.display(), w, &attributes));
    EXPECT_EQ(static_cast<unsigned>(attributes.width), expectedWidth);
    EXPECT_EQ(static_cast<unsigned>(attributes.height), expectedHeight);
    // No window manager is started on this server, so nothing turns the iconic hint into an icon
    // and the mapped window is viewable. XGetImage below needs it to be.
    EXPECT_EQ(attributes.map_state, IsViewable);

    // The text is drawn, black on white, inside the window.
    auto blackPixels = [&] {
        XImage* image = XGetImage(x_.display(), w, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        // A failed capture counts as no ink, so the loop below just tries again.
        if (!image) return 0;
        int black = 0;
        const unsigned long ink = BlackPixel(x_.display(), DefaultScreen(x_.display()));
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x) black += XGetPixel(image, x, y) == ink;
        XDestroyImage(image);
        return black;
    };
    int black = 0;
    // The window can be visible before its text is drawn, so this retries up to 200 times, 10 ms
    // apart, until some ink appears.
    for (int i = 0; i < 200 && black == 0; ++i, SleepMilliseconds(10)) black = blackPixels();
    EXPECT_GT(black, 50);
}

// Each later start must exit with 0 and write no errors, while its request shows up in the record
// of the one IDE. Relative names are resolved against the later launcher's own directory, not that
// of the running one, and a start without a file sends "raise:".
TEST_F(XLauncherTest, LaterStartsHandTheirRequestsToTheRunningIde) {
    auto first = startRunning({});
    ASSERT_TRUE(first);
    const std::string other = scratch_.file("other dir");
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    // Longer than the 1600 bytes of a request's first read.
    const std::string longName = "./" + std::string(3000, 'n') + ".java";

    struct Case {
        Launch launch;
        std::string request;
    } cases[] = {
        {{{"./src/../A.java"}, {}, true, other}, "open2: -1:" + other + "/./src/../A.java"},
        {{{}, {}, true, other}, "raise:"},
        {{{"-g", "j", "-l", "-12", "/abs/B.java"}}, "open2:j-12:/abs/B.java"},
        // The hand-off comes before the installation directory is needed.
        {{{"C.java"}, {}, false, other}, "open2: -1:" + other + "/C.java"},
        {{{longName}, {}, true, other}, "open2: -1:" + other + "/" + longName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 80));
        auto later = start(c.launch);
        ASSERT_TRUE(later);
        EXPECT_EQ(later->waitForExit(10s), 0) << later->errors();
        // Waiting for each request before the next start is what makes the order checked at the
        // end predictable.
        EXPECT_TRUE(WaitForFileContaining(record_, "request " + c.request + "\n", 10s)) << record();
        EXPECT_EQ(later->errors(), "");
    }
    const std::string rec = record();
    EXPECT_EQ(Count(rec, "started\n"), 1u) << rec;
    // In the order they were handed over, each line whole.
    Strings requests;
    // rfind with position 0 matches only at the start of the line, and 8 is the length of "request
    // ".
    for (const std::string& line : Lines(rec))
        if (line.rfind("request ", 0) == 0) requests.push_back(line.substr(8));
    // Sizes must agree before the table is indexed below. The equality also shows that the first
    // launcher, started without a file, sent no request of its own.
    ASSERT_EQ(requests.size(), std::size(cases));
    for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ("request " + requests[i], "request " + cases[i].request);
}

TEST_F(XLauncherTest, RunningLauncherForwardsRequestsOfAnyLengthAndDropsOversizedOnes) {
    auto first = startRunning({});
    ASSERT_TRUE(first);
    // The fixed part takes 11 bytes and the line feed one, so line(1599) holds 1587 times 'p'. The
    // size must be at least 12, or the unsigned subtraction would wrap.
    auto line = [](size_t bytes) {  // a request line of `bytes` bytes, line feed included
        std::string text = "open2: -1:/";
        text += std::string(bytes - text.size() - 1, 'p');
        return text + "\n";
    };
    // Sizes with the NUL around the first read's 1600 bytes, and far beyond.
    std::string expected;
    // The size includes the NUL, hence line(withNul - 1) below: 1600 means a line of 1599 bytes
    // and its NUL.
    for (size_t withNul : {1599u, 1600u, 1601u, 1605u, 70000u}) {
        SCOPED_TRACE(withNul);
        const std::string text = line(withNul - 1);
        ASSERT_TRUE(x_.sendRawRequest(text + std::string(1, '\0'), 5s));
        // The expected text grows with each round, so each wait also proves that the earlier
        // requests stand directly before the new one, in order and undamaged.
        expected += "request " + text;
        ASSERT_TRUE(WaitForFileContaining(record_, expected, 10s));
    }

    // Too long to be a request: not forwarded, answered, nothing left behind
    // to spoil the next request.
    ASSERT_TRUE(x_.sendRawRequest(line(300 * 1024) + std::string(1, '\0'), 5s));
    // 300 * 1024 is 307200 bytes of line, and the NUL makes 307201.
    EXPECT_TRUE(first->waitForErrors("\n\nPellam exec error: A request of 307201 bytes is too long and was ignored.\n\n", 5s))
        << first->errors();
    // Of another type, or without its NUL: the first is not a request; the
    // second loses the byte where the NUL should be.
    ASSERT_TRUE(x_.sendRawRequest("open2: -1:/typed\n", 5s, "STRING"));
    // The '!' stands where the NUL belongs and is dropped, which leaves a complete request line to
    // be forwarded.
    ASSERT_TRUE(x_.sendRawRequest("open2: -1:/no-nul\n!", 5s));
    // A requester whose window is gone by the time its request is read must
    // not take the running launcher down.
    Window gone = XCreateSimpleWindow(x_.display(), DefaultRootWindow(x_.display()), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(x_.display(), gone);
    x_.sendRequestEventOnly(gone);
    // This id wasn't returned by any window creation in the test, so the launcher is also asked to
    // read from a window the test never had.
    x_.sendRequestEventOnly(0x7ffffff0);
    ASSERT_TRUE(x_.sendRawRequest("raise:\n" + std::string(1, '\0'), 5s));
    // The two requests must follow the five sized ones directly. That shows nothing was forwarded
    // for the oversized, the typed or the windowless requests in between.
    expected += "request open2: -1:/no-nul\nrequest raise:\n";
    ASSERT_TRUE(WaitForFileContaining(record_, expected, 10s)) << record().substr(record().size() - 200);
    EXPECT_EQ(Count(record(), "typed"), 0u);
    // One match for each of the five sizes, the last one being followed by the no-nul request. A
    // forwarded oversized line would make it six.
    EXPECT_EQ(Count(record(), "ppppp\nrequest"), 5u);
}

// A peer holds the selection and never answers. Two launchers meet it at once: the one with an
// installation directory must take over, the other must give up with status 1.
TEST_F(XLauncherTest, SilentLauncherIsTakenOverAfterTenSeconds) {
    ChildOptions o;
    o.argv = {SILENT_PEER_PROGRAM};
    o.env["DISPLAY"] = x_.displayName();
    auto peer = ChildProcess::Start(o);
    ASSERT_TRUE(peer);
    ASSERT_TRUE(peer->waitForOutput("ready", 10s)) << peer->errors();
    // Read once the peer has reported "ready", so this is the peer's window and can later be told
    // apart from the new owner's.
    const Window silent = x_.launcherWindow();
    ASSERT_NE(silent, static_cast<Window>(None));

    const auto started = Clock::now();
    // At the same time, one without an installation directory: it tries the
    // hand-off first and only then finds the directory missing.
    auto homeless = start({{"/abs/Homeless.java"}, {}, false});
    auto launcher = start({{"/abs/Taken.java"}});
    ASSERT_TRUE(launcher && homeless);
    ASSERT_TRUE(launcher->waitForErrors(kNoResponse, 15s)) << launcher->errors();
    EXPECT_EQ(homeless->waitForExit(5s), 1);
    EXPECT_TRUE(homeless->waitForErrors(kMustBeSpecified, 2s));
    // The order of the two messages shows that the missing directory was noticed only after the
    // hand-off had timed out.
    EXPECT_EQ(homeless->errors(), std::string(kNoResponse) + kMustBeSpecified);
    const auto waited = Clock::now() - started;
    // The lower bound leaves half a second of slack under the ten-second wait. The upper one still
    // fails if a launcher waits a second full round.
    EXPECT_GE(waited, 9500ms);
    EXPECT_LT(waited, 13s);
    EXPECT_EQ(launcher->waitForExit(10s), 0) << launcher->errors();
    EXPECT_EQ(launcher->errors(), kNoResponse);
    // This launcher runs the IDE now, with its own request.
    EXPECT_TRUE(WaitForFileContaining(record_, "started\n", 20s));
    EXPECT_TRUE(WaitForFileContaining(record_, "request open2: -1:/abs/Taken.java\n", 20s)) << record();
    // The silent window is excluded, so the wait can't end early on the old owner.
    const Window taken = x_.waitForLauncher(5s, silent);
    EXPECT_NE(taken, static_cast<Window>(None));
    EXPECT_NE(taken, silent);
    // Taking over moves the selection only; the old owner's process is left running.
    EXPECT_TRUE(peer->running());
    EXPECT_EQ(Count(record(), "Homeless"), 0u);
}

// Covers the helper program the takeover test depends on. Help is given only when it is the sole
// argument; with anything after it, "--help" is itself refused with status 2.
TEST_F(XLauncherTest, SilentPeerRefusesArgumentsWithoutTakingTheSelection) {
    const std::string usage =
        "usage: xlauncher_silent_peer\n"
        "Takes the X selection _PELLAM_ACTIVE of DISPLAY, prints \"ready 0x<window>\" and leaves every\n"
        "request unanswered until its standard input closes.\n";
    struct Case {
        const char* name;
        Strings args;
        int status;
        std::string output, errors;
    } cases[] = {
        {"Help", {"--help"}, 0, usage, ""},
        {"ShortHelp", {"-h"}, 0, usage, ""},
        {"Word", {"now"}, 2, "", "silent peer: it takes no arguments, not \"now\"\n" + usage},
        {"HelpAndMore", {"--help", "x"}, 2, "", "silent peer: it takes no arguments, not \"--help\"\n" + usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildOptions o;
        o.argv = {SILENT_PEER_PROGRAM};
        o.argv.insert(o.argv.end(), c.args.begin(), c.args.end());
        o.env["DISPLAY"] = x_.displayName();
        auto peer = ChildProcess::Start(o);
        ASSERT_TRUE(peer);
        EXPECT_EQ(peer->waitForExit(5s), c.status);
        // The exit may be seen before the last output has come through the pipe, so expected text
        // is awaited first and then compared whole. There is nothing to wait for when none is
        // expected.
        if (!c.output.empty()) {
            EXPECT_TRUE(peer->waitForOutput(c.output, 2s));
        }
        if (!c.errors.empty()) {
            EXPECT_TRUE(peer->waitForErrors(c.errors, 2s));
        }
        EXPECT_EQ(peer->output(), c.output);
        EXPECT_EQ(peer->errors(), c.errors);
        EXPECT_EQ(x_.launcherWindow(), static_cast<Window>(None));
    }
}

// Without a running launcher there is nobody to hand a request to, so the directory is required
// with and without a file name.
TEST_F(XLauncherTest, MissingHomeIsReportedWhenNoLauncherRuns) {
    for (const Strings& args : {Strings{}, Strings{"/abs/A.java"}}) {
        auto launcher = start({args, {}, false});
        ASSERT_TRUE(launcher);
        EXPECT_EQ(launcher->waitForExit(10s), 1);
        // What it wrote may still be on its way through the pipe.
        EXPECT_TRUE(launcher->waitForErrors(kMustBeSpecified, 2s));
        EXPECT_EQ(launcher->errors(), kMustBeSpecified);
        EXPECT_EQ(x_.launcherWindow(), static_cast<Window>(None));
    }
    // Passing takes the full half second, the time an IDE started by mistake is given to show
    // itself.
    EXPECT_FALSE(WaitForFileContaining(record_, "started", 500ms));
}

// Closing the window sends "exit" to the IDE. In the first round the IDE obeys and ends with 0; in
// the second it ignores the request and has to be killed.
TEST_F(XLauncherTest, ClosingTheWindowEndsTheIde) {
    struct Case {
        const char* behaviour;
        bool killed;
    } cases[] = {{"", false}, {"ignore-exit", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const std::string java = writeJavaWrapper(scratch_.file("java-wrapper"));
        auto first = startRunning({{"-a", java}, {{"TESTIDE_BEHAVIOUR", c.behaviour}}});
        ASSERT_TRUE(first);
        // jvm.pid may still hold the last round's number, but startRunning returns only after the
        // IDE has written its record, and by then the wrapper has replaced it.
        const pid_t jvm = wrappedJvmPid();
        const Window w = x_.launcherWindow();
        ASSERT_NE(w, static_cast<Window>(None));

        const auto closed = Clock::now();
        x_.sendDeleteWindow(w);
        // "exit" goes out at once; the checks for the JVM's end follow.
        ASSERT_TRUE(WaitForFileContaining(record_, "request exit\n", 800ms)) << record();
        ASSERT_TRUE(x_.waitForNoLauncher(10s));
        // Measured from the close request to the loss of the selection, so it includes any grace
        // period given to the IDE.
        const auto took = Clock::now() - closed;
        EXPECT_TRUE(WaitUntilGone(jvm, 2s));
        if (c.killed) {
            // Half a second of slack under the five seconds named in the message; a kill that came
            // sooner would cut short an IDE still shutting down.
            EXPECT_GE(took, 4500ms);
            EXPECT_LT(took, 8s);
            EXPECT_TRUE(first->waitForErrors(kHardKill, 2s));
            EXPECT_EQ(first->errors(), kHardKill);
            // A killed IDE never gets to record a normal end.
            EXPECT_EQ(Count(record(), "exit 0"), 0u);
        } else {
            EXPECT_LT(took, 3s);
            EXPECT_EQ(first->errors(), "");
            EXPECT_NE(record().find("request exit\nexit 0\n"), std::string::npos) << record();
        }
        // The next round waits for lines such as "cwd=" in this file, and old ones would satisfy
        // those waits at once.
        ASSERT_EQ(unlink(record_.c_str()), 0);
    }
}

TEST_F(XLauncherTest, IdeThatStopsReadingIsStillServedAndKilledOnClose) {
    // A "JVM" that never reads its standard input.
    const std::string java = scratch_.file("stuck-java");
    // exec makes sleep take over the shell's pid, so jvm.pid names the process that has to be
    // killed.
    ASSERT_TRUE(WriteWholeFile(java, "#!/bin/sh\necho $$ > '" + scratch_.file("jvm.pid") + "'\nexec sleep 600\n"));
    chmod(java.c_str(), 0755);
    // startRunning can't be used here, because this program never writes the "cwd=" line it waits
    // for.
    auto first = start({{"-a", java}});
    ASSERT_TRUE(first);
    ASSERT_EQ(first->waitForExit(10s), 0);
    const pid_t jvm = wrappedJvmPid();
    const Window w = x_.waitForLauncher(5s);
    ASSERT_NE(w, static_cast<Window>(None));

    // Far more than the pipe holds: every request is still answered.
    const std::string request = "open2: -1:/" + std::string(200 * 1024, 'q') + "\n" + std::string(1, '\0');
    // Each request is a little over 200 KiB, which is below the size the launcher refuses, so all
    // three have to be accepted and held for a reader that never reads.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(x_.sendRawRequest(request, 5s)) << i;
    x_.sendDeleteWindow(w);
    // The "exit" request can't be read either, so closing has to end in the hard kill.
    EXPECT_TRUE(first->waitForErrors(kHardKill, 10s)) << first->errors();
    EXPECT_TRUE(x_.waitForNoLauncher(3s));
    EXPECT_TRUE(WaitUntilGone(jvm, 2s));
}

// The IDE ends by itself with status 3. The first process still exits with 0, as it doesn't wait
// for the IDE, and the monitor must give up the selection so that a later start becomes the
// running launcher.
TEST_F(XLauncherTest, MonitorEndsWithTheIde) {
    auto first = start({{}, {{"TESTIDE_BEHAVIOUR", "exit=3"}}});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->waitForExit(10s), 0);
    EXPECT_TRUE(WaitForFileContaining(record_, "exit 3\n", 20s));
    EXPECT_TRUE(x_.waitForNoLauncher(5s));
    // The next start is the running one again.
    ASSERT_EQ(unlink(record_.c_str()), 0);
    // Needs the record removed above, or the "cwd=" line of the first IDE would pass for the new
    // one's.
    auto next = startRunning({});
    ASSERT_TRUE(next);
    EXPECT_EQ(Count(record(), "started\n"), 1u);
}

// In the first two rows the program named by -a isn't found, so the java under the installation
// directory is tried next. Missing as well, it leads to "not found"; present without execute
// permission, it leads to errno 13, which is EACCES on Linux. In the third row -j overrides the
// fixture's PELLAM_HOME and the directory change fails.
TEST_F(XLauncherTest, JvmThatCannotBeStartedIsReported) {
    struct Case {
        const char* what;
        Strings args;
        const char* bundled;  // content of <home>/jdk/bin/java, or none
        mode_t bundledMode;
        std::string errors;
    } cases[] = {
        {"no such program", {"-a", "no-such-java"}, nullptr, 0,
         "\n\nPellam exec error: command \"no-such-java\" not found.\nUnable to run pellam.\n\n"},
        {"bundled java not executable", {"-a", "no-such-java"}, "#!/bin/sh\n", 0644,
         "\n\nPellam exec error: errno 13.\nUnable to run pellam.\n\n"},
        {"home that is not a directory", {"-j", "/nonexistent/home"}, nullptr, 0,
         "\n\nPellam exec error: Unable to change working directory to /nonexistent/home.\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bundled = home_ + "/jdk/bin/java";
        // Clears what an earlier row left behind; failing because there is no such file is fine.
        unlink(bundled.c_str());
        if (c.bundled) {
            makeDirectories(home_ + "/jdk/bin");
            ASSERT_TRUE(WriteWholeFile(bundled, c.bundled));
            chmod(bundled.c_str(), c.bundledMode);
        }
        auto launcher = start({c.args});
        ASSERT_TRUE(launcher);
        // The status is 0 even though no JVM came up, because the first process has already
        // returned by the time the start fails. Only standard error tells.
        EXPECT_EQ(launcher->waitForExit(10s), 0);
        EXPECT_TRUE(launcher->waitForErrors(c.errors, 10s)) << launcher->errors();
        // Without its JVM the monitor ends too.
        EXPECT_TRUE(x_.waitForNoLauncher(5s));
        EXPECT_EQ(launcher->errors(), c.errors);
    }
}

// The wrapper sits where the launcher looks when the program named by -a doesn't exist, and it
// passes on to the real JVM, so the whole start can complete.
TEST_F(XLauncherTest, BundledJavaIsTheFallback) {
    makeDirectories(home_ + "/jdk/bin");
    writeJavaWrapper(home_ + "/jdk/bin/java");
    auto first = startRunning({{"-a", "no-such-java", "-J-Dx=1", "/abs/F.java"}});
    ASSERT_TRUE(first);
    EXPECT_TRUE(WaitForFileContaining(record_, "request open2: -1:/abs/F.java\n", 10s));
    // The fallback is run by a path relative to the installation directory. Being relative, it
    // also gets no tools.jar on the class path.
    EXPECT_EQ(Lines(ReadWholeFile(scratch_.file("jvm-argv.txt"))),
              (Strings{"jdk/bin/java", "-Dx=1", "-classpath", "pellam.jar", "Vantor", "-i"}));
}

// Each row must end before any window is created. Asking for help gives status 0, the other two
// give 1.
TEST_F(XLauncherTest, RefusesToStart) {
    // The launcher prints the path it was started with, so the text is built from
    // XLAUNCHER_PROGRAM and not from a fixed name.
    const std::string usage = std::string("\n\nUsage:  ") + XLAUNCHER_PROGRAM +
                              "  <-l line_number>  <-g language>  <-j pellam_home> <-a pellam_java> "
                              "<-e pellam_extensions> <-cp pellam_classpath> <-Jjvm_arg>*  <filename>\n\n"
                              "      See the Pellam HTML documentation on \"Running Pellam\" for a\n"
                              "      description of these flags.\n\n";
    struct Case {
        Launch launch;
        int status;
        std::string errors;
    } cases[] = {
        {{{"-l", "3", "-h", "A.java"}}, 0, usage},
        {{{"A.java", "B.java"}}, 1, "\n\nBad argument \"A.java\" to pellam." + usage},
        {{{"A.java"}, {{"DISPLAY", ""}}}, 1, "\n\nPellam exec error: Unable to open display.\n\n"},
    };
    // The last row sets DISPLAY to an empty string, which replaces the fixture's value because
    // start() applies a test's own variables later.
    for (const Case& c : cases) {
        auto launcher = start(c.launch);
        ASSERT_TRUE(launcher);
        EXPECT_EQ(launcher->waitForExit(10s), c.status);
        EXPECT_TRUE(launcher->waitForErrors(c.errors, 2s));
        EXPECT_EQ(launcher->errors(), c.errors);
    }
    EXPECT_EQ(x_.launcherWindow(), static_cast<Window>(None));
}

}  // namespace
}  // namespace pellam::test
