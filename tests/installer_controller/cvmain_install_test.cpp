// cvmain as the bootstrap starts it: a distribution directory, a temporary
// installer directory with cvmain.exe, its language module, the script and
// "cvmain.ini", and the machine looked at afterwards (files, registry, the
// log decoded with the log reader, "r").

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/installer/script/script_reader.h"
#include "core/installer/script/script_writer.h"
#include "tests/installer_controller/cvmain_run.h"
#include "tests/settings/dialog_driver.h"
#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

using namespace std::chrono_literals;

TEST(CvmainInstall, InstallsFilesRegistryAndUninstallerAndPlacesTheLog) {
    ScratchDirectory target;
    Product product{"Pellam E2E", target.path() + "\\Pellam",
                    {{"README.TXT", "Pellam, the IDE\r\n"}, {"PELLAM.JAR", std::string(70000, 'j')}}};
    // The two flags place a failing event in the script, the first before the uninstaller is
    // installed and the second after it. Here neither is set, so the run has to succeed.
    CvmainRun run(InstallScript(product, false, false), product);
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(run.result(), 0) << "r of cvmain.ini";
    for (const auto& [name, content] : product.files) {
        EXPECT_EQ(pellam::test::ReadWholeFile(product.target + "\\" + name), content) << name;
    }
    // The files go below the scratch directory, but the registry entries land in the real user and
    // machine hives, which is why the test ends with Cleanup.
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\VANTOR\\Pellam E2E", "Home"), product.target);
    const std::string uninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pellam E2E";
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, uninstallKey, "DisplayName"), "Pellam E2E");
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, uninstallKey, "UninstallString"),
              "\"" + product.target + "\\uninst\\cvmain.exe\"");
    EXPECT_TRUE(pellam::test::ReadWholeFile(product.target + "\\uninst\\cvmain.exe").size() > 1000);
    const auto kinds = LogKinds(product.target + "\\uninst\\cvlog3.000");
    ASSERT_FALSE(kinds.empty()) << "the log placed as cvlog3.000 in the uninstall directory";
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), OpLogKind::FileCreated), 2) << "the two files, not the uninstaller";
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), OpLogKind::RegValueCreated), 1)
        << "the product's value, not the registration";
    // Only a lower bound: the Pellam directory does not exist beforehand, so at least that one
    // must be created and logged, and the test leaves open how many more there are.
    EXPECT_GE(std::count(kinds.begin(), kinds.end(), OpLogKind::DirCreated), 1);
    Cleanup(product);
}

// Handed to run(), which calls it with the process id of the started installer. The path it
// expects in the box contains | and <, which Windows does not allow in file names, so the event
// fails on any machine.
void AnswerErrorBoxes(DWORD pid) {
    // The failing event's report, answered as a user would, and the run's
    // end saying it failed; no other box.
    AnswerBoxes(pid, {{"C:\\no|such<directory", kFirstButton}, kNotInstalledReport});
}

TEST(CvmainInstall, AFailureBeforeTheUninstallerLeavesTheWorkingLogAndGivesOne) {
    ScratchDirectory target;
    Product product{"Pellam E2E Early", target.path() + "\\Pellam", {{"README.TXT", "text"}}};
    CvmainRun run(InstallScript(product, true, false), product);
    // The exit status is 0 although the installation fails: a failure during the events is
    // reported through "r", here 1, and not through the process status.
    ASSERT_EQ(run.run(AnswerErrorBoxes), 0);
    EXPECT_EQ(run.result(), 1);
    EXPECT_FALSE(LogKinds(run.installerDirectory() + "\\cvlog3.nnn").empty()) << "the working log stays";
    Cleanup(product);
}

TEST(CvmainInstall, AFailureAfterTheUninstallerSchedulesTheRollback) {
    ScratchDirectory target;
    Product product{"Pellam E2E Late", target.path() + "\\Pellam", {{"README.TXT", "text"}}};
    CvmainRun run(InstallScript(product, false, true), product);
    ASSERT_EQ(run.run(AnswerErrorBoxes), 0);
    // 6 and not the 1 of the early failure: the uninstaller is already in place by now, so the
    // rollback is left to it.
    EXPECT_EQ(run.result(), 6);
    // By this point the log has already moved from cvlog3.nnn in the installer directory to its
    // final place beside the uninstaller, where the rollback can read it.
    EXPECT_FALSE(LogKinds(product.target + "\\uninst\\cvlog3.000").empty());
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string order = std::string(windows) + "\\cvmove.ini";
    char from[MAX_PATH] = {};
    // The default is an empty string, so a missing file, section or key reads as empty and fails
    // the check below. The integer read after it works the same way with its default of 0.
    GetPrivateProfileStringA("x", "f", "", from, sizeof from, order.c_str());
    EXPECT_NE(std::string(from), "") << "the order names the uninstaller";
    EXPECT_EQ(GetPrivateProfileIntA("x", "x", 0, order.c_str()), 1u);
    // The order lies in the Windows directory, outside the scratch directory. Left there, it would
    // let the two checks above pass in a later run that wrote no order.
    DeleteFileA(order.c_str());
    Cleanup(product);
}

// The files the controller copies out of the distribution itself: an
// auxiliary file into the installer's directory before the events (over a
// read-only one an earlier run left there), and the uninstaller's first
// referenced file into the Windows directory, its second beside it.
TEST(CvmainInstall, CopiesTheAuxiliaryAndTheUninstallersFilesOutOfTheDistribution) {
    ScratchDirectory target;
    // The order of the files matters: the script changes below refer to them by index, 1 for the
    // auxiliary file and 2 and 3 for the uninstaller's, and the checks at the end use the same
    // indices.
    Product product{"Pellam E2E Aux",
                    target.path() + "\\Pellam",
                    {{"README.TXT", "text"},
                     {"SETUPAUX.TXT", "aux " + std::string(40000, 'a')},
                     {"PLMUNAUX.TXT", "for the Windows directory"},
                     {"PLMUNIN2.TXT", "beside the uninstaller"}}};
    ScriptDocument script = InstallScript(product, false, false);
    script.buildSet.projectFiles[1].auxiliary = 1;
    for (auto& event : script.events) {
        // The events are held through base pointers. The cast gives null for the other kinds, so
        // only the event that installs the uninstaller is changed.
        if (auto* uninstaller = dynamic_cast<events::InstallUninstallerEvent*>(event.get())) {
            uninstaller->uninstallerFiles = {2, 3};
            uninstaller->secondFileFlag = "PLMUNIN2.TXT";
        }
    }
    CvmainRun run(script, product);
    const std::string aux = run.installerDirectory() + "\\SETUPAUX.TXT";
    // The old text differs from the packaged one, so the comparison after the run cannot pass on a
    // file that was left alone. Being read-only, it also refuses an ordinary open for writing,
    // which the copy has to get past.
    ASSERT_TRUE(pellam::test::WriteWholeFile(aux, "left by an earlier run"));
    SetFileAttributesA(aux.c_str(), FILE_ATTRIBUTE_READONLY);
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string first = std::string(windows) + "\\PLMUNAUX.TXT";
    // Removes what an earlier run may have left, so that finding the file afterwards proves this
    // run copied it. That there is usually nothing to delete does not matter.
    DeleteFileA(first.c_str());

    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(run.result(), 0);
    EXPECT_EQ(pellam::test::ReadWholeFile(aux), product.files[1].second);
    EXPECT_EQ(pellam::test::ReadWholeFile(first), product.files[2].second);
    EXPECT_EQ(pellam::test::ReadWholeFile(product.target + "\\uninst\\PLMUNIN2.TXT"), product.files[3].second);
    const auto kinds = LogKinds(product.target + "\\uninst\\cvlog3.000");
    // Four files are packaged and four creations are expected. The controller's three copies, one
    // auxiliary file and two for the uninstaller, would make it seven if they were logged as well.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), OpLogKind::FileCreated),
              static_cast<std::ptrdiff_t>(product.files.size()))
        << "only the CopyFiles event's files: the controller's own copies are not undone";
    DeleteFileA(first.c_str());
    Cleanup(product);
}

// An auxiliary file cut short on the disk: before the language module the
// copy's own report is only flagged, so the controller's says what is wrong.
TEST(CvmainInstall, AnAuxiliaryFileCutShortIsNamedWithItsDisk) {
    ScratchDirectory target;
    Product product{"Pellam E2E Aux Short", target.path() + "\\Pellam",
                    {{"README.TXT", "text"}, {"SETUPAUX.TXT", "aux " + std::string(40000, 'a')}}};
    ScriptDocument script = InstallScript(product, false, false);
    script.buildSet.projectFiles[1].auxiliary = 1;
    CvmainRun run(script, product);
    const std::string aux = run.distributionDirectory() + "\\SETUPAUX.TXT";
    // Cuts the copy on the medium from 40004 bytes to 100 and leaves the script as it was, so the
    // file is present but shorter than the script says.
    ASSERT_TRUE(pellam::test::WriteWholeFile(aux, pellam::test::ReadWholeFile(aux).substr(0, 100)));
    std::string message;
    // The callback takes the text out of the error box while the installer runs; message is read
    // only after run() has returned.
    EXPECT_EQ(run.run([&](DWORD pid) { message = TakeErrorBox(pid); }), 0);
    EXPECT_EQ(run.result(), 1);
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // message begins. The name of the disk, which comes between this part and the next one, is not
    // compared.
    EXPECT_EQ(message.rfind("Unable to copy the aux files\n\nDisk \"", 0), 0u) << message;
    EXPECT_NE(message.find("\" is incomplete: " + aux + " ends before the data of SETUPAUX.TXT."), std::string::npos)
        << message;
    EXPECT_EQ(GetFileAttributesA(product.target.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing installed";
}

// What the installer cannot begin with: its message in a system box (the
// language module is not loaded yet), the exit status and "r".
struct RefusedStart {
    // Also used as the suffix of the generated test name, so it must be unique in the table and
    // consist of characters googletest accepts there, such as letters and digits.
    const char* name;
    // Spoils one thing in a run that is otherwise complete, so that the refusal can be traced to
    // that one change.
    std::function<void(CvmainRun&)> damage;
    std::string message;  // {installer} is the installer directory, {distribution} the first disk
    // The rows pair this with result in two ways: 1 with nothing written when the control file or
    // the script is unusable, and 0 with an "r" of 1 when the checksum file or the language module
    // is.
    int exit;
    int result;  // -1: not written
};

// Found by googletest through the argument's type; without it a failing case would be shown as the
// raw bytes of the struct.
void PrintTo(const RefusedStart& c, std::ostream* os) { *os << c.name; }

class CvmainRefusedStart : public testing::TestWithParam<RefusedStart> {};

// A null value makes the profile function delete the key, while an empty string keeps the key
// without a value. The table uses both, for sz and for p.
void SetControlKey(CvmainRun& run, const char* key, const char* value) {
    WritePrivateProfileStringA("x", key, value, run.controlFile().c_str());
}

TEST_P(CvmainRefusedStart, ReportsWhyAndInstallsNothing) {
    const RefusedStart& c = GetParam();
    ScratchDirectory target;
    Product product{"Pellam E2E Refused", target.path() + "\\Pellam", {{"README.TXT", "text"}}};
    CvmainRun run(InstallScript(product, false, false), product);
    // Must come after the constructor, which has laid out the directories and files to be damaged,
    // and before run() starts the installer.
    c.damage(run);
    std::string message;
    const auto exit = run.run([&](DWORD pid) { message = TakeErrorBox(pid); });
    EXPECT_EQ(exit, c.exit);
    std::string expected = c.message;
    // The directories are known only once the run exists, so the table holds placeholders that are
    // filled in here; 11 and 14 are their lengths with the braces. Each loop ends when no
    // placeholder is left, so a directory name must not contain one.
    for (std::size_t at; (at = expected.find("{installer}")) != std::string::npos;)
        expected.replace(at, 11, run.installerDirectory());
    for (std::size_t at; (at = expected.find("{distribution}")) != std::string::npos;)
        expected.replace(at, 14, run.distributionDirectory());
    // Looks for the text anywhere in the message, because some rows give only a part of it: the
    // one about another script's checksums breaks off in the middle of a sentence.
    EXPECT_NE(message.find(expected), std::string::npos) << message;
    EXPECT_EQ(run.result(), c.result) << "r of cvmain.ini";
    EXPECT_EQ(GetFileAttributesA(product.target.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing installed";
    EXPECT_TRUE(LogKinds(run.installerDirectory() + "\\cvlog3.nnn").empty()) << "no working log";
    Cleanup(product);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, CvmainRefusedStart,
    testing::Values(
        RefusedStart{"WithoutSz", [](CvmainRun& run) { SetControlKey(run, "sz", nullptr); },
                     "p or sz undefined in cvmain.ini", 1, -1},
        RefusedStart{"WithSzZero", [](CvmainRun& run) { SetControlKey(run, "sz", "0"); },
                     "p or sz undefined in cvmain.ini", 1, -1},
        RefusedStart{"WithPEmpty", [](CvmainRun& run) { SetControlKey(run, "p", ""); },
                     "p or sz undefined in cvmain.ini", 1, -1},
        RefusedStart{"WithADamagedScript",
                     [](CvmainRun& run) {
                         const std::string script = run.installerDirectory() + "\\install.inf";
                         const std::string bytes = pellam::test::ReadWholeFile(script);
                         // Keeps the first half of the bytes, so the file exists and opens but its
                         // content ends too early.
                         pellam::test::WriteWholeFile(script, bytes.substr(0, bytes.size() / 2));
                     },
                     "Unable to load {installer}\\install.inf", 1, -1},
        // A name that would land outside the installation: refused before anything runs.
        RefusedStart{"WithAClimbingFileName",
                     [](CvmainRun& run) {
                         const std::string script = run.installerDirectory() + "\\install.inf";
                         // Loading needs a factory for each kind of event in the script. The
                         // document is then changed and saved through the normal writer, so the
                         // file stays well formed and the name is the only thing to object to.
                         EventFactoryRegistry factories;
                         factories.addStandardKinds();
                         ScriptDocument document;
                         ASSERT_TRUE(LoadScriptFile(script, factories, document).ok());
                         document.buildSet.projectFiles[0].fileName = "..\\..\\WINDOWS\\win.ini";
                         ASSERT_TRUE(SaveScriptFile(script, document).ok());
                     },
                     "Unable to load {installer}\\install.inf\nbuildSet.projectFiles[0].fileName: "
                     "\"..\\..\\WINDOWS\\win.ini\" is a path",
                     1, -1},
        RefusedStart{"WithoutAScript",
                     [](CvmainRun& run) { DeleteFileA((run.installerDirectory() + "\\install.inf").c_str()); },
                     "install.inf or setup.inf not found", 1, -1},
        // A checksum file that cannot be used is a damaged medium: nothing
        // is installed from it.
        RefusedStart{"WithAChecksumFileCutShort",
                     [](CvmainRun& run) {
                         pellam::test::WriteWholeFile(run.distributionDirectory() + "\\install.crc",
                                                      "CRC32 1\r\nfiles 9\r\n");
                     },
                     "The checksum file {distribution}\\install.crc is damaged: line 3: it names 9 files but has 0.",
                     0, 1},
        RefusedStart{"WithTheChecksumsOfAnotherScript",
                     [](CvmainRun& run) {
                         // This file is consistent in itself, zero promised and zero listed. It is
                         // refused only when compared with the script, which packages one file.
                         pellam::test::WriteWholeFile(run.distributionDirectory() + "\\install.crc",
                                                      "CRC32 1\r\nfiles 0\r\n");
                     },
                     "The checksum file {distribution}\\install.crc is damaged: it has 0 files, the install script ",
                     0, 1},
        RefusedStart{"WithoutItsLanguageModule",
                     [](CvmainRun& run) { DeleteFileA((run.installerDirectory() + "\\cvenu.dll").c_str()); },
                     "Unable to load language DLL", 0, 1}),
    [](const testing::TestParamInfo<RefusedStart>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellam::installer
