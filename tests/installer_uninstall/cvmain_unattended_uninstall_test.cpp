// cvmain's runs without a window, under Wine: the unattended uninstallation
// of installations cvmain made (the last one of a directory goes through the
// root of the drive), its questions answered by the answers file or by the
// cautious default, bad input refused with nothing done, and the rollback
// of a failed installation's working log in the installer's directory.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/installer/oplog/oplog.h"
#include "installer/regini/log_identity_registration.h"
#include "tests/installer_controller/cvmain_run.h"
#include "tests/installer_uninstall/root_road.h"
#include "tests/settings/dialog_driver.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tests/support/window_driver.h"

namespace pellam::installer {
namespace {

using namespace std::chrono_literals;

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kAppDefaults[] = "Software\\Wine\\AppDefaults\\cvmain.exe";

bool Has(const std::string& text, const std::string& line) { return text.find(line + "\r\n") != std::string::npos; }

// One run of cvmain with its arguments, started as a deployment script
// starts it (no handles inherited, so that the programs it hands over to
// hold nothing of the test's): its exit status, how long it took, and every
// window of its road (every process it started) that became visible.
struct CvmainExit {
    std::optional<int> exit;
    std::chrono::milliseconds took{};
    std::vector<std::string> shownWindows;
};

CvmainExit RunCvmain(const std::string& program, const std::string& arguments,
                     const std::string& workingDirectory = std::string()) {
    CvmainExit run;
    std::set<HWND> noted;
    const auto started = std::chrono::steady_clock::now();
    pellam::test::WindowDriver road("\"" + program + "\" " + arguments, workingDirectory);
    if (!road.started()) return run;
    // Nothing may wait for a person: the run ends well within the bound.
    // Only the road's own windows count: other programs of the session may
    // show theirs meanwhile, and are left alone.
    const auto noteWindows = [&] {
        for (HWND window : road.visibleWindows()) {
            if (!noted.insert(window).second) continue;
            run.shownWindows.push_back(pellam::test::WindowText(window) + ": " + pellam::test::MessageBoxText(window));
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        }
    };
    std::optional<DWORD> code;
    while (!(code = road.exitCode(10ms)) && std::chrono::steady_clock::now() < started + 30s) noteWindows();
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (code) run.exit = static_cast<int>(*code);
    // What it handed over to (cvmove, the copy in the root) finishes too
    // before the road, and anything of it still running, goes.
    while (!road.allEnded() && std::chrono::steady_clock::now() < started + 30s) {
        noteWindows();
        Sleep(10);
    }
    return run;
}

void ExpectWindowless(const CvmainExit& run) {
    EXPECT_LT(run.took, 30s) << "nothing waits for a person";
    EXPECT_TRUE(run.shownWindows.empty()) << "a window was shown: " << run.shownWindows.front();
}

// An installation by cvmain into a scratch directory: files, a value under
// the product's key, an INI entry in a section of its own, the uninstaller
// (the directory's only installation) and its registration; cvmove.exe in
// the Windows directory for the way through the root.
class UnattendedUninstall : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PlaceRootRoad());
        for (int i = 0; i < 40; ++i) product.files.push_back({"FILE" + std::to_string(i) + ".TXT", "file"});
    }
    void TearDown() override {
        RemoveRootRoad();
        SHDeleteKeyA(HKEY_CURRENT_USER, kAppDefaults);
        Cleanup(product);
        WriteProfileStringA("CVMAIN", nullptr, nullptr);
    }
    void Install() {
        ScriptDocument script = InstallScript(product, false, false, 2);
        auto& ini = Add<events::WriteIniEntryEvent>(script);
        ini.iniFile = iniFile;
        ini.section = "Pellam Unattended";
        ini.entry = "Home";
        ini.value = product.target;
        // Before the completion, which ends the list.
        std::swap(script.events[script.events.size() - 1], script.events[script.events.size() - 2]);
        WriteWholeFile(iniFile, "[Other]\r\nkeep=1\r\n");
        CvmainRun install(script, product);
        ASSERT_EQ(install.run(), 0);
        ASSERT_EQ(install.result(), 0);
        ASSERT_TRUE(PathExists(uninstaller() + "\\cvlog3.000"));
        ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + product.name));
    }
    std::string uninstaller() const { return product.target + "\\uninst"; }
    // A later log placed by hand, its identity kept as an installation
    // keeps it: the uninstaller acts on no other log.
    void KeepAsTheInstallationDoes(const std::string& logName) {
        const auto identity = FileIdentityOf(uninstaller() + "\\" + logName);
        ASSERT_TRUE(identity && KeepFileIdentity(product.name, logName, *identity));
    }
    // A later installation's log, placed by hand as cvlog3.001 with its
    // identity kept: one file it created, whose path it answers.
    std::string PlaceLaterLog(std::int32_t uninstallMode) {
        OpLogHeader header;
        header.uninstallMode = uninstallMode;
        header.languageIndex = 3;
        header.undoStepMillis = 100;
        header.productName = product.name;
        auto writer = FileOpLogWriter::Create(uninstaller(), header);
        EXPECT_TRUE(writer != nullptr);
        const std::string added = product.target + "\\ADDED.TXT";
        if (!writer) return added;
        WriteWholeFile(added, "later");
        writer->logFileCreated(added);
        writer->close();
        writer.reset();
        EXPECT_TRUE(MoveFileA((uninstaller() + "\\cvlog3.nnn").c_str(), (uninstaller() + "\\cvlog3.001").c_str()));
        KeepAsTheInstallationDoes("cvlog3.001");
        return added;
    }
    std::string program() const { return uninstaller() + "\\cvmain.exe"; }
    std::size_t RecordCount() const { return LogKinds(uninstaller() + "\\cvlog3.000").size(); }

    void ExpectNothingLeft() {
        EXPECT_TRUE(WaitUntil([&] { return !PathExists("C:\\cvmain.exe"); }, 30s))
            << "the program deleted from the root";
        EXPECT_FALSE(PathExists(product.target)) << "files, uninstaller and directories";
        EXPECT_FALSE(PathExists("C:\\cvlog3.000"));
        EXPECT_FALSE(PathExists("C:\\cvenu.dll"));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\VANTOR\\" + product.name));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + product.name));
        EXPECT_EQ(ReadWholeFile(iniFile).find("Pellam Unattended"), std::string::npos) << ReadWholeFile(iniFile);
        EXPECT_NE(ReadWholeFile(iniFile).find("[Other]"), std::string::npos);
        char section[256] = {};
        EXPECT_EQ(GetProfileSectionA("CVMAIN", section, sizeof section), 0u) << section;
    }
    // The installation as it was made, nothing of it undone.
    void ExpectAllThere() {
        EXPECT_TRUE(PathExists(program()));
        EXPECT_TRUE(PathExists(uninstaller() + "\\cvlog3.000"));
        EXPECT_TRUE(PathExists(product.target + "\\README.TXT"));
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\VANTOR\\" + product.name));
        EXPECT_FALSE(PathExists("C:\\cvmain.exe"));
    }

    ScratchDirectory scratch;
    Product product{"Pellam Unattended Undo", scratch.file("Pellam"), {{"README.TXT", "Pellam, the IDE\r\n"}}};
    std::string iniFile = scratch.file("pellam.ini");
    std::string log = scratch.file("uninstall.log");
    std::string answers = scratch.file("answers.ini");
};

TEST_F(UnattendedUninstall, UndoesAnInstallationCompletelyAtOnceWithoutAWindow) {
    Install();
    const std::size_t records = RecordCount();
    ASSERT_GE(records, 40u);
    const CvmainExit run = RunCvmain(program(), "/UNATTENDED --log=\"" + log + "\"");
    EXPECT_EQ(run.exit, 0) << ReadWholeFile(log);
    ExpectWindowless(run);
    EXPECT_LT(run.took, std::chrono::milliseconds(records * 100)) << "the installation's 100 ms step would take longer";
    ExpectNothingLeft();
    const std::string text = ReadWholeFile(log);
    EXPECT_EQ(text.rfind("unattended uninstallation\r\n", 0), 0u) << text;
    EXPECT_TRUE(Has(text, "moved to C:\\cvmain.exe so that " + uninstaller() + " can be removed")) << text;
    EXPECT_NE(text.find("\"File created: " + product.target + "\\FILE39.TXT\": undone\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Directory created: " + product.target + "\": undone\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("error"), std::string::npos) << text;
    EXPECT_TRUE(text.size() > 10 && text.substr(text.size() - 10) == "result 0\r\n") << text;
    std::printf("unattended uninstall of %zu records: %lld ms\n", records, static_cast<long long>(run.took.count()));
}

// A later installation into the same directory has the newer log: it is
// undone where it is, whatever dialog its log asks for, and the earlier one
// stays installed.
TEST_F(UnattendedUninstall, ALaterInstallationIsUndoneInPlaceWithoutItsDialog) {
    Install();
    // The simple dialog, for a person.
    const std::string added = PlaceLaterLog(0);
    ASSERT_FALSE(HasFailure());
    const CvmainExit run = RunCvmain(program(), "/unattended /log=\"" + log + "\"");
    EXPECT_EQ(run.exit, 0) << ReadWholeFile(log);
    ExpectWindowless(run);
    EXPECT_FALSE(PathExists(added));
    EXPECT_FALSE(PathExists(uninstaller() + "\\cvlog3.001")) << "a complete uninstallation deletes its log";
    ExpectAllThere();
    const std::string text = ReadWholeFile(log);
    EXPECT_TRUE(Has(text, "unattended uninstallation\r\nrecord 0 \"File created: " + added + "\": undone\r\nresult 0"))
        << text;
}

// What the uninstallation cannot remove of its own: its log (held open by
// another program) or its registration (a key with a subkey, which the NT
// family refuses to delete). The run says so and does not end complete.
TEST_F(UnattendedUninstall, ALogThatCannotBeDeletedLeavesTheUninstallationIncomplete) {
    Install();
    const std::string added = PlaceLaterLog(0);
    ASSERT_FALSE(HasFailure());
    const std::string later = uninstaller() + "\\cvlog3.001";
    std::optional<CvmainExit> run;
    {
        HeldFile holder(later);
        ASSERT_TRUE(holder.held());
        run = RunCvmain(program(), "/unattended /log=\"" + log + "\"");
    }
    EXPECT_EQ(run->exit, 2) << "undone, but not completely" << ReadWholeFile(log);
    ExpectWindowless(*run);
    EXPECT_FALSE(PathExists(added));
    EXPECT_TRUE(PathExists(later));
    const std::string text = ReadWholeFile(log);
    EXPECT_TRUE(Has(text, "error: Unable to delete file " + later)) << text;
    EXPECT_TRUE(Has(text, "result 2")) << text;
}

TEST_F(UnattendedUninstall, ARegistrationThatCannotBeDeletedLeavesTheUninstallationIncomplete) {
    Install();
    const std::string registration = kUninstallKey + product.name;
    HKEY extra = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, (registration + "\\Extra").c_str(), &extra), ERROR_SUCCESS);
    RegCloseKey(extra);
    const CvmainExit run = RunCvmain(program(), "/unattended /log=\"" + log + "\"");
    ExpectWindowless(run);
    const std::string text = ReadWholeFile(log);
    EXPECT_TRUE(Has(text, "error: Unable to delete registration key " + registration)) << text;
    EXPECT_TRUE(Has(text, "result 2")) << "undone, but not completely\n" << text;
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, registration));
    EXPECT_TRUE(WaitUntil([&] { return !PathExists("C:\\cvmain.exe"); }, 30s)) << "the rest goes as ever";
    EXPECT_FALSE(PathExists(product.target));
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, registration.c_str());
}

// The 95 family cannot move a running program: the first run hands over
// through cvmove, the copy in the root goes on unattended into the same log.
TEST_F(UnattendedUninstall, WhereTheProgramCannotMoveItselfTheRootCopyGoesOnUnattended) {
    Install();
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kAppDefaults, &key), ERROR_SUCCESS);
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
    RegCloseKey(key);
    WriteWholeFile(answers, "");
    // Paths as a script in its own directory gives them: the copy in the
    // root, started elsewhere, still finds them.
    const CvmainExit run = RunCvmain(program(), "/unattended /log=uninstall.log /answers=answers.ini", scratch.path());
    EXPECT_EQ(run.exit, 3) << "handed over" << ReadWholeFile(log);
    ExpectWindowless(run);
    EXPECT_TRUE(WaitUntil([&] { return Has(ReadWholeFile(log), "result 0"); }, 30s)) << ReadWholeFile(log);
    ExpectNothingLeft();
    const std::string text = ReadWholeFile(log);
    EXPECT_TRUE(Has(text, "handed over to C:\\cvmain.exe, which cvmove.exe starts there to go on unattended into this "
                          "log\r\nresult 3\r\nunattended uninstallation"))
        << text;
    EXPECT_EQ(text.find("error"), std::string::npos) << text;
}

struct Question {
    const char* name;
    const char* answers;
    int exit;
    bool directoryKept;
    const char* note;
};
void PrintTo(const Question& c, std::ostream* os) { *os << c.name; }

class UnattendedQuestion : public UnattendedUninstall, public testing::WithParamInterface<Question> {};

// A file of the user's in the installation's directory: its record asks.
TEST_P(UnattendedQuestion, IsAnsweredByTheAnswersFileOrKeepsWhatMayBeTheUsers) {
    Install();
    WriteWholeFile(product.target + "\\notes.txt", "mine");
    WriteWholeFile(answers, GetParam().answers);
    const CvmainExit run = RunCvmain(program(), "/unattended /log=\"" + log + "\" /answers=\"" + answers + "\"");
    EXPECT_EQ(run.exit, GetParam().exit) << ReadWholeFile(log);
    ExpectWindowless(run);
    EXPECT_EQ(PathExists(product.target + "\\notes.txt"), GetParam().directoryKept);
    EXPECT_FALSE(PathExists(product.target + "\\README.TXT")) << "the installation's own files go either way";
    const std::string text = ReadWholeFile(log);
    EXPECT_NE(text.find("\"Directory created: " + product.target + "\": question \"The directory\\n" + product.target +
                        "\\nstill holds files. Delete it with everything in it?\": " + GetParam().note),
              std::string::npos)
        << text;
    if (GetParam().directoryKept) {
        // Incomplete: the uninstaller goes back into its directory for later.
        EXPECT_TRUE(WaitUntil([&] { return PathExists(program()) && !PathExists("C:\\cvmain.exe"); }, 30s)) << text;
        EXPECT_TRUE(PathExists(uninstaller() + "\\cvlog3.000"));
        EXPECT_TRUE(PathExists(uninstaller() + "\\cvenu.dll"));
    } else {
        ExpectNothingLeft();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UnattendedQuestion,
    testing::Values(Question{"RemovedWhenTheAnswersSaySo", "[uninstall]\r\ndirectory=yes\r\n", 0, false,
                             "removed ([uninstall] directory = yes); undone"},
                    Question{"KeptByDefault", "; nothing said\r\n", 2, true,
                             "kept (the cautious default; [uninstall] directory = yes removes it); failed"},
                    Question{"KeptWhenTheAnswersSaySo", "[Uninstall]\r\nDIRECTORY=no\r\nkey=yes\r\n", 2, true,
                             "kept ([uninstall] directory = no); failed"}),
    [](const testing::TestParamInfo<Question>& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    const char* answers;    // written to the answers file
    const char* arguments;  // {log} and {answers} are replaced
    std::vector<std::string> lines;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

std::string Replaced(std::string text, const std::string& what, const std::string& by) {
    for (std::size_t at; (at = text.find(what)) != std::string::npos;) text.replace(at, what.size(), by);
    return text;
}

class UnattendedRefusal : public UnattendedUninstall, public testing::WithParamInterface<Refusal> {};

TEST_P(UnattendedRefusal, UndoesNothingAndTheLogSaysWhy) {
    Install();
    WriteWholeFile(answers, GetParam().answers);
    const std::string arguments =
        Replaced(Replaced(GetParam().arguments, "{log}", "\"" + log + "\""), "{answers}", "\"" + answers + "\"");
    const CvmainExit run = RunCvmain(program(), arguments);
    EXPECT_EQ(run.exit, 1);
    ExpectWindowless(run);
    ExpectAllThere();
    const std::string text = ReadWholeFile(log);
    for (const std::string& line : GetParam().lines) EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    EXPECT_TRUE(Has(text, "result 1")) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Input, UnattendedRefusal,
    testing::Values(
        Refusal{"ABadAnswersFile",
                "[uninstall]\r\ndirectory=perhaps\r\n",
                "/unattended /log={log} /answers={answers}",
                {"error: answers file: line 2: the answer to directory is \"perhaps\", not yes or no",
                 "error: the answers file cannot be used; nothing was uninstalled"}},
        Refusal{"AnAnswersFileThatIsNotThere", "", "/unattended /log={log} /answers=C:\\no-such-answers.ini",
                {"error: answers file: cannot read the answers file C:\\no-such-answers.ini"}},
        Refusal{"AnUnknownSwitch",
                "",
                "/unattended /log={log} /quiet",
                {"error: unknown switch \"/quiet\" (known: /unattended, /answers=<path>, /log=<path>, /rollback). "
                 "Nothing was done."}}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(UnattendedUninstall, AnUnknownSwitchWithoutUnattendedIsRefusedInABox) {
    Install();
    pellam::test::ChildOptions options;
    options.argv = {program(), "/silent"};
    auto child = pellam::test::ChildProcess::Start(options);
    ASSERT_TRUE(child != nullptr);
    HWND box = pellam::test::WaitForDialog(static_cast<DWORD>(child->pid()), "Error", 15s);
    ASSERT_NE(box, nullptr);
    const std::string text = pellam::test::MessageBoxText(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(child->waitForExit(15s), 1);
    EXPECT_NE(text.find("unknown switch \"/silent\""), std::string::npos) << text;
    ExpectAllThere();
}

// The bootstrap's rollback after a failed installation (result 1): the
// working log is still beside the installer in its temporary directory.
class Rollback : public testing::Test {
protected:
    void TearDown() override { Cleanup(product); }

    // An installation whose event before the uninstaller fails.
    void FailToInstall() {
        install_.emplace(InstallScript(product, true, false), product);
        // As an unattended deployment runs it: the failure is no box.
        MakeUnattended(*install_, scratch.file("install.log"));
        ASSERT_EQ(install_->run(), 0);
        ASSERT_EQ(install_->result(), 1);
        ASSERT_FALSE(LogKinds(workingLog()).empty()) << "the working log stays after the failure";
        ASSERT_TRUE(PathExists(product.target + "\\README.TXT"));
        ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\VANTOR\\" + product.name));
    }
    std::string program() const { return install_->installerDirectory() + "\\cvmain.exe"; }
    std::string workingLog() const { return install_->installerDirectory() + "\\cvlog3.nnn"; }

    ScratchDirectory scratch;
    Product product{"Pellam Rollback", scratch.file("Pellam"),
                    {{"README.TXT", "Pellam, the IDE\r\n"}, {"PELLAM.JAR", std::string(20000, 'j')}}};
    std::string log = scratch.file("rollback.log");
    std::optional<CvmainRun> install_;
};

TEST_F(Rollback, UndoesTheWorkingLogAndDeletesIt) {
    FailToInstall();
    const CvmainExit run = RunCvmain(program(), "/rollback /unattended /log=\"" + log + "\"");
    EXPECT_EQ(run.exit, 0) << ReadWholeFile(log);
    ExpectWindowless(run);
    EXPECT_FALSE(PathExists(product.target)) << "the directory it made, with the files";
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\VANTOR\\" + product.name));
    EXPECT_FALSE(PathExists(workingLog()));
    EXPECT_TRUE(PathExists(install_->controlFile())) << "the bootstrap's own file stays";
    const std::string text = ReadWholeFile(log);
    EXPECT_EQ(text.rfind("unattended rollback\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\"File created: " + product.target + "\\PELLAM.JAR\": undone\r\n"), std::string::npos) << text;
    EXPECT_TRUE(Has(text, "result 0")) << text;
    EXPECT_EQ(text.find("error"), std::string::npos) << text;
}

TEST_F(Rollback, WithoutAWorkingLogThereIsNothingToDoAndTheDefaultLogSaysSo) {
    install_.emplace(DistributionScript(product), product);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string defaultLog = std::string(temp) + "cvunatt.log";
    DeleteFileA(defaultLog.c_str());
    const CvmainExit run = RunCvmain(program(), "--rollback");
    EXPECT_EQ(run.exit, 0);
    ExpectWindowless(run);
    const std::string text = ReadWholeFile(defaultLog);
    EXPECT_TRUE(Has(text, "unattended rollback\r\nno working log " + workingLog() + ": nothing to roll back\r\nresult 0"))
        << text;
    DeleteFileA(defaultLog.c_str());
}

TEST_F(Rollback, AWorkingLogWithoutRecordsIsDoneAndDeleted) {
    install_.emplace(DistributionScript(product), product);
    OpLogHeader header;
    header.languageIndex = 3;  // "enu"
    header.productName = product.name;
    auto writer = FileOpLogWriter::Create(install_->installerDirectory(), header);
    ASSERT_TRUE(writer != nullptr);
    writer->close();
    writer.reset();
    ASSERT_TRUE(PathExists(workingLog()));
    const CvmainExit run = RunCvmain(program(), "/rollback /unattended /log=\"" + log + "\"");
    EXPECT_EQ(run.exit, 0) << "the installation failed before it changed anything" << ReadWholeFile(log);
    ExpectWindowless(run);
    EXPECT_FALSE(PathExists(workingLog()));
}

TEST_F(Rollback, UnattendedAloneInTheInstallersDirectoryIsRefused) {
    install_.emplace(DistributionScript(product), product);
    const CvmainExit run = RunCvmain(program(), "/unattended /log=\"" + log + "\"");
    EXPECT_EQ(run.exit, 1);
    ExpectWindowless(run);
    EXPECT_EQ(install_->result(), -1) << "nothing installed either";
    const std::string text = ReadWholeFile(log);
    EXPECT_NE(text.find("lies beside the program: this is an installer's directory"), std::string::npos) << text;
    EXPECT_TRUE(Has(text, "result 1")) << text;
}

// An installation that succeeded but whose log finds no place beside the
// uninstaller (every number taken): no uninstaller could ever find it, so
// the installation fails (r=1, said in its log), takes back the
// uninstaller it installed, and the bootstrap's rollback of the working log
// leaves nothing of it.
TEST_F(Rollback, AnInstallationWhoseLogFindsNoPlaceFailsAndIsUndone) {
    const std::string uninstallDir = product.target + "\\uninst";
    CreateDirectoryA(product.target.c_str(), nullptr);
    CreateDirectoryA(uninstallDir.c_str(), nullptr);
    ASSERT_NO_FATAL_FAILURE(TakeEveryLogNumber(uninstallDir));
    install_.emplace(InstallScript(product, false, false), product);
    const std::string installLog = scratch.file("install.log");
    MakeUnattended(*install_, installLog);
    ASSERT_EQ(install_->run(), 0);
    EXPECT_EQ(install_->result(), 1);
    const std::string said = ReadWholeFile(installLog);
    EXPECT_NE(said.find("error: The installation's log could not be put beside the uninstaller"), std::string::npos)
        << said;
    EXPECT_FALSE(PathExists(uninstallDir + "\\cvmain.exe")) << "the uninstaller taken back";
    EXPECT_FALSE(PathExists(uninstallDir + "\\cvenu.dll"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + product.name)) << "nor registered";

    const CvmainExit run = RunCvmain(program(), "/rollback /unattended /log=\"" + log + "\"");
    EXPECT_EQ(run.exit, 0) << ReadWholeFile(log);
    ExpectWindowless(run);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\VANTOR\\" + product.name));
    EXPECT_FALSE(PathExists(product.target + "\\README.TXT"));
    EXPECT_FALSE(PathExists(product.target + "\\PELLAM.JAR"));
    int left = 0;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((uninstallDir + "\\*").c_str(), &entry);
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileA(find, &entry))
        if (entry.cFileName[0] != '.') ++left;
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    EXPECT_EQ(left, 1000) << "only the logs that were there before";
}

// Without a working log nothing the installation changed could be undone:
// it does not begin.
TEST_F(Rollback, AnInstallationThatCannotOpenItsLogChangesNothing) {
    install_.emplace(InstallScript(product, false, false), product);
    ASSERT_TRUE(CreateDirectoryA(workingLog().c_str(), nullptr)) << "in the way of the log";
    const std::string installLog = scratch.file("install.log");
    MakeUnattended(*install_, installLog);
    ASSERT_EQ(install_->run(), 0);
    EXPECT_EQ(install_->result(), 1);
    const std::string said = ReadWholeFile(installLog);
    EXPECT_NE(said.find("error: The log file could not be written " + workingLog()), std::string::npos) << said;
    EXPECT_FALSE(PathExists(product.target));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\VANTOR\\" + product.name));
    RemoveDirectoryA(workingLog().c_str());
}

// The bootstrap's temporary directory on drive S:, a tmpfs that the test
// fills up: the working log gets the drive's last page, and the record that
// does not fit into it is refused by a full disk. Which record that is, the
// test decides by padding the product's file names (the records before it
// grow by the padding): a file's in the middle of the copy (the last of
// the product's files), the registry value, and the last one (the
// uninstaller's directory).
// The installation fails saying the disk is full, takes the change of the
// refused record back, and the bootstrap's rollback leaves nothing of it.
class FullDrive : public testing::Test {
protected:
    static constexpr char kDrive[] = "S:\\";
    static constexpr std::size_t kPage = 4096;

    void SetUp() override {
        if (GetDriveTypeA(kDrive) == DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "drive S: is not there (small_drive.sh could not mount it)";
        RemoveInstaller();
    }
    void TearDown() override {
        RemoveInstaller();
        DeleteFileA(filler().c_str());
        Forget(product());
    }
    static std::string installer() { return std::string(kDrive) + "setuptmp"; }
    static std::string filler() { return std::string(kDrive) + "filler"; }
    static void RemoveInstaller() {
        for (const char* name : {"cvmain.exe", "cvenu.dll", "install.inf", "cvmain.ini", "cvlog3.nnn"})
            DeleteFileA((installer() + "\\" + name).c_str());
        RemoveDirectoryA(installer().c_str());
    }
    // The product with the names of its files padded by `padding` characters in all.
    Product product(std::size_t padding = 0) const {
        Product made{"Pellam Full Drive", scratch.file("Pellam"), {}};
        for (int i = 0; i < 20; ++i) {
            const std::size_t extra = std::min<std::size_t>(padding, 80);
            padding -= extra;
            made.files.push_back({"F" + std::to_string(100 + i) + std::string(110 + extra, 'n') + ".TXT", "f"});
        }
        return made;
    }
    static void Forget(const Product& made) {
        Cleanup(made);
        std::error_code ignored;
        std::filesystem::remove_all(made.target, ignored);
    }
    // Everything of the drive but one page taken.
    static void FillButAPage() {
        HANDLE file = CreateFileA(filler().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const std::string page(kPage, 'f');
        DWORD written = 0;
        LONGLONG size = 0;
        while (WriteFile(file, page.data(), kPage, &written, nullptr) && written == kPage) size += kPage;
        LARGE_INTEGER end;
        end.QuadPart = size - static_cast<LONGLONG>(kPage);
        ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
        CloseHandle(file);
    }
    // Where each record of an installation's log begins, and where the last ends.
    static std::vector<std::size_t> RecordStarts(const std::string& log) {
        OpLogHeader header;
        OpLogRecordList records;
        OpLogReadOptions options;
        options.keepNeverUndo = true;
        const OpLogReadResult read = ReadOpLogFile(log, header, records, options);
        EXPECT_TRUE(read.ok()) << read.describe();
        std::vector<std::size_t> starts{read.headerEnd};
        for (const auto& record : records) {
            MemoryOutputStream encoded;
            WriteOpLogRecord(encoded, *record);
            starts.push_back(starts.back() + encoded.bytes().size());
        }
        return starts;
    }

    ScratchDirectory scratch;
    std::string log = scratch.file("rollback.log");
};

TEST_F(FullDrive, TheInstallationFailsSayingTheDiskIsFullAndTheRollbackLeavesNothing) {
    // As it comes out on a drive with room: placed beside the uninstaller on
    // the other drive (copied there, a rename cannot cross drives), read for
    // where its records lie.
    std::vector<std::size_t> starts;
    {
        const Product made = product();
        CvmainRun install(InstallScript(made, false, false), made, installer());
        MakeUnattended(install, scratch.file("calibration.log"));
        ASSERT_EQ(install.run(), 0);
        ASSERT_EQ(install.result(), 0) << ReadWholeFile(scratch.file("calibration.log"));
        const std::string placed = made.target + "\\uninst\\cvlog3.000";
        ASSERT_TRUE(PathExists(placed)) << "the log on the other drive";
        const std::vector<OpLogKind> kinds = LogKinds(placed);
        ASSERT_GE(kinds.size(), 3u);
        // A file of the copy, the registry value, the uninstaller's directory.
        ASSERT_EQ(kinds[kinds.size() - 4], OpLogKind::FileCreated);
        ASSERT_EQ(kinds.back(), OpLogKind::DirCreated);
        ASSERT_EQ(kinds[kinds.size() - 2], OpLogKind::RegValueCreated);
        starts = RecordStarts(placed);
        Forget(made);
        RemoveInstaller();
    }
    const std::size_t count = starts.size() - 1;
    // kinds[count - 4], the last file of the copy, is record count - 3.
    for (const std::size_t refused : {count - 3, count - 1, count}) {
        SCOPED_TRACE("the disk full at record " + std::to_string(refused) + " of " + std::to_string(count));
        // The page ends inside record `refused`: the records before it move
        // by the padding, it and the one after keep their sizes.
        const std::size_t start = starts[refused - 1], size = starts[refused] - start;
        ASSERT_LT(start + size / 2, kPage + 1) << "the product's files fill more than a page";
        const std::size_t padding = kPage - start - size / 2;
        ASSERT_LE(padding, 20u * 80u);
        const Product made = product(padding);
        std::optional<CvmainRun> install;
        install.emplace(InstallScript(made, false, false), made, installer());
        const std::string installLog = scratch.file("install" + std::to_string(refused) + ".log");
        MakeUnattended(*install, installLog);
        ASSERT_NO_FATAL_FAILURE(FillButAPage());
        ASSERT_EQ(install->run(), 0);
        EXPECT_EQ(install->result(), 1);
        const std::string said = ReadWholeFile(installLog);
        EXPECT_NE(said.find("The log file could not be written: the disk is full\r\n"), std::string::npos) << said;
        EXPECT_EQ(LogKinds(installer() + "\\cvlog3.nnn").size(), refused - 1) << "the log ends with its last whole record";
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + made.name)) << "no uninstaller";
        DeleteFileA(filler().c_str());

        const CvmainExit run = RunCvmain(installer() + "\\cvmain.exe", "/rollback /unattended /log=\"" + log + "\"");
        EXPECT_EQ(run.exit, 0) << ReadWholeFile(log);
        ExpectWindowless(run);
        EXPECT_FALSE(PathExists(made.target)) << "the directory and every file";
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\VANTOR\\" + made.name)) << "the key and its value";
        install.reset();
        Forget(made);
        RemoveInstaller();
        if (HasFailure()) break;
    }
}

// An installation stopped while it wrote a record (killed, the power gone)
// leaves a working log whose last record is cut short, at any byte of it:
// the rollback undoes every record before it and says where it stopped.
TEST_F(Rollback, AWorkingLogTornAtEveryByteOfItsLastRecordIsUndoneAsFarAsItReads) {
    FailToInstall();
    const std::string whole = ReadWholeFile(workingLog());
    OpLogHeader header;
    OpLogRecordList records;
    WriteWholeFile(workingLog(), whole.substr(0, whole.size() - 1));
    const OpLogReadResult torn = ReadOpLogFile(workingLog(), header, records);
    ASSERT_EQ(torn.error, OpLogError::BadRecord);
    const std::size_t lastStart = torn.offset;
    ASSERT_EQ(records.size(), 4u) << "the directory, two files and the key before the value";
    const std::string key = "Software\\VANTOR\\" + product.name;
    for (std::size_t cut = lastStart + 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE("the working log cut at byte " + std::to_string(cut) + " of " + std::to_string(whole.size()));
        // The machine as the stopped installation left it.
        CreateDirectoryA(product.target.c_str(), nullptr);
        WriteWholeFile(product.target + "\\README.TXT", "Pellam, the IDE\r\n");
        WriteWholeFile(product.target + "\\PELLAM.JAR", "j");
        HKEY made = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, key.c_str(), &made), ERROR_SUCCESS);
        RegSetValueExA(made, "Home", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
        RegCloseKey(made);
        WriteWholeFile(workingLog(), whole.substr(0, cut));
        DeleteFileA(log.c_str());

        const CvmainExit run = RunCvmain(program(), "/rollback /unattended /log=\"" + log + "\"");
        EXPECT_EQ(run.exit, 1) << "what the torn record held is not known" << ReadWholeFile(log);
        ExpectWindowless(run);
        EXPECT_FALSE(PathExists(product.target)) << "the directory and the files its records name";
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key)) << "the key, with the value made before its record tore";
        EXPECT_TRUE(PathExists(workingLog())) << "kept, for a look";
        const std::string text = ReadWholeFile(log);
        EXPECT_NE(text.find("stopped at the damage: Log file contains bad data: record 5 at offset " +
                            std::to_string(lastStart)),
                  std::string::npos)
            << text;
        EXPECT_TRUE(Has(text, "result 1")) << text;
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace pellam::installer
