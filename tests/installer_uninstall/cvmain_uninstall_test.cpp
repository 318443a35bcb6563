// cvmain as the uninstaller, under Wine: an uninstaller directory with
// cvmain.exe, its language module and a log of real changes made by the
// installer's own operations, run as a user starts it; its dialogs and
// questions answered from here, the machine looked at afterwards.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/installer/groups/item_record.h"
#include "core/installer/oplog/oplog.h"
#include "core/installer/porttype/porttype.h"
#include "installer/groups/group_service_holder.h"
#include "installer/operations/file_events.h"
#include "installer/operations/install_operations.h"
#include "installer/regini/ini_operations.h"
#include "installer/regini/log_identity_registration.h"
#include "installer/regini/registry_operations.h"
#include "installer/txtfile/ini_file_access_win32.h"
#include "tests/installer_controller/cvmain_run.h"
#include "tests/installer_groups/groups_test_support.h"
#include "tests/installer_uninstall/root_road.h"
#include "tests/settings/dialog_driver.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

using namespace std::chrono_literals;

constexpr char kProduct[] = "Pellam Undo";
constexpr char kTestKey[] = "Software\\VANTOR\\UndoTest";
constexpr int kAutomatic = 2, kSimple = 0, kAdvanced = 1;

struct NoFailures : OperationFailures {
    void reportFailure(const std::string& message) override { ADD_FAILURE() << message; }
};

std::optional<std::string> RegistryString(HKEY root, const std::string& key, const char* name) {
    char value[512] = {};
    DWORD size = sizeof value - 1;
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
    const LONG status = RegQueryValueExA(opened, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return std::string(value);
}

// A directory the uninstaller runs from, with a log made while the test
// changes the machine through the installer's operations. An earlier
// "cvlog3.000" (never read) keeps the run in the directory: the log under
// test is "cvlog3.001".
class UninstallerDirectory {
public:
    explicit UninstallerDirectory(int mode, int stepMillis = 1, const std::string& product = kProduct,
                                  bool lastInstallation = false)
        : logName_(lastInstallation ? "cvlog3.000" : "cvlog3.001"), product_(product) {
        dir_ = scratch_.file("uninst");
        CreateDirectoryA(dir_.c_str(), nullptr);
        pellam::test::CopyWholeFile(BuildFile("installer\\cvmain\\cvmain.exe"), program());
        pellam::test::CopyWholeFile(BuildFile("languages\\cvenu.dll"), dir_ + "\\cvenu.dll");
        if (!lastInstallation) pellam::test::WriteWholeFile(dir_ + "\\cvlog3.000", "earlier installation");
        OpLogHeader header;
        header.uninstallMode = mode;
        header.languageIndex = 3;  // "enu"
        header.undoStepMillis = stepMillis;
        header.productName = product;
        writer_ = FileOpLogWriter::Create(dir_, header);
        EXPECT_TRUE(writer_ != nullptr);
    }

    OpLogWriter& log() { return *writer_; }
    std::string program() const { return dir_ + "\\cvmain.exe"; }
    std::string logPath() const { return dir_ + "\\" + logName_; }
    const std::string& directory() const { return dir_; }
    std::string world(const std::string& name) const { return scratch_.path() + "\\" + name; }

    // Places the log and starts the uninstaller; `drive` answers its windows.
    // As the installation leaves it: the log numbered, and what identifies
    // it and the language module kept in the product's Uninstall key.
    void placeLog() {
        if (!writer_) return;
        writer_->close();
        writer_.reset();
        MoveFileA((dir_ + "\\cvlog3.nnn").c_str(), logPath().c_str());
        KeepIdentities();
    }
    void KeepIdentities() {
        for (const std::string& name : {logName_, std::string("cvenu.dll")}) {
            const auto identity = FileIdentityOf(dir_ + "\\" + name);
            ASSERT_TRUE(identity && KeepFileIdentity(product_, name, *identity)) << name;
        }
    }
    ~UninstallerDirectory() {
        // The values this directory's identities left (the finish removes
        // them with the log or the whole key).
        ForgetFileIdentity(product_, logName_);
        ForgetFileIdentity(product_, "cvenu.dll");
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, UninstallKeyPath(product_).c_str());
    }
    std::optional<int> run(const std::function<void(DWORD pid)>& drive = {}) {
        placeLog();
        pellam::test::ChildOptions options;
        options.argv = {program()};
        auto child = pellam::test::ChildProcess::Start(options);
        if (!child) return std::nullopt;
        if (drive) drive(static_cast<DWORD>(child->pid()));
        return child->waitForExit(60s);
    }

private:
    std::string logName_;
    std::string product_;
    ScratchDirectory scratch_;
    std::string dir_;
    std::unique_ptr<FileOpLogWriter> writer_;
};

// Fails the test with the text of every box the uninstaller shows while it
// should run on its own, and answers it.
void ReportStrayBoxes(DWORD pid) {
    for (int i = 0; i < 20; ++i) {
        struct Search {
            DWORD pid;
            HWND found = nullptr;
        } search{pid};
        pellam::test::SleepMilliseconds(250);
        struct Visit {
            static BOOL CALLBACK Window(HWND window, LPARAM data) {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner != s->pid || !IsWindowVisible(window)) return TRUE;
                char className[16] = {};
                GetClassNameA(window, className, sizeof className);
                const std::string title = pellam::test::WindowText(window);
                // The uninstaller's own dialog, before and after its title is set.
                if (std::string(className) != "#32770" || title.empty() || title.rfind("Uninstall", 0) == 0)
                    return TRUE;
                s->found = window;
                return FALSE;
            }
        };
        EnumWindows(Visit::Window, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            DWORD code = 0;
            HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
            const bool running = process && GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
            if (process) CloseHandle(process);
            if (!running) return;
            continue;
        }
        ADD_FAILURE() << pellam::test::WindowText(search.found) << ": " << pellam::test::MessageBoxText(search.found);
        PostMessageA(search.found, WM_COMMAND, IDOK, 0);
        PostMessageA(search.found, WM_COMMAND, 103, 0);
    }
}

// Every kind of change the operations make, undone by an automatic
// uninstallation: the machine is as it was, and the finished log is gone.
TEST(Uninstall, AutomaticModeUndoesEveryKindOfChange) {
    SetIniFileAccess(&Win32IniFileAccess());
    UninstallerDirectory uninstaller(kAutomatic);
    OpLogWriter& log = uninstaller.log();
    NoFailures failures;
    // The installation's own operations make the changes, as an install would.
    InstallOperations files;
    files.setQuiet(true);
    files.attachWriter(log);
    RegistryOperations registry(log, failures);
    IniOperations ini(log, failures);

    // Files and directories.
    const std::string made = uninstaller.world("made");
    ASSERT_EQ(files.createDirectory(made + "\\deep"), InstallOperations::kDirectoryCreated);
    pellam::test::WriteWholeFile(uninstaller.world("source.txt"), "content");
    ASSERT_TRUE(files.copyFile(uninstaller.world("source.txt"), made + "\\copied.txt"));
    SetFileAttributesA((made + "\\copied.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string moved = uninstaller.world("moved.txt"), movedTo = uninstaller.world("moved-away.txt");
    pellam::test::WriteWholeFile(moved, "moving");
    ASSERT_TRUE(files.moveFile(moved, movedTo));
    const std::string grown = uninstaller.world("grown.txt");
    pellam::test::WriteWholeFile(grown, "12345");
    log.logFileSizeSaved(grown, 5);
    pellam::test::WriteWholeFile(grown, "12345 and more");
    const std::string flagged = uninstaller.world("flagged.txt");
    pellam::test::WriteWholeFile(flagged, "x");
    log.logAttributesChanged(flagged, FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA(flagged.c_str(), FILE_ATTRIBUTE_HIDDEN);
    const std::string removedDir = uninstaller.world("removed");
    log.logDirRemoved(removedDir);
    const std::string deleted = uninstaller.world("deleted.txt");
    log.logFileDeleted(deleted);
    log.logOpaqueData(7, 3, "abc");

    // INI entries and sections.
    const std::string iniFile = uninstaller.world("settings.ini");
    pellam::test::WriteWholeFile(iniFile, "[Old]\r\nkeep=1\r\nchange=before\r\ngone=deleted\r\n[Empty]\r\n");
    ASSERT_TRUE(ini.insertEntry(iniFile, "Old", "added", "new", 9));
    ASSERT_TRUE(ini.setEntry(iniFile, "Old", "change", "after", 0));
    ASSERT_TRUE(ini.deleteEntry(iniFile, "Old", "gone", 0));
    ASSERT_TRUE(ini.insertEntry(iniFile, "Fresh", "only", "1", 0));
    ASSERT_TRUE(ini.deleteSection(iniFile, "Empty"));
    const std::string iniBefore = "[Old]\r\nkeep=1\r\nchange=before\r\ngone=deleted\r\n";

    // Registry keys and values.
    SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
    const RegistryKey base{2, kTestKey}, made2{2, std::string(kTestKey) + "\\Made\\Deeper"},
        gone{2, std::string(kTestKey) + "\\Gone"};
    log.setPhase(NeverUndo);  // the state before the installation: dropped when the log is read
    ASSERT_TRUE(registry.createKey(base));
    ASSERT_TRUE(registry.setString(base, "Changed", "before"));
    ASSERT_TRUE(registry.setString(base, "Deleted", "was here"));
    ASSERT_TRUE(registry.createKey(gone));
    log.setPhase(UndoOnUninstall);
    ASSERT_TRUE(registry.createKey(made2));
    ASSERT_TRUE(registry.setString(base, "Created", "new"));
    ASSERT_TRUE(registry.setString(base, "Changed", "after"));
    ASSERT_TRUE(registry.deleteValue(base, "Deleted"));
    ASSERT_TRUE(registry.deleteKey(gone));

    ASSERT_EQ(uninstaller.run(ReportStrayBoxes), 0);

    EXPECT_FALSE(PathExists(made)) << "created directories with what was copied into them";
    EXPECT_EQ(pellam::test::ReadWholeFile(moved), "moving");
    EXPECT_FALSE(PathExists(movedTo));
    EXPECT_EQ(pellam::test::ReadWholeFile(grown), "12345");
    EXPECT_EQ(GetFileAttributesA(flagged.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(PathExists(removedDir));
    EXPECT_FALSE(PathExists(deleted)) << "a deletion cannot be undone";
    EXPECT_EQ(pellam::test::ReadWholeFile(iniFile).find("[Fresh]"), std::string::npos);
    EXPECT_NE(pellam::test::ReadWholeFile(iniFile).find("[Empty]"), std::string::npos);
    EXPECT_EQ(pellam::test::ReadWholeFile(iniFile).substr(0, iniBefore.size()), iniBefore);
    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kTestKey, "Changed"), "before");
    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kTestKey, "Deleted"), "was here");
    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kTestKey, "Created"), std::nullopt);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::string(kTestKey) + "\\Made"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::string(kTestKey) + "\\Gone"));
    EXPECT_FALSE(PathExists(uninstaller.logPath())) << "a complete uninstallation deletes its log";
    EXPECT_TRUE(PathExists(uninstaller.program()));
    SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
}

// A box of the system's (before the language module is loaded) or the
// installer's error box: its text, after pressing its first button.
std::string AnswerBox(DWORD pid, const char* title) {
    HWND box = pellam::test::WaitForDialog(pid, title, 15s);
    if (box == nullptr) return "(no box)";
    const std::string text = pellam::test::MessageBoxText(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    // Gone before the next box is looked for, which would find this one again.
    pellam::test::WaitUntil([&] { return !IsWindow(box); }, 15s);
    return text;
}

TEST(Uninstall, ALogWithBadDataUndoesNothing) {
    UninstallerDirectory uninstaller(kAutomatic);
    const std::string made = uninstaller.world("kept");
    CreateDirectoryA(made.c_str(), nullptr);
    uninstaller.log().logDirCreated(made);
    uninstaller.placeLog();
    // Damage after a good record: a kind code no log knows.
    std::string bytes = pellam::test::ReadWholeFile(uninstaller.logPath());
    bytes += std::string("\x63\0\0\0\0\0\0\0", 8);
    pellam::test::WriteWholeFile(uninstaller.logPath(), bytes);
    std::string message;
    EXPECT_EQ(uninstaller.run([&](DWORD pid) { message = AnswerBox(pid, "Error"); }), 1);
    EXPECT_NE(message.find("Log file contains bad data"), std::string::npos) << message;
    EXPECT_TRUE(PathExists(made)) << "nothing undone";
    EXPECT_EQ(pellam::test::ReadWholeFile(uninstaller.logPath()), bytes) << "the log as it was";
}


// A log that cannot be deleted at the end (another program holds it) would
// be found and undone again by the next uninstallation: the uninstaller
// says so.
TEST(Uninstall, ALogThatCannotBeDeletedIsReported) {
    UninstallerDirectory uninstaller(kAutomatic);
    const std::string made = uninstaller.world("made.txt");
    pellam::test::WriteWholeFile(made, "x");
    uninstaller.log().logFileCreated(made);
    uninstaller.placeLog();
    HeldFile held(uninstaller.logPath());
    ASSERT_TRUE(held.held());
    std::string message;
    EXPECT_EQ(uninstaller.run([&](DWORD pid) { message = AnswerBox(pid, "Error"); }), 0);
    EXPECT_EQ(message, "Unable to delete file " + uninstaller.logPath());
    EXPECT_FALSE(PathExists(made)) << "undone";
    EXPECT_TRUE(PathExists(uninstaller.logPath()));
}

// Someone who may write into the installation directory plants a log of
// their own (naming a file that is not the installation's), as the next
// number or in place of the installation's: the uninstaller refuses it, and
// the file stays.
TEST(UninstallPlanted, ALogSomeoneElsePutThereIsRefusedAndWhatItNamesStays) {
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "in place of the installation's log" : "as the next number");
        UninstallerDirectory uninstaller(kAutomatic);
        const std::string own = uninstaller.world("own.txt");
        pellam::test::WriteWholeFile(own, "the installation's");
        uninstaller.log().logFileCreated(own);
        uninstaller.placeLog();
        const std::string victim = uninstaller.world("victim.txt");
        pellam::test::WriteWholeFile(victim, "someone's");
        OpLogHeader header;
        header.uninstallMode = kAutomatic;
        header.languageIndex = 3;
        header.productName = kProduct;
        MemoryOutputStream planted;
        header.writeRecord(planted);
        StreamOpLogWriter(planted).logFileCreated(victim);
        const std::string plantedPath = replacing ? uninstaller.logPath() : uninstaller.directory() + "\\cvlog3.002";
        pellam::test::WriteWholeFile(plantedPath, std::string(planted.bytes().begin(), planted.bytes().end()));
        std::string message;
        EXPECT_EQ(uninstaller.run([&](DWORD pid) { message = AnswerBox(pid, "Error"); }), 1);
        EXPECT_NE(message.find(plantedPath + " is not the log this installation wrote"), std::string::npos) << message;
        EXPECT_TRUE(PathExists(victim)) << "nothing the planted log names is touched";
        EXPECT_TRUE(PathExists(own)) << "nothing undone";
        EXPECT_TRUE(PathExists(plantedPath));
    }
}

// DLLs planted beside the uninstaller under the names it loads or imports:
// none of them is loaded (each would leave its mark in the registry).
class UninstallPlantedModule : public testing::TestWithParam<const char*> {
protected:
    void TearDown() override { SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\VANTOR\\PlantedMark"); }
};

TEST_P(UninstallPlantedModule, IsNotLoaded) {
    const std::string name = GetParam();
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\VANTOR\\PlantedMark");
    UninstallerDirectory uninstaller(kAutomatic);
    const std::string made = uninstaller.world("made.txt");
    pellam::test::WriteWholeFile(made, "x");
    uninstaller.log().logFileCreated(made);
    uninstaller.placeLog();
    const std::string plantedPath = uninstaller.directory() + "\\" + name;
    ASSERT_TRUE(CopyFileA(BuildFile("tests\\installer_uninstall\\planted\\marking_module.dll").c_str(),
                          plantedPath.c_str(), FALSE));
    const bool languageModule = name == "cvenu.dll";
    std::string refusal, unloaded;
    const auto exit = uninstaller.run([&](DWORD pid) {
        if (!languageModule) return ReportStrayBoxes(pid);
        refusal = AnswerBox(pid, "Error");
        unloaded = AnswerBox(pid, "Error");
    });
    EXPECT_EQ(exit, 0) << "the uninstaller started and ran";
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\VANTOR\\PlantedMark"))
        << RegistryString(HKEY_CURRENT_USER, "Software\\VANTOR\\PlantedMark", "loaded").value_or("");
    if (languageModule) {
        EXPECT_NE(refusal.find(plantedPath + " is not the language module this installation put there"),
                  std::string::npos)
            << refusal;
        EXPECT_EQ(unloaded, "Unable to load language DLL");
        EXPECT_TRUE(PathExists(made)) << "no dialog, nothing undone";
    } else {
        EXPECT_FALSE(PathExists(made)) << "uninstalled as if nothing were there";
    }
}

INSTANTIATE_TEST_SUITE_P(Names, UninstallPlantedModule, testing::Values("ctl3d32.dll", "version.dll", "cvenu.dll"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

std::string UndoTitle(const std::string& product = kProduct) { return "Uninstall " + product; }

// Presses `button` of the box or dialog titled `title`; its text.
std::string Answer(DWORD pid, const char* title, int button) {
    HWND box = pellam::test::WaitForDialog(pid, title, 15s);
    if (box == nullptr) return std::string("(no ") + title + ")";
    const std::string text = pellam::test::MessageBoxText(box);
    pellam::test::PressButton(box, button);
    pellam::test::WindowGone(box, 5s);
    return text;
}

// Waits until the start button reads `text` (a pass has begun or ended).
bool StartButtonReads(HWND dialog, const std::string& text, std::chrono::milliseconds timeout = 30s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (pellam::test::ControlText(dialog, 1) != text) {
        if (std::chrono::steady_clock::now() > end) return false;
        pellam::test::SleepMilliseconds(20);
    }
    return true;
}

constexpr int kFirstButton = 103, kSecondButton = 104;  // the installer's message boxes
constexpr int kAskQuitComplete = 101, kAskQuitIncomplete = 1;

std::vector<std::string> MakeFiles(UninstallerDirectory& uninstaller, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(uninstaller.world("file" + std::to_string(i) + ".txt"));
        pellam::test::WriteWholeFile(paths.back(), "x");
        uninstaller.log().logFileCreated(paths.back());
    }
    return paths;
}

int CountExisting(const std::vector<std::string>& paths) {
    int count = 0;
    for (const auto& path : paths) count += PathExists(path) ? 1 : 0;
    return count;
}

TEST(UninstallDialogs, TheSimpleDialogAsksAboutANonEmptyDirectoryAndQuitsAsCompleteWhenTold) {
    UninstallerDirectory uninstaller(kSimple);
    const std::string dir = uninstaller.world("holds");
    CreateDirectoryA(dir.c_str(), nullptr);
    uninstaller.log().logDirCreated(dir);
    pellam::test::WriteWholeFile(dir + "\\users-own.txt", "mine");
    const auto files = MakeFiles(uninstaller, 1);
    std::string confirmation, question, startText;
    const auto exit = uninstaller.run([&](DWORD pid) {
        HWND dialog = pellam::test::WaitForDialog(pid, UndoTitle(), 15s);
        ASSERT_NE(dialog, nullptr);
        pellam::test::PressButton(dialog, 1);
        confirmation = Answer(pid, "Confirm Uninstall", kFirstButton);
        question = Answer(pid, "Directory Not Empty", kSecondButton);  // No
        EXPECT_TRUE(StartButtonReads(dialog, "&Start"));
        pellam::test::PressButton(dialog, 2);
        Answer(pid, "Quit Uninstall", kAskQuitComplete);
    });
    EXPECT_EQ(exit, 0);
    EXPECT_NE(confirmation.find("Do you want to uninstall Pellam Undo?"), std::string::npos) << confirmation;
    EXPECT_NE(question.find(dir), std::string::npos) << question;
    EXPECT_EQ(CountExisting(files), 0);
    EXPECT_TRUE(PathExists(dir + "\\users-own.txt")) << "No keeps the directory";
    EXPECT_FALSE(PathExists(uninstaller.logPath())) << "quit as complete deletes the log although changes remain";
}

// A link (made from Linux by directory_links.sh; a junction on Windows) in
// a directory the installation created, pointing at other files: "Yes" to
// deleting the non-empty directory removes the link, never what it points
// at. Wine cannot remove a Unix link (RemoveDirectory gives 145): there it
// stays, the box says so with the system's error, and the record fails.
TEST(UninstallDialogs, YesToANonEmptyDirectoryRemovesALinkInItButNotWhatItPointsAt) {
    const std::string base = "C:\\pellam-links\\dialog";
    const std::string dir = base + "\\installed";
    ASSERT_TRUE(PathExists(dir + "\\shared\\keep.txt")) << "directory_links.sh made the link";
    UninstallerDirectory uninstaller(kSimple);
    uninstaller.log().logDirCreated(dir);
    pellam::test::WriteWholeFile(dir + "\\product.txt", "the product's");
    uninstaller.log().logFileCreated(dir + "\\product.txt");
    std::string question, report;
    const auto exit = uninstaller.run([&](DWORD pid) {
        HWND dialog = pellam::test::WaitForDialog(pid, UndoTitle(), 15s);
        ASSERT_NE(dialog, nullptr);
        pellam::test::PressButton(dialog, 1);
        Answer(pid, "Confirm Uninstall", kFirstButton);
        question = Answer(pid, "Directory Not Empty", kFirstButton);  // Yes
        if (HWND box = pellam::test::WaitForDialog(pid, "Error", 5s)) {
            report = pellam::test::MessageBoxText(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            pellam::test::WindowGone(box, 5s);
        }
        EXPECT_TRUE(StartButtonReads(dialog, "&Start"));
        pellam::test::PressButton(dialog, 2);
        if (!report.empty()) Answer(pid, "Quit Uninstall", kAskQuitIncomplete);
    });
    EXPECT_EQ(exit, 0);
    EXPECT_NE(question.find(dir), std::string::npos) << question;
    EXPECT_FALSE(PathExists(dir + "\\product.txt"));
    EXPECT_EQ(pellam::test::ReadWholeFile(base + "\\others\\keep.txt"), "the user's own");
    EXPECT_EQ(pellam::test::ReadWholeFile(base + "\\others\\sub\\deep.txt"), "deep inside");
    if (PathExists(dir + "\\shared")) {
        EXPECT_NE(report.find("Unable to remove directory " + dir + "\\shared: error 145, "), std::string::npos)
            << report;
        EXPECT_TRUE(PathExists(uninstaller.logPath())) << "incomplete: the log stays for a later run";
    } else {
        EXPECT_EQ(report, "");
        EXPECT_FALSE(PathExists(dir));
    }
}

TEST(UninstallDialogs, AStoppedPassGoesOnWithoutAskingAgainAndAnIncompleteQuitKeepsTheLog) {
    UninstallerDirectory uninstaller(kSimple, 50);
    const auto files = MakeFiles(uninstaller, 20);
    int leftWhenStopped = -1, leftAfterQuit = -1;
    const auto exit = uninstaller.run([&](DWORD pid) {
        HWND dialog = pellam::test::WaitForDialog(pid, UndoTitle(), 15s);
        ASSERT_NE(dialog, nullptr);
        pellam::test::PressButton(dialog, 1);
        Answer(pid, "Confirm Uninstall", kFirstButton);
        ASSERT_TRUE(StartButtonReads(dialog, "&Stop"));
        pellam::test::PressButton(dialog, 1);
        ASSERT_TRUE(StartButtonReads(dialog, "&Continue"));
        leftWhenStopped = CountExisting(files);
        pellam::test::PressButton(dialog, 1);  // no confirmation this time
        ASSERT_TRUE(StartButtonReads(dialog, "&Stop", 5s));
        pellam::test::PressButton(dialog, 1);
        ASSERT_TRUE(StartButtonReads(dialog, "&Continue"));
        leftAfterQuit = CountExisting(files);
        pellam::test::PressButton(dialog, 2);
        Answer(pid, "Quit Uninstall", kAskQuitIncomplete);
    });
    EXPECT_EQ(exit, 0);
    EXPECT_GT(leftWhenStopped, 0);
    EXPECT_LT(leftWhenStopped, 20);
    EXPECT_LT(leftAfterQuit, leftWhenStopped) << "the second pass went on";
    EXPECT_EQ(CountExisting(files), leftAfterQuit);
    EXPECT_TRUE(PathExists(uninstaller.logPath())) << "an incomplete uninstallation keeps its log";
}

TEST(UninstallDialogs, RecordsKeptInTheAdvancedDialogStayAndTheRestIsComplete) {
    UninstallerDirectory uninstaller(kAdvanced);
    const auto files = MakeFiles(uninstaller, 2);
    std::string detail, finished;
    bool undoneEnabled = true;
    const auto exit = uninstaller.run([&](DWORD pid) {
        HWND dialog = pellam::test::WaitForDialog(pid, UndoTitle(), 15s);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(pellam::test::IsChecked(dialog, 102)) << "row 0 selected, Pending";
        undoneEnabled = IsWindowEnabled(GetDlgItem(dialog, 105)) != 0;
        detail = pellam::test::ControlText(dialog, 107);
        pellam::test::PressButton(dialog, 103);  // row 0: Kept
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!pellam::test::IsChecked(dialog, 103) && std::chrono::steady_clock::now() < end)
            pellam::test::SleepMilliseconds(20);
        EXPECT_TRUE(pellam::test::IsChecked(dialog, 103));
        pellam::test::PressButton(dialog, 1);
        Answer(pid, "Confirm Uninstall", kFirstButton);
        // Nothing Pending or failed: the dialog ends, with its finish message.
        finished = Answer(pid, "Uninstall Completed", kFirstButton);
    });
    // The directory's earlier "cvlog3.000" stays: said, with how to remove it.
    EXPECT_EQ(finished, "The latest installation of Pellam Undo has been uninstalled.\nAn earlier one remains in " +
                            uninstaller.directory() + ".\nTo remove it, start " + uninstaller.directory() +
                            "\\cvmain.exe.");
    EXPECT_EQ(exit, 0);
    EXPECT_FALSE(undoneEnabled) << "only Pending and Kept can be chosen";
    EXPECT_NE(detail.find(files[0]), std::string::npos) << detail;
    EXPECT_NE(detail.find(": "), std::string::npos) << detail;
    EXPECT_TRUE(PathExists(files[0])) << "kept";
    EXPECT_FALSE(PathExists(files[1]));
    EXPECT_FALSE(PathExists(uninstaller.logPath()));
}

TEST(UninstallPacing, ThirtyPendingRecordsTakeAtLeastThreeSeconds) {
    UninstallerDirectory uninstaller(kAutomatic, 100);
    const auto files = MakeFiles(uninstaller, 30);
    uninstaller.placeLog();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(uninstaller.run(), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_EQ(CountExisting(files), 0);
}

TEST(UninstallBackMode, WithoutTheWinIniEntryNothingHappens) {
    WriteProfileStringA("CVMAIN", nullptr, nullptr);
    const std::string program = "C:\\pellam-back-test.exe";
    ASSERT_TRUE(pellam::test::CopyWholeFile(BuildFile("installer\\cvmain\\cvmain.exe"), program));
    pellam::test::ChildOptions options;
    options.argv = {program};
    auto child = pellam::test::ChildProcess::Start(options);
    ASSERT_TRUE(child != nullptr);
    const std::string message = AnswerBox(static_cast<DWORD>(child->pid()), "Error");
    EXPECT_EQ(child->waitForExit(20s), 1);
    EXPECT_NE(message.find("Back dir is undefined"), std::string::npos) << message;
    DeleteFileA(program.c_str());
}

constexpr char kSharedDlls[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

void SetSharedCount(const std::string& path, DWORD type, DWORD count) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kSharedDlls, &key), ERROR_SUCCESS);
    RegSetValueExA(key, path.c_str(), 0, type, reinterpret_cast<const BYTE*>(&count), sizeof count);
    RegCloseKey(key);
}

// The count as stored: type and value; REG_NONE when there is none.
std::pair<DWORD, DWORD> SharedCountOf(const std::string& path) {
    HKEY key;
    DWORD type = REG_NONE, count = 0, size = sizeof count;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDlls, 0, KEY_READ, &key) != ERROR_SUCCESS) return {REG_NONE, 0};
    if (RegQueryValueExA(key, path.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS)
        type = REG_NONE;
    RegCloseKey(key);
    return {type, count};
}

TEST(Uninstall, SharedFilesGoOnlyWithTheirLastUserAndWhenTheUserSaysSo) {
    UninstallerDirectory uninstaller(kAutomatic);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    struct Case {
        const char* name;
        std::string path;
        DWORD type, count;
        bool exists;               // afterwards
        std::pair<DWORD, DWORD> stored;
    };
    std::vector<Case> cases = {
        {"elsewhere, 2 users", uninstaller.world("two.dll"), REG_DWORD, 2, true, {REG_DWORD, 2}},
        {"in the system directory, 3 users", std::string(system) + "\\pellam-undo-three.dll", REG_BINARY, 3, true,
         {REG_BINARY, 2}},
        {"last user, kept", uninstaller.world("kept.dll"), REG_DWORD, 1, true, {REG_DWORD, 1}},
        {"last user, removed", uninstaller.world("removed.dll"), REG_DWORD, 1, false, {REG_NONE, 0}},
    };
    for (const Case& c : cases) {
        pellam::test::WriteWholeFile(c.path, "dll");
        SetSharedCount(c.path, c.type, c.count);
        uninstaller.log().logFileCreated(c.path);
    }
    std::string removedQuestion, keptQuestion;
    EXPECT_EQ(uninstaller.run([&](DWORD pid) {
        removedQuestion = Answer(pid, "Question", kSecondButton);  // newest first: "&Yes", remove it
        keptQuestion = Answer(pid, "Question", kFirstButton);      // "&No", keep it
    }),
              0);
    EXPECT_NE(removedQuestion.find("removed.dll"), std::string::npos) << removedQuestion;
    EXPECT_NE(keptQuestion.find("kept.dll"), std::string::npos) << keptQuestion;
    for (const Case& c : cases) {
        EXPECT_EQ(PathExists(c.path), c.exists) << c.name;
        EXPECT_EQ(SharedCountOf(c.path), c.stored) << c.name;
        DeleteFileA(c.path.c_str());
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDlls, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, c.path.c_str());
            RegCloseKey(key);
        }
    }
}

// The last installation of a directory: the uninstaller leaves it for the
// root of the drive through cvmove.exe, which the Windows directory holds
// while these tests run.
class LastInstallation : public ::testing::Test {
protected:
    static constexpr char kSpaced[] = "My Product 2";
    const std::string uninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

    void SetUp() override { PlaceRootRoad(); }
    void TearDown() override {
        RemoveRootRoad();
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (uninstallKey + kSpaced).c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (uninstallKey + "MyProduct2").c_str());
    }

    // The first stage, without the test's pipes: the helper and the second
    // stage it starts inherit nothing that the test would wait for.
    static std::optional<int> RunFirstStage(UninstallerDirectory& uninstaller) {
        uninstaller.placeLog();
        return RunFirstStage(uninstaller.program());
    }
    static std::optional<int> RunFirstStage(const std::string& program) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::string command = "\"" + program + "\"";
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return std::nullopt;
        CloseHandle(process.hThread);
        ReportStrayBoxes(process.dwProcessId);
        const auto started = std::chrono::steady_clock::now();
        std::optional<int> code;
        if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
            DWORD exit = 0;
            GetExitCodeProcess(process.hProcess, &exit);
            code = static_cast<int>(exit);
        }
        CloseHandle(process.hProcess);
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_LT(waited, 10s) << "the first stage does not wait for the helper";
        return code;
    }

    // What cvmove said when it refused an order (it has no stream to say it on).
    static std::string HelperComplaint() {
        HWND box = FindWindowA("#32770", "cvmove");
        if (box == nullptr) return std::string();
        const std::string text = "; cvmove: " + pellam::test::MessageBoxText(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return text;
    }
};

TEST_F(LastInstallation, CompleteInTheRootDeletesTheRegistrationAsWrittenAndTheProgram) {
    UninstallerDirectory uninstaller(kAutomatic, 1, kSpaced, true);
    const auto files = MakeFiles(uninstaller, 2);
    HKEY key;
    for (const std::string& name : {std::string(kSpaced), std::string("MyProduct2")}) {
        ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, (uninstallKey + name).c_str(), &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    EXPECT_EQ(RunFirstStage(uninstaller), 1) << "the first stage hands over and ends";
    EXPECT_TRUE(WaitUntil(
        [&] {
            return !PathExists(uninstaller.program()) && !PathExists("C:\\cvmain.exe") && CountExisting(files) == 0;
        },
        30s))
        << "moved to the root, run there, deleted" << HelperComplaint();
    EXPECT_FALSE(PathExists("C:\\cvlog3.000"));
    EXPECT_FALSE(PathExists("C:\\cvenu.dll"));
    EXPECT_FALSE(PathExists(uninstaller.logPath()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, uninstallKey + kSpaced)) << "the key the installer wrote";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, uninstallKey + "MyProduct2")) << "the spaces-removed form";
    char back[MAX_PATH] = {};
    GetProfileStringA("CVMAIN", "b", "", back, sizeof back);
    EXPECT_STREQ(back, "");
}

TEST_F(LastInstallation, IncompleteInTheRootPutsEverythingBack) {
    UninstallerDirectory uninstaller(kAutomatic, 1, kSpaced, true);
    uninstaller.log().logFileMoved(uninstaller.world("from.txt"), uninstaller.world("never-there.txt"));
    uninstaller.placeLog();
    const std::string log = pellam::test::ReadWholeFile(uninstaller.logPath());
    EXPECT_EQ(RunFirstStage(uninstaller), 1);
    // The second stage, started by cvmove, reports the failing record.
    HWND box = nullptr;
    WaitUntil([&] { return (box = FindWindowA("#32770", "Error")) != nullptr && IsWindowVisible(box); }, 30s);
    std::string message = box ? pellam::test::MessageBoxText(box) : "(no box)";
    if (box) pellam::test::PressButton(box, kFirstButton);
    EXPECT_NE(message.find("never-there.txt not found"), std::string::npos) << message;
    EXPECT_TRUE(WaitUntil([&] { return PathExists(uninstaller.program()) && !PathExists("C:\\cvmain.exe"); }, 30s))
        << "moved back into its directory" << HelperComplaint();
    EXPECT_EQ(pellam::test::ReadWholeFile(uninstaller.logPath()), log) << "the log back, as it was";
    EXPECT_TRUE(PathExists(uninstaller.directory() + "\\cvenu.dll"));
    EXPECT_FALSE(PathExists("C:\\cvlog3.000"));
}

// Files of someone's in the root named like the uninstaller's companions:
// moved aside while the uninstaller is there, and back under their names
// when it has gone.
TEST_F(LastInstallation, SomeonesFilesNamedLikeTheCompanionsInTheRootSurvive) {
    UninstallerDirectory uninstaller(kAutomatic, 1, kSpaced, true);
    const auto files = MakeFiles(uninstaller, 1);
    for (const char* name : {"C:\\cvlog3.000", "C:\\cvenu.dll"})
        ASSERT_TRUE(pellam::test::WriteWholeFile(name, std::string("someone's ") + name));
    EXPECT_EQ(RunFirstStage(uninstaller), 1);
    EXPECT_TRUE(WaitUntil([&] { return !PathExists(uninstaller.program()) && !PathExists("C:\\cvmain.exe"); }, 30s))
        << HelperComplaint();
    EXPECT_EQ(CountExisting(files), 0) << "uninstalled";
    for (const char* name : {"C:\\cvlog3.000", "C:\\cvenu.dll"})
        EXPECT_EQ(pellam::test::ReadWholeFile(name), std::string("someone's ") + name);
    EXPECT_FALSE(PathExists("C:\\cvlog3.000.k000"));
    EXPECT_FALSE(PathExists("C:\\cvenu.dll.k000"));
    char section[256] = {};
    EXPECT_EQ(GetProfileSectionA("CVMAIN", section, sizeof section), 0u) << section;
    for (const char* name : {"C:\\cvlog3.000", "C:\\cvenu.dll"}) DeleteFileA(name);
}

// The copy in the root finds its log damaged: it refuses it, and the
// "CVMAIN" entry and the companions stay where they are, so that the run
// can be repeated (and refused again) rather than stranded.
TEST_F(LastInstallation, ADamagedLogInTheRootLeavesEverythingForAnotherRun) {
    UninstallerDirectory uninstaller(kAutomatic, 1, kSpaced, true);
    MakeFiles(uninstaller, 1);
    uninstaller.placeLog();
    // As the first stage and cvmove leave it, the log then damaged.
    ASSERT_TRUE(MoveFileA(uninstaller.program().c_str(), "C:\\cvmain.exe"));
    ASSERT_TRUE(MoveFileA((uninstaller.directory() + "\\cvenu.dll").c_str(), "C:\\cvenu.dll"));
    const std::string log = pellam::test::ReadWholeFile(uninstaller.logPath());
    ASSERT_TRUE(pellam::test::WriteWholeFile("C:\\cvlog3.000", log.substr(0, log.size() - 2)));
    DeleteFileA(uninstaller.logPath().c_str());
    WriteProfileStringA("CVMAIN", "b", uninstaller.directory().c_str());
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        pellam::test::ChildOptions options;
        options.argv = {"C:\\cvmain.exe"};
        auto child = pellam::test::ChildProcess::Start(options);
        ASSERT_TRUE(child);
        const std::string message = AnswerBox(static_cast<DWORD>(child->pid()), "Error");
        EXPECT_EQ(child->waitForExit(30s), 1);
        EXPECT_NE(message.find("Log file contains bad data: record 1 at offset"), std::string::npos) << message;
        char back[MAX_PATH] = {};
        GetProfileStringA("CVMAIN", "b", "", back, sizeof back);
        EXPECT_EQ(std::string(back), uninstaller.directory());
        for (const char* name : {"C:\\cvmain.exe", "C:\\cvlog3.000", "C:\\cvenu.dll"})
            EXPECT_TRUE(PathExists(name)) << name;
    }
}

// A question the second stage asks although nobody is there to answer it
// (it has no pid the test knows): its text, after answering Yes.
std::string StrayQuestion() {
    HWND box = FindWindowA("#32770", "Directory Not Empty");
    if (box == nullptr) return std::string();
    const std::string text = "; asked: " + pellam::test::MessageBoxText(box);
    pellam::test::PressButton(box, kFirstButton);
    return text;
}

// An installation made by cvmain, then undone by its uninstaller in
// automatic mode: through the root, since it is the directory's only one.
// The installer's directory holds what the bootstrap copies from a
// compressed distribution's first disk: none of it may stay behind in the
// uninstaller's directory, or that directory could not go without asking.
TEST_F(LastInstallation, AnInstallationByCvmainIsUndoneCompletely) {
    ScratchDirectory place;
    Product product{"Pellam Round Trip", place.path() + "\\Pellam",
                    {{"README.TXT", "Pellam, the IDE\r\n"}, {"PELLAM.JAR", std::string(20000, 'j')}}};
    const std::string registration = uninstallKey + product.name;
    {
        CvmainRun install(InstallScript(product, false, false, kAutomatic), product);
        for (const char* companion : {"companions\\cvunpack\\cvunpack.dll", "companions\\cvmove\\cvmove.exe"}) {
            const std::string name = PathFindFileNameA(companion);
            ASSERT_TRUE(pellam::test::CopyWholeFile(BuildFile(companion), install.installerDirectory() + "\\" + name));
        }
        ASSERT_EQ(install.run(), 0);
        ASSERT_EQ(install.result(), 0);
    }
    ASSERT_TRUE(PathExists(product.target + "\\uninst\\cvlog3.000"));
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, registration));
    EXPECT_EQ(RunFirstStage(product.target + "\\uninst\\cvmain.exe"), 1);
    EXPECT_TRUE(WaitUntil([&] { return !PathExists(product.target) && !PathExists("C:\\cvmain.exe"); }, 30s))
        << "the files, the uninstaller and the directories they were in" << HelperComplaint() << StrayQuestion();
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\VANTOR\\" + product.name));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, registration));
    EXPECT_FALSE(PathExists("C:\\cvlog3.000"));
    EXPECT_FALSE(PathExists("C:\\cvenu.dll"));
}

// ---- program groups, fonts and servers, changed for real and undone ----

// The items of a group as Program Manager lists them: name and command line.
std::vector<std::pair<std::string, std::string>> ItemsOf(const std::string& group) {
    std::vector<std::pair<std::string, std::string>> lines;
    GroupServiceUse use;
    std::vector<ItemRecord> items;
    if (!use.service() || !use.service()->ListItems(group, items)) return lines;
    for (const ItemRecord& item : items) lines.emplace_back(ItemText(item.name), ItemText(item.commandLine));
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool GroupThere(const std::string& group) {
    GroupServiceUse use;
    return use.service() && use.service()->GroupExists(group);
}

// The Program Manager stand-in under the system's own service name, as
// the uninstaller looks for it. Wine's shell answers as "PROGMAN" too; the
// stand-in's window goes last among the windows, so that its answer to
// the broadcast comes last and is the one kept. Its window is not the one
// the service minimises and restores (that would raise it again).
class UndoThroughProgramManager : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.started());
        ASSERT_TRUE(SetWindowPos(peer.window(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
        GroupServiceSettings settings = peer.settings();
        settings.progmanWindowClass = GroupServiceSettings().progmanWindowClass;
        SetGroupServiceSettings(settings);
    }
    void TearDown() override { SetGroupServiceSettings(GroupServiceSettings()); }

    test::ProgmanPeer peer{{"--hidden"}, "PROGMAN"};
};

TEST_F(UndoThroughProgramManager, GroupsAndItemsAreAsBeforeTheInstallation) {
    // Names no one else's group has: the Programs folder beside the Program
    // Manager is the user's own.
    const std::string old = "Pellam Undo Old", gone = "Pellam Undo Gone", made = "Pellam Undo New";
    UninstallerDirectory uninstaller(kAutomatic);
    InstallOperations operations;
    GroupOperations& groups = operations.groups();
    // What the machine held before.
    ASSERT_TRUE(groups.createGroupItem({old, "Keep", "C:\\KEEP.EXE", "", 0, "", false}));
    ASSERT_TRUE(groups.createGroupItem({old, "Replace", "C:\\OLD.EXE", "", 4, "", false}));
    ASSERT_TRUE(groups.createGroupItem({gone, "Inside", "C:\\INSIDE.EXE", "", 0, "", true}));
    const auto oldItems = ItemsOf(old);
    const auto goneItems = ItemsOf(gone);
    ASSERT_EQ(oldItems.size(), 2u) << peer.journal();
    // The installation: a group created with its item, an item replaced,
    // one deleted, a group deleted with what it held.
    operations.attachWriter(uninstaller.log());
    ASSERT_TRUE(groups.createGroupItem({made, "Pellam", "C:\\PELLAM\\PELLAM.EXE", "", 0, "C:\\PELLAM", false}));
    ASSERT_TRUE(groups.createGroupItem({old, "Replace", "C:\\NEW.EXE", "", 0, "", false}));
    ASSERT_TRUE(groups.deleteGroupItem(old, "Keep"));
    ASSERT_TRUE(groups.deleteGroup(gone));
    operations.restoreWriter();
    ASSERT_FALSE(operations.errorOccurred());
    ASSERT_FALSE(GroupThere(gone));

    ASSERT_EQ(uninstaller.run(ReportStrayBoxes), 0);

    EXPECT_FALSE(GroupThere(made)) << peer.journal();
    EXPECT_EQ(ItemsOf(old), oldItems) << peer.journal();
    EXPECT_EQ(ItemsOf(gone), goneItems) << peer.journal();
    GroupServiceUse use;
    ItemRecord replace, inside;
    ASSERT_TRUE(use.service() && use.service()->ReadItem(old, "Replace", replace));
    EXPECT_EQ(replace.iconIndex, 4) << "every field of the item as it was";
    ASSERT_TRUE(use.service()->ReadItem(gone, "Inside", inside));
    EXPECT_EQ(inside.minimized, 1);
    EXPECT_FALSE(PathExists(uninstaller.logPath()));
}

// A font copied by a CopyFiles event that installs it, with its Fonts
// value set by the script: the undo removes the value, the font resource
// and the file, whether the file went into the Windows Fonts folder (which
// Wine loads by itself in every process it starts) or elsewhere, and also
// when a restart since the installation has ended the added resource.
struct FontCase {
    const char* name;
    bool inFontsFolder;
    bool restartedSince;
};
void PrintTo(const FontCase& c, std::ostream* out) { *out << c.name; }
class UndoFont : public ::testing::TestWithParam<FontCase> {};

constexpr char kFontFace[] = "PLMUNDO";
constexpr char kFontsKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr char kFontValue[] = "PLMUNDO (TrueType)";

bool FaceKnown(const char* face) {
    struct Found {
        static int CALLBACK Font(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM data) {
            *reinterpret_cast<bool*>(data) = true;
            return 0;
        }
    };
    LOGFONTA font{};
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &font, Found::Font, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

TEST_P(UndoFont, TheFileItsResourceAndItsRegistrationGo) {
    const bool inFontsFolder = GetParam().inFontsFolder;
    UninstallerDirectory uninstaller(kAutomatic);
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string destination = inFontsFolder ? std::string(windows) + "\\Fonts" : uninstaller.world("product");
    const std::string font = destination + "\\plmundo.ttf";
    const RegistryKey fonts{0, kFontsKey};
    InstallOperations operations;
    const auto removeAll = [&] {
        while (RemoveFontResourceA(font.c_str())) {
        }
        DeleteFileA(font.c_str());
        operations.registry().deleteValue(fonts, kFontValue);
    };
    removeAll();  // what a run that failed half way left
    operations.attachWriter(uninstaller.log());
    events::CopyFilesEvent event;
    event.sourceMode = 2;
    event.storedAsIs = 1;
    event.timeStampMode = 1;
    event.installFont = 1;
    const CopyFilesRequest request{event, "", BuildFile("testfonts"), destination, "plmundo.ttf", "plmundo.ttf"};
    CopyFilesContext context;
    ASSERT_TRUE(RunCopyFilesEvent(operations, request, context));
    ASSERT_TRUE(operations.registry().setString(fonts, kFontValue, "plmundo.ttf"));
    operations.restoreWriter();
    ASSERT_TRUE(FaceKnown(kFontFace)) << "installed";
    // What a restart does to a font added for the session.
    if (GetParam().restartedSince) {
        ASSERT_TRUE(RemoveFontResourceA(font.c_str()));
    }

    ASSERT_EQ(uninstaller.run(ReportStrayBoxes), 0);

    EXPECT_FALSE(PathExists(font));
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kFontsKey, kFontValue), std::nullopt);
    // No failure was shown, and no record is left to undo: the font
    // resource was removed as well (a running process keeps its own list).
    EXPECT_FALSE(PathExists(uninstaller.logPath())) << "every record undone";
    removeAll();
}

const FontCase kFontCases[] = {
    {"InTheProductDirectory", false, false},
    {"InTheFontsFolder", true, false},
    {"InTheProductDirectoryAfterARestart", false, true},
    {"InTheFontsFolderAfterARestart", true, true},
};
INSTANTIATE_TEST_SUITE_P(Places, UndoFont, ::testing::ValuesIn(kFontCases),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return info.param.name; });

// A self-registering module copied by a CopyFiles event that registers it:
// unregistered (its entry clears what registering set), then deleted; also
// one that imports from a module copied beside it, as a product's server
// does from the product's directory.
struct ServerCase {
    const char* name;
    const char* directory;  // below the build tree
    const char* module;
    const char* helper;     // copied beside it first; nullptr: none
    const char* value;      // what registering sets under Software\PellamCopyTest
};
void PrintTo(const ServerCase& c, std::ostream* out) { *out << c.name; }
class UndoServer : public ::testing::TestWithParam<ServerCase> {};

TEST_P(UndoServer, UnregisteredAndRemoved) {
    const ServerCase& server = GetParam();
    constexpr char kServerKey[] = "Software\\PellamCopyTest";
    SHDeleteKeyA(HKEY_CURRENT_USER, kServerKey);
    UninstallerDirectory uninstaller(kAutomatic);
    const std::string destination = uninstaller.world("product");
    InstallOperations operations;
    operations.attachWriter(uninstaller.log());
    CopyFilesContext context;
    events::CopyFilesEvent plain;
    plain.sourceMode = 2;
    plain.storedAsIs = 1;
    plain.timeStampMode = 1;
    events::CopyFilesEvent registering = plain;
    registering.registerServer = 1;
    if (server.helper != nullptr) {
        const CopyFilesRequest helper{plain, "", BuildFile(server.directory), destination, server.helper, server.helper};
        ASSERT_TRUE(RunCopyFilesEvent(operations, helper, context));
    }
    const CopyFilesRequest request{registering, "", BuildFile(server.directory), destination, server.module,
                                   "server.dll"};
    ASSERT_TRUE(RunCopyFilesEvent(operations, request, context));
    operations.restoreWriter();
    ASSERT_NE(RegistryString(HKEY_CURRENT_USER, kServerKey, server.value), std::nullopt) << "registered";

    ASSERT_EQ(uninstaller.run(ReportStrayBoxes), 0);

    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kServerKey, server.value), std::nullopt) << "unregistered";
    EXPECT_FALSE(PathExists(destination + "\\server.dll"));
    EXPECT_FALSE(PathExists(destination));
    EXPECT_FALSE(PathExists(uninstaller.logPath())) << "every record undone";
    SHDeleteKeyA(HKEY_CURRENT_USER, kServerKey);
}

const ServerCase kServerCases[] = {
    {"OnItsOwn", "tests\\installer_ops", "ver_app_1_0.dll", nullptr, "Registered"},
    {"WithAModuleBesideIt", "tests\\installer_ops\\servers", "dependent_server.dll", "server_helper.dll", "Dependent"},
};
INSTANTIATE_TEST_SUITE_P(Servers, UndoServer, ::testing::ValuesIn(kServerCases),
                         [](const ::testing::TestParamInfo<ServerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pellam::installer
