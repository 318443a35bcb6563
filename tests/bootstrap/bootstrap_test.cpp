// setup.exe attended, under Wine with a stand-in cvmain.exe: the control
// file it writes, its exit status for every result, the restart question,
// the undo of a failed installation, the rollback order, and its temporary
// directory gone in every case; and the bootstrap as the first package of a
// distribution, with the data behind it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "companions/bootstrap/log_name.h"
#include "core/cmdline/split_command_line.h"
#include "core/installer/script/script_reader.h"
#include "tests/bootstrap/bootstrap_fixture.h"
#include "tests/settings/dialog_driver.h"

namespace pellam::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

TEST_F(Bootstrap, HandsTheInstallationToCvmainInATemporaryDirectory) {
    SetupRun setup = run("/dir \"C:\\my dir\" r=0 report=" + report);
    ASSERT_EQ(setup.status, 0) << setup.errors();
    auto found = ReadReport(report);
    // p and sz describe the file that was started. Here that is the plain setup.exe; when it is
    // the first package of a distribution, the same keys give the package's path and its whole
    // size.
    EXPECT_EQ(found["p"], disk + "\\setup.exe");
    EXPECT_EQ(found["sz"], std::to_string(fs::file_size(disk + "\\setup.exe")));
    EXPECT_EQ(found["cmdl"], "/dir \"C:\\my dir\" r=0 report=" + report);
    EXPECT_EQ(found["unattended"], "<absent>");
    EXPECT_EQ(found["log"], "<absent>");
    EXPECT_EQ(fs::path(found["dir"]).parent_path(), fs::path(temp));
    EXPECT_EQ(found["cwd"], found["dir"]);
    EXPECT_EQ(found["files"], "cvenu.dll cvmain.exe cvmain.ini cvmove.exe cvsetup.lck cvunpack.dll install.inf");
    EXPECT_TRUE(Empty(temp));
}

TEST_F(Bootstrap, ArgumentsReachCvmainAsTheyWereGiven) {
    // A profile value in quotes loses them when it is read.
    for (const std::string& arguments : {"\"quoted\" r=0 report=" + report + " \"end\"",
                                        "'single' r=0 report=" + report + " 'end'"}) {
        SCOPED_TRACE(arguments);
        SetupRun setup = run(arguments);
        ASSERT_EQ(setup.status, 0) << setup.errors();
        // Both command lines begin and end with the same kind of quote, the form whose outer pair
        // the profile functions drop. Written as it stands, "quoted" r=0 ... "end" would come back
        // as quoted" r=0 ... "end, so this comparison fails unless setup.exe allows for it.
        EXPECT_EQ(ReadReport(report)["cmdl"], arguments);
    }
}

// The stand-in's result and setup.exe's exit status with what it says.
struct ResultCase {
    const char* name;
    const char* arguments;
    int status;
    const char* message;  // on standard error; "" for none
};

// The quotes make the empty arguments of NoResult visible in a failure.
void PrintTo(const ResultCase& c, std::ostream* out) { *out << '"' << c.arguments << '"'; }

const ResultCase kResults[] = {
    {"Installed", "r=0", 0, ""},
    {"Failed", "r=1", 1, ""},
    {"UnknownResult", "r=3", 1, "Setup: The installer's result 3 is not one it gives. What it changed has been undone."},
    {"ResultNotANumber", "r=done", 1,
     "Setup: The installer's result \"done\" is not a number. What it changed has been undone."},
    {"NoResult", "", 1, "Setup: The installer ended without a result (exit code 0). What it changed has been undone."},
    {"Crashed", "crash", 1,
     "Setup: The installer ended without a result (exit code 3221225477). What it changed has been undone."},
};

using BootstrapResult = BootstrapCases<ResultCase>;

TEST_P(BootstrapResult, IsTheExitStatusAndTheTemporaryDirectoryGoes) {
    const ResultCase& c = GetParam();
    SetupRun setup = run(c.arguments);
    EXPECT_EQ(setup.status, c.status);
    if (*c.message == '\0') {
        EXPECT_EQ(setup.errors(), "");
    } else {
        EXPECT_THAT(setup.errors(), HasSubstr(c.message));
    }
    EXPECT_TRUE(Empty(temp));
}

INSTANTIATE_TEST_SUITE_P(Results, BootstrapResult, ::testing::ValuesIn(kResults), CaseName());

TEST_F(Bootstrap, RefusesToStartWithoutCvmainOrWithArgumentsCvmainCannotTake) {
    // The 520 letters alone exceed the limit of 511, so the length of the report's path does not
    // matter.
    SetupRun tooLong = run("r=0 report=" + report + " " + std::string(520, 'a'));
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_THAT(tooLong.errors(), HasSubstr("The command line's arguments are longer than 511 characters."));
    EXPECT_FALSE(fs::exists(report));
    EXPECT_TRUE(Empty(temp));

    // This comes second because it takes cvmain.exe away from the disk, after which no run in this
    // test could start the installer.
    ASSERT_TRUE(DeleteFileA((disk + "\\cvmain.exe").c_str()));
    SetupRun missing = run("r=0");
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.errors(), HasSubstr("cvmain.exe is not in " + disk + ", beside the setup program."));
    EXPECT_TRUE(Empty(temp));
}

struct RestartCase {
    const char* name;
    const char* arguments;
    const char* question;
};

void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.arguments; }

// Results 2 and 5 lead to the same question about Windows, and 4 asks about the whole computer;
// all three end with status 2 when the answer is No.
const RestartCase kRestarts[] = {
    {"RestartWindows", "r=2", "Restart Windows now?"},
    {"RestartTheComputer", "r=4", "Restart the computer now?"},
    {"RestartWindowsForced", "r=5", "Restart Windows now?"},
};

using BootstrapRestart = BootstrapCases<RestartCase>;

// The process is started directly here because the test has to find the box and answer it while
// setup.exe is still running.
TEST_P(BootstrapRestart, AsksTheUserAndStaysWhenTheUserDeclines) {
    const RestartCase& c = GetParam();
    ChildOptions options;
    options.argv = {disk + "\\setup.exe"};
    // The program's path is quoted and the arguments follow untouched, so setup.exe sees the row's
    // words just as they are written.
    options.rawCommandLine = "\"" + options.argv[0] + "\" " + c.arguments;
    // Both variables point to the test's own directory, so that the check for an empty temp looks
    // where setup.exe puts its files.
    options.env = {{"TMP", temp}, {"TEMP", temp}};
    auto child = ChildProcess::Start(options);
    ASSERT_TRUE(child);
    HWND box = WaitForDialog(static_cast<DWORD>(child->pid()), "Setup", 20s);
    // Fatal on purpose: reading the text and pressing the button both need a window.
    ASSERT_NE(box, nullptr);
    EXPECT_THAT(MessageBoxText(box), HasSubstr(c.question));
    // The installer's files are gone before the question is asked.
    EXPECT_TRUE(Empty(temp));
    // No leaves the machine running. The exit status is still 2, so a caller learns that the
    // restart is outstanding.
    PressButton(box, IDNO);
    EXPECT_EQ(child->waitForExit(20s), 2);
}

INSTANTIATE_TEST_SUITE_P(Results, BootstrapRestart, ::testing::ValuesIn(kRestarts), CaseName());

TEST_F(Bootstrap, ARollbackResultStartsTheUninstallerTheOrderNames) {
    const std::string installed = scratch.file("app");
    fs::create_directories(installed);
    ASSERT_TRUE(CopyWholeFile(StandInCvmain(), installed + "\\cvmain.exe"));
    // Attended, the uninstaller has shown the person what it could not undo;
    // its exit status says nothing.
    for (const char* uninstallerExit : {"0", "1"}) {
        SCOPED_TRACE(uninstallerExit);
        // The copy returns the number in this file as its exit status. Status 3 is expected for 0
        // and for 1 alike.
        ASSERT_TRUE(WriteWholeFile(installed + "\\uninstall-exit.txt", uninstallerExit));
        // Removes the report of the round before, so that the second round cannot pass on the
        // first one's file. In the first round there is nothing to delete, and the result is
        // ignored.
        DeleteFileA((installed + "\\uninstalled.txt").c_str());
        SetupRun setup = run("rollback=" + installed + "\\cvmain.exe");
        EXPECT_EQ(setup.status, 3) << setup.errors();
        EXPECT_EQ(setup.errors(), "");
        auto uninstaller = ReadReport(installed + "\\uninstalled.txt");
        EXPECT_EQ(uninstaller["args"], "") << "started as the order says, without arguments";
        EXPECT_EQ(uninstaller["cwd"], installed);
        // Carried out once: the order is gone.
        EXPECT_FALSE(OrderEntry("f"));
        EXPECT_TRUE(Empty(temp));
    }
}

// After r=1 the installer undoes its working log, while the temporary
// directory with the control file is still there. The message's "%s" stands
// for that directory.
const ResultCase kFailures[] = {
    {"Failed", "r=1", 1, ""},
    {"FailedAndNotUndone", "r=1 undo-exit=1", 4,
     "Setup: The installation failed, and what it changed cannot be undone completely: Undoing it (cvmain.exe "
     "/rollback /log=%s\\cvundo.log) ended with exit status 1.\r\n"},
    // Killed or crashed: no result, undone all the same.
    {"Crashed", "crash", 1,
     "Setup: The installer ended without a result (exit code 3221225477). What it changed has been undone.\r\n"},
    {"CrashedAndNotUndone", "crash undo-exit=1", 4,
     "Setup: The installer ended without a result (exit code 3221225477). What it changed cannot be undone "
     "completely: Undoing it (cvmain.exe /rollback /log=%s\\cvundo.log) ended with exit status 1.\r\n"},
};

// A class of its own keeps this suite's type apart from BootstrapResult, which is an alias of the
// same base with the same row type.
class BootstrapFailure : public BootstrapCases<ResultCase> {};

// setup.exe starts the temporary copy of cvmain.exe twice: first to install, which writes the
// report, then with /rollback, which writes undo.txt. The second run reads its words from the same
// cmdl, so one command line steers both.
TEST_P(BootstrapFailure, IsUndoneBeforeItsDirectoryGoes) {
    const ResultCase& c = GetParam();
    const std::string undo = scratch.file("undo.txt");
    // The report first: "crash" ends the stand-in at once.
    SetupRun setup = run("report=" + report + " " + c.arguments + " undo-report=" + undo);
    EXPECT_EQ(setup.status, c.status);
    auto installer = ReadReport(report);
    auto undone = ReadReport(undo);
    // The undo's log goes into the temporary directory, and with it.
    std::string message = c.message;
    if (const auto at = message.find("%s"); at != std::string::npos) message.replace(at, 2, installer["dir"]);
    EXPECT_EQ(setup.errors(), message);
    // An attended undo gets a log in the temporary directory; an unattended one is given
    // /unattended and the installation's own log instead.
    EXPECT_EQ(undone["args"], "/rollback " + QuoteCommandLineArgument("/log=" + installer["dir"] + "\\cvundo.log"));
    EXPECT_EQ(undone["dir"], installer["dir"]) << "the installer's copy in the temporary directory";
    EXPECT_EQ(undone["cwd"], installer["dir"]);
    // rfind at position 0 asks whether the arguments begin with "crash". Those rows end before a
    // result is written, so r is missing, while the others have left r=1 for the undo to see.
    EXPECT_EQ(undone["r"], std::string(c.arguments).rfind("crash", 0) == 0 ? "<absent>" : "1")
        << "the control file is still there";
    EXPECT_TRUE(Empty(temp));
}

INSTANTIATE_TEST_SUITE_P(Results, BootstrapFailure, ::testing::ValuesIn(kFailures), CaseName());

// Result 6 without an order ends in an error of its own, but the working log must not be undone
// then either. The exit status is left aside here because only the missing undo report matters.
TEST_F(Bootstrap, NothingIsUndoneAfterAResultThatSaysTheInstallationFinished) {
    const std::string undo = scratch.file("undo.txt");
    for (const char* arguments : {"r=0", "r=6"}) {
        SCOPED_TRACE(arguments);
        DeleteFileA(undo.c_str());
        run(std::string(arguments) + " undo-report=" + undo);
        EXPECT_FALSE(fs::exists(undo));
    }
}

// Without standard error a message needs a window, captioned "Setup".
TEST_F(Bootstrap, WithoutStandardErrorAMessageIsAMessageBox) {
    // Result 3 makes setup.exe speak for itself; a plain r=1 would also end with status 1 but
    // without a message to show.
    SilentRun setup = runSilently("r=3", true);
    EXPECT_EQ(setup.status, 1);
    EXPECT_THAT(setup.shownWindows, ::testing::Contains("Setup"));
    EXPECT_THAT(setup.boxText, HasSubstr("The installer's result 3 is not one it gives."));
    EXPECT_TRUE(Empty(temp));
}

struct UnfitRollbackCase {
    const char* name;
    const char* arguments;
    const char* message;
    const char* orderLeft;  // the order's entry left for a look; nullptr: not checked
};

void PrintTo(const UnfitRollbackCase& c, std::ostream* out) { *out << c.arguments; }

// The first row gives result 6 without writing an order. bad-order writes one for the temporary
// cvmain.exe with "0" under x, where a rollback has "1". The last row's order is well formed but
// its program does not exist. Each message stops or starts where a path that varies would stand.
const UnfitRollbackCase kUnfitRollbacks[] = {
    {"NoCompleteOrder", "r=6", "There is no complete order in ", nullptr},
    {"NotTheInstallersRollback", "bad-order", "is not the installer's rollback (it would delete ", nullptr},
    {"NoUninstaller", "rollback=C:\\nowhere\\cvmain.exe", "The uninstaller C:\\nowhere\\cvmain.exe that ",
     "C:\\nowhere\\cvmain.exe"},
};

using BootstrapUnfitRollback = BootstrapCases<UnfitRollbackCase>;

TEST_P(BootstrapUnfitRollback, IsReported) {
    const UnfitRollbackCase& c = GetParam();
    SetupRun setup = run(c.arguments);
    EXPECT_EQ(setup.status, 4);
    EXPECT_THAT(setup.errors(), HasSubstr("Setup: The installation failed, and what it changed cannot be undone: "));
    EXPECT_THAT(setup.errors(), HasSubstr(c.message));
    EXPECT_TRUE(Empty(temp));
    // An order that could not be carried out stays in place, unlike one whose uninstaller was
    // started, which is removed.
    if (c.orderLeft) {
        EXPECT_EQ(OrderEntry("f"), c.orderLeft);
    }
}

INSTANTIATE_TEST_SUITE_P(Results, BootstrapUnfitRollback, ::testing::ValuesIn(kUnfitRollbacks), CaseName());

TEST_F(Bootstrap, RunsAsTheFirstPackageWithTheDataBehindIt) {
    ASSERT_TRUE(WriteWholeFile(scratch.file("payload.txt"), "the data behind the bootstrap"));
    // The script makes setup.exe the front of the first package and puts cvmain.exe beside it; the
    // payload is stored uncompressed, so its bytes can be compared directly below.
    const std::string first = authorDistribution("[settings]\nproduct = Pellam\nbootstrap = disk\\setup.exe\n"
                                                 "[first-disk]\ncopy = disk\\cvmain.exe\n"
                                                 "[files]\nfile = payload.txt | stored\n");
    ASSERT_FALSE(first.empty());
    // The third argument names the program to run in place of disk\setup.exe.
    SetupRun setup = run("r=0 report=" + report, std::string(), first);
    ASSERT_EQ(setup.status, 0) << setup.errors();
    auto found = ReadReport(report);
    EXPECT_EQ(found["p"], first);
    EXPECT_EQ(found["sz"], std::to_string(fs::file_size(first)));
    // Fewer files than with the fixture's disk, because the script copies only cvmain.exe beside
    // the package.
    EXPECT_EQ(found["files"], "cvmain.exe cvmain.ini cvsetup.lck install.inf");

    // The installer finds the data where the script says, in the bootstrap's own file.
    installer::EventFactoryRegistry factories;
    // The kinds are registered before the script is loaded, since the reader is handed this
    // registry to build the script's events.
    factories.addStandardKinds();
    installer::ScriptDocument script;
    ASSERT_TRUE(installer::LoadScriptFile(scratch.file("out\\install.inf"), factories, script).ok());
    const auto& entry = script.buildSet.current()->packagedFiles.at(0);
    // Taking everything from the offset to the end of the file also shows that nothing follows the
    // payload.
    EXPECT_EQ(ReadWholeFile(first).substr(static_cast<std::size_t>(entry.dataOffset)),
              "the data behind the bootstrap");
    // The data begins right where the plain setup program ends: with a program of 50000 bytes the
    // offset would be 50000.
    EXPECT_EQ(static_cast<std::uintmax_t>(entry.dataOffset), fs::file_size(SetupProgram()));
    EXPECT_TRUE(Empty(temp));
}

// Two products' unattended logs in the temporary directory stay apart: the
// default one is named after the product of the script beside setup.exe,
// and "/?" says which it is.
TEST_F(Bootstrap, TheDefaultLogIsNamedAfterTheProductItInstalls) {
    // The colon cannot stand in a file name and becomes an underscore, so "Tiny: App 1.0" gives
    // "Tiny_ App 1.0-setup.log", both in the help text and in the control file.
    const std::string first = authorDistribution("[settings]\nproduct = Tiny: App 1.0\nbootstrap = disk\\setup.exe\n"
                                                 "[first-disk]\ncopy = disk\\cvmain.exe\n"
                                                 "[files]\nfile = disk\\readme.txt\n");
    ASSERT_FALSE(first.empty());

    SetupRun help = run("/?", std::string(), first);
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.errors(), HasSubstr("without it \"Tiny_ App 1.0-setup.log\" in the temporary directory"));

    SetupRun setup = run("/unattended r=0 report=" + report, std::string(), first);
    ASSERT_EQ(setup.status, 0) << setup.errors();
    EXPECT_EQ(ReadReport(report)["log"], temp + "\\Tiny_ App 1.0-setup.log");
}

// Each character that a file name cannot hold, the tab included, becomes one underscore. Blanks
// and dots are cut from both ends, bytes above ASCII stay, and the product's part ends after 64
// characters, so 70 letters lose six. When nothing is left, the name is setup.log without a
// hyphen.
TEST(BootstrapLogName, KeepsWhatAFileNameCanHoldOfTheProduct) {
    const std::pair<std::string, std::string> cases[] = {
        {"Pellam", "Pellam-setup.log"},
        {"Tiny App 1.0", "Tiny App 1.0-setup.log"},
        {"a/b\\c:d*e?f\"g<h>i|j\tk", "a_b_c_d_e_f_g_h_i_j_k-setup.log"},
        {" .Name. ", "Name-setup.log"},
        {"caf\xe9", "caf\xe9-setup.log"},
        {std::string(70, 'x'), std::string(64, 'x') + "-setup.log"},
        {"", "setup.log"},
        {" . ", "setup.log"},
    };
    for (const auto& [product, name] : cases) EXPECT_EQ(bootstrap::LogNameForProduct(product), name) << product;
}

}  // namespace
}  // namespace pellam::test
