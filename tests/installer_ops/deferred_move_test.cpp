// Deferred moves under Wine: the order file, replacing at restart on both
// families, and cvmove.exe carrying out orders once their writer has ended.

#include "installer/deferredmove/deferred_move.h"
#include "installer/deferredmove/short_path.h"
#include "installer/fpath/system_folders.h"
#include "tests/installer_ops/pending_renames.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace pellam::installer {
namespace {

using namespace std::chrono_literals;
using pellam::installer::test::PendingRenames;
using pellam::test::ChildOptions;
using pellam::test::ChildProcess;
using pellam::test::PathExists;
using pellam::test::ReadWholeFile;
using pellam::test::ScratchDirectory;
using pellam::test::WaitUntil;
using pellam::test::WriteWholeFile;

// Exercises deferred moves with real processes and files in the Wine prefix. An order goes into
// cvmove.ini in the Windows directory, either through WriteMoveOrder or from the child
// move_writer.exe, and cvmove.exe carries it out after that writer has ended. Replacing at restart
// takes another path: a pending rename on NT, an entry in wininit.ini on the Windows 95 family.
// The fixture puts the helper in place before a test and clears up afterwards. Helper and order
// file have fixed paths, so these tests must not run side by side in one prefix.
std::string WindowsFile(const char* name) { return WindowsDirectory().value().text() + "\\" + name; }

// Falls back to the path itself when the call fails, as it does for a missing file, or when the
// buffer is too small and the result is the size needed. Expectations for missing files therefore
// compare against the unchanged path.
std::string ShortName(const std::string& path) {
    char buffer[MAX_PATH] = {};
    const DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : path;
}

// An INI entry, or nothing when it is absent.
std::optional<std::string> Entry(const std::string& file, const char* section, const std::string& key) {
    char value[1024] = {};
    // The default "\x01" tells an absent key from an empty one: "t=" yields an empty string, a
    // missing t yields the default and so nullopt.
    const DWORD length = GetPrivateProfileStringA(section, key.c_str(), "\x01", value, sizeof value, file.c_str());
    if (std::string(value, length) == "\x01") return std::nullopt;
    return std::string(value, length);
}

std::string Exe(const std::string& relative) { return pellam::test::BuildDirectory() + "\\" + relative; }

std::string Lower(std::string text) {
    // Without the cast to unsigned char, a byte above 127 could reach tolower as a negative value,
    // which is undefined behaviour.
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The Windows directory holds the helper and the order file while a test
// runs; both are removed afterwards, as is anything left in C:\.
class DeferredMoves : public testing::Test {
protected:
    // Removes an order left by an interrupted run before the test can mistake it for its own. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override {
        orderFile = WindowsFile("cvmove.ini");
        DeleteFileA(orderFile.c_str());
        // FALSE lets the copy overwrite a helper that is still there from an earlier run.
        ASSERT_TRUE(CopyFileA(Exe("companions\\cvmove\\cvmove.exe").c_str(), WindowsFile("cvmove.exe").c_str(), FALSE));
    }
    // GoogleTest calls this after a failed assertion too, so files listed in rootFiles go away
    // even when a test stops early.
    void TearDown() override {
        DeleteFileA(WindowsFile("cvmove.exe").c_str());
        DeleteFileA(orderFile.c_str());
        for (const std::string& path : rootFiles) DeleteFileA(path.c_str());
    }

    // A child that did not start is recorded as a failure but still returned as a null pointer, so
    // callers assert on it before use.
    std::unique_ptr<ChildProcess> Run(const std::string& exe, const std::vector<std::string>& args,
                                      std::map<std::string, std::string> env = {}) {
        ChildOptions options;
        options.argv.push_back(exe);
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.env = std::move(env);
        auto child = ChildProcess::Start(options);
        EXPECT_TRUE(child) << exe;
        return child;
    }

    std::string orderFile;
    // Paths outside the scratch directory. A test fills this in before it creates the files, so
    // that an early stop still cleans them up.
    std::vector<std::string> rootFiles;
    ScratchDirectory dir;
};

TEST_F(DeferredMoves, TheOrderFileHoldsOneOrderInShortForm) {
    const std::string longDir = dir.file("Long Directory Name");
    std::filesystem::create_directories(longDir);
    const std::string program = longDir + "\\Uninstall Program.exe";
    ASSERT_TRUE(WriteWholeFile(program, "x"));
    // If the two forms were equal, the checks below would also pass for an order written with long
    // paths.
    ASSERT_NE(ShortName(program), program) << "Wine gives long names a short form";

    // The three values arrive as f, t and x, with the flag written as "1" or "0".
    WriteMoveOrder({program, longDir, true});
    EXPECT_EQ(Entry(orderFile, "x", "f"), ShortName(program));
    EXPECT_EQ(Entry(orderFile, "x", "t"), ShortName(longDir));
    EXPECT_EQ(Entry(orderFile, "x", "x"), "1");

    // A second order replaces the first; an empty directory is an empty
    // entry, and a path that does not exist stays as it is.
    const std::string missing = longDir + "\\Not There\\cvmain.exe";
    WriteMoveOrder({missing, "", false});
    // The whole path stays long although its parent directory exists and has a short form.
    EXPECT_EQ(Entry(orderFile, "x", "f"), missing);
    EXPECT_EQ(Entry(orderFile, "x", "t"), "");
    EXPECT_EQ(Entry(orderFile, "x", "x"), "0");
    const std::string text = ReadWholeFile(orderFile);
    // First and last occurrence coincide when the section stands in the file once, so the second
    // order was not appended as another section.
    EXPECT_EQ(text.find("[x]"), text.rfind("[x]")) << text;
    // The key has to be written even when its value is empty, because cvmove.exe refuses an order
    // that lacks an entry.
    EXPECT_NE(text.find("t=\r\n"), std::string::npos) << text;

    // A root and a bare drive have nothing to shorten and come back unchanged, including the case
    // of the letter.
    EXPECT_EQ(ShortPathForm("C:\\"), "C:\\");
    EXPECT_EQ(ShortPathForm("c:"), "c:");
}

TEST_F(DeferredMoves, ReplacingAtRestartOnNtIsScheduledAndDoneByTheRestart) {
    const std::string wininit = WindowsFile("wininit.ini");
    // wininit.ini belongs to Windows and may already have content, so it is compared with its
    // earlier text instead of being expected to be absent.
    const std::string before = ReadWholeFile(wininit);
    const std::string source = dir.file("tmp000.000");
    const std::string target = dir.file("In Use.dll");
    ASSERT_TRUE(WriteWholeFile(source, "new"));
    ASSERT_TRUE(WriteWholeFile(target, "old"));

    // Success means that the move is scheduled; the target still holds "old" until the restart.
    ASSERT_TRUE(ReplaceAtRestart(source, target));
    EXPECT_NE(PendingRenames().find("tmp000.000"), std::string::npos) << PendingRenames();
    EXPECT_EQ(ReadWholeFile(wininit), before) << "nothing goes into wininit.ini on NT";
    EXPECT_EQ(ReadWholeFile(target), "old");

    // Wine's restart carries the move out.
    auto restart = Run("C:\\windows\\system32\\wineboot.exe", {"-r"});
    ASSERT_TRUE(restart);
    EXPECT_TRUE(restart->waitForExit(60s));
    // Polled, because the end of wineboot.exe need not be the moment at which the new content is
    // visible.
    EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(target) == "new"; }, 10s)) << ReadWholeFile(target);
    EXPECT_FALSE(PathExists(source));
    // The entry must be used up, otherwise a later restart would attempt the same move again.
    EXPECT_EQ(PendingRenames().find("tmp000.000"), std::string::npos) << PendingRenames();
}

TEST_F(DeferredMoves, AScheduledMoveRefusedOnNtFailsAndWritesNoWininit) {
    // The NT family reads no wininit.ini: writing it there would report a
    // move that never happens.
    const std::string wininit = WindowsFile("wininit.ini");
    const std::string before = ReadWholeFile(wininit);
    const std::string target = dir.file("In Use.dll");
    ASSERT_TRUE(WriteWholeFile(target, "old"));
    // A source the system cannot name is refused (what Wine refuses here).
    SetLastError(0);
    EXPECT_FALSE(ReplaceAtRestart("", target));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(ReadWholeFile(wininit), before);
}

TEST_F(DeferredMoves, OnTheWindows95FamilyTheReplacementGoesIntoWininit) {
    // Wine reports Windows 98 to an executable named in AppDefaults.
    const std::string writer98 = dir.file("mvwrit98.exe");
    ASSERT_TRUE(CopyFileA(Exe("tests\\installer_ops\\move_writer.exe").c_str(), writer98.c_str(), FALSE));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\mvwrit98.exe", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating null: five letters and one more byte.
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
    RegCloseKey(key);

    const std::string wininit = WindowsFile("wininit.ini");
    const std::string source = dir.file("Temporary Copy.000");
    const std::string target = dir.file("Shared Library.dll");
    ASSERT_TRUE(WriteWholeFile(source, "new"));
    ASSERT_TRUE(WriteWholeFile(target, "old"));
    // Other software may have renames pending, so the test looks for a change and not for an empty
    // list.
    const std::string pendingBefore = PendingRenames();

    auto writer = Run(writer98, {"replace", source, target});
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->waitForExit(20s), 0);
    EXPECT_EQ(writer->output().substr(0, 1), "1") << writer->output();
    // In the rename section the key is the destination and the value is the source, both in short
    // form.
    EXPECT_EQ(Entry(wininit, "rename", ShortName(target)), ShortName(source)) << ReadWholeFile(wininit);
    EXPECT_EQ(PendingRenames(), pendingBefore) << "no scheduled move on the Windows 95 family";
    EXPECT_EQ(ReadWholeFile(target), "old");

    // A null value deletes this one key and leaves the rest of the section. If it stayed, a later
    // restart could act on files that are gone.
    WritePrivateProfileStringA("rename", ShortName(target).c_str(), nullptr, wininit.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\mvwrit98.exe");
}

// ---- cvmove.exe ----

struct OrderCase {
    const char* name;
    std::string from;  // the file the order names (created by the test)
    std::string to;    // "-": empty
    // Together with the destination this selects the outcome: a directory moves the file, an empty
    // one leaves it in place to be started, and an empty one without a start deletes it.
    bool start;
    std::string movedTo;  // where the file should be afterwards; empty: gone
    std::string startedAs;  // the program path that should have run; empty: none
};

TEST_F(DeferredMoves, CvmoveCarriesOutTheFourOrdersOnceTheirWriterHasEnded) {
    const std::string writer = Exe("tests\\installer_ops\\move_writer.exe");
    const std::string installation = dir.file("Install Dir");
    std::filesystem::create_directories(installation);
    const std::string neighbour = installation + "\\cvlog3.001";
    ASSERT_TRUE(WriteWholeFile(neighbour, "log"));
    const std::string log = dir.file("started.txt");
    const std::string inRoot = "C:\\cvmtst1.exe";
    const std::string inRoot2 = "C:\\cvmtst2.exe";
    const std::string inRoot3 = "C:\\cvmtst3.exe";
    rootFiles = {inRoot, inRoot2, inRoot3};
    const std::string installed = installation + "\\cvmtst1.exe";
    const std::string installed3 = installation + "\\cvmtst3.exe";
    const std::string cvmain = installation + "\\cvmain.exe";

    const OrderCase cases[] = {
        {"leave the directory: moved into the root and started there", installed, "C:\\", true, inRoot, inRoot},
        {"complete: deleted", inRoot2, "-", false, "", ""},
        {"incomplete: moved back, not started", inRoot3, installation, false, installed3, ""},
        {"after a failed installation: started where it is", cvmain, "-", true, cvmain, cvmain},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA(log.c_str());
        ASSERT_TRUE(CopyFileA(writer.c_str(), c.from.c_str(), FALSE)) << c.from;
        auto order = Run(writer, {"start", c.from, c.to, c.start ? "1" : "0"}, {{"MOVE_WRITER_LOG", log}});
        ASSERT_TRUE(order);
        ASSERT_TRUE(order->waitForOutput("helper started", 10s)) << order->output() << order->errors();

        // While the writer lives, the helper waits.
        pellam::test::SleepMilliseconds(700);
        EXPECT_TRUE(PathExists(c.from));
        EXPECT_FALSE(PathExists(log));
        EXPECT_EQ(Entry(orderFile, "x", "f"), ShortName(c.from));

        order->writeInput("end\n");
        EXPECT_EQ(order->waitForExit(10s), 0);
        EXPECT_TRUE(WaitUntil([&] { return !Entry(orderFile, "x", "f"); }, 15s)) << "the order is removed";
        EXPECT_TRUE(WaitUntil([&] { return !PathExists(orderFile); }, 15s)) << "and the file that held only it";
        if (!c.startedAs.empty()) {
            ASSERT_TRUE(pellam::test::WaitForFileContaining(log, "started ", 15s));
            // "started <program> in <working directory>"
            std::string text = ReadWholeFile(log);
            text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
            const size_t in = text.find(" in ");
            ASSERT_NE(in, std::string::npos) << text;
            const std::string program = text.substr(8, in - 8);
            const std::string cwd = text.substr(in + 4, text.find('\n') - in - 4);
            std::string directory = c.startedAs.substr(0, c.startedAs.rfind('\\'));
            if (directory.size() == 2) directory += "\\";
            EXPECT_EQ(Lower(ShortName(program)), Lower(ShortName(c.startedAs))) << text;
            EXPECT_EQ(Lower(ShortName(cwd)), Lower(ShortName(directory))) << text;
        } else {
            pellam::test::SleepMilliseconds(300);
            EXPECT_FALSE(PathExists(log)) << ReadWholeFile(log);
        }
        if (c.movedTo.empty()) {
            EXPECT_FALSE(PathExists(c.from));
        } else {
            EXPECT_TRUE(PathExists(c.movedTo));
            if (c.movedTo != c.from) {
                EXPECT_FALSE(PathExists(c.from));
            }
        }
    }
    EXPECT_EQ(ReadWholeFile(neighbour), "log") << "nothing the orders do not name is touched";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(installation)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"cvlog3.001", "cvmain.exe", "cvmtst3.exe"}));
}

TEST_F(DeferredMoves, AHelperThatCannotStartLeavesTheOrderInPlace) {
    // Takes away the helper that SetUp put in place, so the writer's attempt to start it fails.
    ASSERT_TRUE(DeleteFileA(WindowsFile("cvmove.exe").c_str()));
    const std::string program = dir.file("cvmain.exe");
    ASSERT_TRUE(WriteWholeFile(program, "x"));
    auto writer = Run(Exe("tests\\installer_ops\\move_writer.exe"), {"start", program, "-", "1"});
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->waitForOutput("helper not started", 10s)) << writer->output();
    writer->writeInput("end\n");
    EXPECT_EQ(writer->waitForExit(10s), 0);
    // The order outlives both the failed start and the writer, with its start flag intact.
    EXPECT_EQ(Entry(orderFile, "x", "f"), ShortName(program));
    EXPECT_EQ(Entry(orderFile, "x", "x"), "1");
}

TEST_F(DeferredMoves, CvmoveRefusesUnfitOrdersAndTouchesNothing) {
    const std::string cvmove = WindowsFile("cvmove.exe");
    const std::string keep = dir.file("keep");
    std::filesystem::create_directories(keep);
    const std::string program = keep + "\\program.exe";
    const std::string other = keep + "\\other.dll";
    const std::string target = dir.file("target");
    std::filesystem::create_directories(target);
    // Has the same name as the file to be moved but different content, so an overwrite would be
    // noticed.
    const std::string taken = target + "\\program.exe";
    ASSERT_TRUE(WriteWholeFile(program, "program"));
    ASSERT_TRUE(WriteWholeFile(other, "other"));
    ASSERT_TRUE(WriteWholeFile(taken, "taken"));

    struct Case {
        const char* name;
        std::string order;  // the file's text; empty: no file
        std::vector<std::string> args;
        // Searched for as part of the error output, so a case may give just the telling piece of a
        // message.
        std::string message;
    } cases[] = {
        {"no order file", "", {}, "There is no complete order in " + orderFile},
        {"an entry missing", "[x]\r\nf=" + program + "\r\nx=0\r\n", {}, "There is no complete order in "},
        {"a relative file", "[x]\r\nf=program.exe\r\nt=\r\nx=0\r\n", {}, "\"program.exe\" is not the full path of one file"},
        {"wildcards", "[x]\r\nf=" + keep + "\\*.*\r\nt=\r\nx=0\r\n", {}, "is not the full path of one file"},
        {"a relative directory", "[x]\r\nf=" + program + "\r\nt=target\r\nx=0\r\n", {}, "\"target\" is not a full path"},
        {"a start flag of 2", "[x]\r\nf=" + program + "\r\nt=\r\nx=2\r\n", {}, "start flag \"2\" is neither 0 nor 1"},
        {"a file that is not there", "[x]\r\nf=" + keep + "\\gone.exe\r\nt=\r\nx=0\r\n", {}, "gone.exe does not exist"},
        {"a directory", "[x]\r\nf=" + keep + "\r\nt=\r\nx=0\r\n", {}, "is a directory; only a file is moved or deleted"},
        {"into a file", "[x]\r\nf=" + program + "\r\nt=" + other + "\r\nx=0\r\n", {}, "other.dll is not a directory"},
        {"over a file of the same name", "[x]\r\nf=" + program + "\r\nt=" + target + "\r\nx=0\r\n", {}, "program.exe exists already"},
        {"an argument that is no process id", "[x]\r\nf=" + program + "\r\nt=\r\nx=0\r\n", {"12ab"}, "\"12ab\" is not the process id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refused orders stay on disk, so the previous case's file has to go before the case that
        // expects none.
        DeleteFileA(orderFile.c_str());
        if (!c.order.empty()) ASSERT_TRUE(WriteWholeFile(orderFile, c.order));
        // Run directly and, except in the last case, without a process id. "12ab" begins with
        // digits, yet must be refused as a whole and not read as 12.
        auto helper = Run(cvmove, c.args);
        ASSERT_TRUE(helper);
        EXPECT_EQ(helper->waitForExit(10s), 1);
        EXPECT_NE(helper->errors().find(c.message), std::string::npos) << helper->errors();
        EXPECT_NE(helper->errors().find("Nothing was"), std::string::npos) << helper->errors();
        // All three files are compared after each refusal, including those the order did not name.
        EXPECT_EQ(ReadWholeFile(program), "program");
        EXPECT_EQ(ReadWholeFile(other), "other");
        EXPECT_EQ(ReadWholeFile(taken), "taken");
        if (!c.order.empty()) EXPECT_EQ(ReadWholeFile(orderFile), c.order) << "a refused order stays";
    }
}

}  // namespace
}  // namespace pellam::installer
