// Pellam's real distribution installed by setup.exe /unattended with an
// answers file and uninstalled by its uninstaller's /unattended, under Wine,
// with no window of any process of the road ever shown. The machine is taken
// before and after; what differs is the finding. Variants of the product's
// script, made from its staged files with cvauthor, give the other results.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win32/owned_handle.h"
#include "tests/installer_e2e/machine_road.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tests/support/window_driver.h"

namespace pellam::test {
namespace {

using namespace std::chrono_literals;


TEST_F(Unattended, InstalledAndUninstalledWithoutAWindowLeavesNothing) {
    const auto started = Clock::now();
    std::string log;
    const UnseenRun installed = install(answersFile(kRoadAnswers), log);
    ASSERT_EQ(installed.status, 0u) << log;
    ExpectInstalled(kRoadTarget, kRoadGroup);
    for (const char* line :
         {"unattended installation",
          "event 12 PromptString: prompt \"Pellam will be installed into this directory:\": i = \"C:\\PellamE2E\"; done",
          "event 14 PromptString: prompt \"The program items go into this program group:\": group = \"Pellam E2E\"; "
          "done",
          "result 0"})
        EXPECT_TRUE(HasLine(log, line)) << line << "\nin:\n" << log;
    EXPECT_NE(log.find("welcome page \""), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;

    const UnseenRun uninstalled = uninstall(kRoadTarget, log);
    const auto roundTrip = Clock::now() - started;
    EXPECT_EQ(uninstalled.status, 0u) << log;
    EXPECT_TRUE(HasLine(log, "unattended uninstallation")) << log;
    EXPECT_TRUE(HasLine(log, "result 0")) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    EXPECT_FALSE(PathExists(kRoadTarget));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(roundTrip);
    std::printf("unattended round trip (install + uninstall): %s\n", Seconds(took).c_str());
    EXPECT_LT(took, 60s) << "nothing waits for anyone";
    expectNothingLeft({kSharedHelper});
}

TEST_F(Unattended, TwoInstallationsIntoOneDirectoryUninstalledOneAfterTheOther) {
    const std::string answers = answersFile(kRoadAnswers);
    std::string log;
    ASSERT_EQ(install(answers, log).status, 0u) << log;
    const MachineSnapshot first = SnapshotNow();
    ASSERT_EQ(install(answers, log).status, 0u) << log;
    EXPECT_TRUE(PathExists(std::string(kRoadTarget) + "\\cvlog3.000"));
    EXPECT_TRUE(PathExists(std::string(kRoadTarget) + "\\cvlog3.001")) << "the second installation's own log";

    EXPECT_EQ(uninstall(kRoadTarget, log).status, 0u) << log;
    EXPECT_FALSE(PathExists(std::string(kRoadTarget) + "\\cvlog3.001")) << "the newest undone first";
    EXPECT_TRUE(PathExists(std::string(kRoadTarget) + "\\cvlog3.000"));
    // The first as it was, file by file, its program items included.
    const std::vector<std::string> changed = ChangesSince(first);
    EXPECT_TRUE(changed.empty()) << "the first installation is not whole:\n" << Lines(changed);
    EXPECT_EQ(uninstall(kRoadTarget, log).status, 0u) << log;
    EXPECT_FALSE(PathExists(kRoadTarget));
    expectNothingLeft({kSharedHelper});
}

// A file of the user's in the installation's directory: unanswered, the
// uninstallation keeps it and ends incomplete, everything back in place for
// a later run; answered with [uninstall] directory = yes, it goes.
TEST_F(Unattended, AUsersFileStaysUntilTheAnswersFileSaysTheDirectoryGoes) {
    std::string log;
    ASSERT_EQ(install(answersFile(kRoadAnswers), log).status, 0u) << log;
    const std::string notes = std::string(kRoadTarget) + "\\bin\\my notes.txt";
    ASSERT_TRUE(WriteWholeFile(notes, "the user's own"));

    EXPECT_EQ(uninstall(kRoadTarget, log).status, 2u) << log;
    EXPECT_NE(log.find("kept (the cautious default; [uninstall] directory = yes removes it); failed"),
              std::string::npos)
        << log;
    EXPECT_TRUE(HasLine(log, "result 2")) << log;
    EXPECT_EQ(ReadWholeFile(notes), "the user's own");
    for (const char* file : {"cvmain.exe", "cvenu.dll", "cvlog3.000"})
        EXPECT_TRUE(PathExists(std::string(kRoadTarget) + "\\" + file)) << file << " back for a later run";
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kRegistration, "UninstallString"),
              "\"" + std::string(kRoadTarget) + "\\cvmain.exe\"");

    EXPECT_EQ(uninstall(kRoadTarget, log, answersFile("[uninstall]\r\ndirectory=yes\r\n")).status, 0u) << log;
    EXPECT_FALSE(PathExists(kRoadTarget));
    expectNothingLeft({kSharedHelper});
}

// The moves the system does at its next restart (NT family), as
// MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT leaves them: pairs of names,
// the waiting file first.
std::vector<std::string> MovesAtRestart() {
    std::vector<std::string> names;
    win32::OwnedKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ,
                      key.receive()) != ERROR_SUCCESS)
        return names;
    std::vector<char> data(65536);
    DWORD size = static_cast<DWORD>(data.size() - 2);
    if (RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return names;
    for (std::size_t at = 0; at < size;) {
        const std::string name(data.data() + at);
        names.push_back(name);
        at += name.size() + 1;
    }
    return names;
}

// The waiting files of the moves at the restart that lie in `directory`
// ("\??\C:\..." as the system writes them).
std::vector<std::string> WaitingFilesIn(const std::string& directory) {
    std::vector<std::string> waiting;
    const auto moves = MovesAtRestart();
    for (std::size_t i = 0; i < moves.size(); i += 2) {
        std::string from = moves[i];
        if (from.rfind("\\??\\", 0) == 0) from.erase(0, 4);
        if (_strnicmp(from.c_str(), directory.c_str(), directory.size()) == 0) waiting.push_back(from);
    }
    return waiting;
}

// A second installation while the program of the first is in use: its new
// content waits beside it for the restart, the first one's kept as its
// backup. Uninstalled before any restart, the waiting file goes with the
// rest, and the move at the restart finds nothing to move.
TEST_F(Unattended, AFileInUseDeferredToTheRestartGoesWithTheUninstallation) {
    const std::string answers = answersFile(kRoadAnswers);
    std::string log;
    ASSERT_EQ(install(answers, log).status, 0u) << log;
    const std::string program = std::string(kRoadTarget) + "\\bin\\pellam.exe";
    {
        // Held open as a running program holds its file: it can be neither
        // written nor deleted.
        win32::OwnedHandle held(CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held.valid());
        const std::string deferring = answersFile(std::string(kRoadAnswers) + "[files]\r\nin use=defer\r\n");
        ASSERT_EQ(install(deferring, log).status, 2u) << log;
    }
    EXPECT_TRUE(HasLine(log, "event 16 CopyFiles: " + program + " in use: deferred to the restart; done")) << log;
    EXPECT_TRUE(HasLine(log, "result 2")) << log;
    const auto waiting = WaitingFilesIn(kRoadTarget);
    ASSERT_EQ(waiting.size(), 1u) << Lines(MovesAtRestart());
    EXPECT_TRUE(PathExists(waiting[0])) << waiting[0];

    EXPECT_EQ(ReadWholeFile(program + ".cvbak"), ReadWholeFile(program)) << "the first one's program, kept";

    std::string uninstallLog;
    EXPECT_EQ(uninstall(kRoadTarget, uninstallLog).status, 0u) << uninstallLog;
    EXPECT_FALSE(PathExists(waiting[0])) << "the waiting content is the second installation's\n" << uninstallLog;
    EXPECT_FALSE(PathExists(program + ".cvbak")) << "moved back";
    EXPECT_EQ(uninstall(kRoadTarget, uninstallLog).status, 0u) << uninstallLog;
    EXPECT_FALSE(PathExists(kRoadTarget));
    expectNothingLeft({kSharedHelper});
}

// A run that does not end installed, or ends needing a restart: setup.exe's
// exit status, what the log says, and a machine as it was (after the
// uninstallation, when it installed).
struct Outcome {
    const char* name;
    // The script's edit (none: the real product): inserted before the line
    // `before`, or replacing it; "{N}" in `logLine` is the edited event.
    const char* before;
    const char* inserted;
    const char* replacement;
    const char* answers;
    DWORD exitStatus;
    const char* logLine;
    const char* result;
    // The run that undid it, into the same log after the installer's: the
    // bootstrap's rollback of the working log, or the installed uninstaller.
    const char* undoneBy;
    bool installed;  // uninstalled afterwards
    bool helperStays;
};

void PrintTo(const Outcome& outcome, std::ostream* os) { *os << outcome.name; }

const Outcome kOutcomes[] = {
    {"QuestionUnansweredFailsAndIsUndone", "event = SetRegistryValue",
     "event = AskYesNo\nquestionText = Associate .java files with Pellam?\nanswerVariable = found\n",
     "", kRoadAnswers, 1,
     "error: event {N} AskYesNo: question \"Associate .java files with Pellam?\" has no answer: give [questions] "
     "\"event {N}\" or \"found\" = yes or no",
     "result 1", "unattended rollback", false, false},
    {"EmptyDestinationFailsBeforeAnything", "", "", "", "[values]\r\ni=\r\ngroup=Pellam E2E\r\n", 1,
     "error: event 12 PromptString: prompt \"Pellam will be installed into this directory:\" has no answer and no "
     "initial text: give [values] \"i\"",
     "result 1", "unattended rollback", false, false},
    {"CompletionAsksForARestart", "completionMode = 0", "", "completionMode = 2", kRoadAnswers, 2,
     "event {N} Complete: completion message", "result 2", "", true, true},
    {"FailureAfterTheUninstallerIsRolledBack", "event = Complete",
     "event = AskYesNo\nquestionText = Associate .java files with Pellam?\nanswerVariable = found\n",
     "", kRoadAnswers, 3,
     "error: event {N} AskYesNo: question \"Associate .java files with Pellam?\" has no answer: give [questions] "
     "\"event {N}\" or \"found\" = yes or no",
     "result 6", "unattended uninstallation", false, true},
};

class UnattendedOutcome : public Unattended, public ::testing::WithParamInterface<Outcome> {};

std::string WithIndex(std::string text, std::size_t index) {
    for (std::size_t at; (at = text.find("{N}")) != std::string::npos;) text.replace(at, 3, std::to_string(index));
    return text;
}

TEST_P(UnattendedOutcome, EndsWithItsStatusAndLeavesNothing) {
    const Outcome& outcome = GetParam();
    std::string disks = DisksDirectory();
    std::size_t index = 0;
    if (*outcome.before != '\0') {
        // Its disks lie in the test's scratch, which the walk leaves out.
        const Variant variant = MakeVariant(scratch_.file("disks"), outcome.before, outcome.inserted,
                                            outcome.replacement);
        ASSERT_FALSE(variant.disks.empty());
        disks = variant.disks;
        // Inserted: the event itself. Replaced: a field of the event that
        // began before it.
        index = *outcome.replacement != '\0' ? variant.eventsBefore - 1 : variant.eventsBefore;
    }
    std::string log;
    const UnseenRun run = install(answersFile(outcome.answers), log, disks);
    EXPECT_EQ(run.status, outcome.exitStatus) << log;
    EXPECT_LT(run.took, 30s) << "an unanswered question fails at once";
    const std::string line = WithIndex(outcome.logLine, index);
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
    EXPECT_TRUE(HasLine(log, outcome.result)) << log;
    if (*outcome.undoneBy != '\0') {
        const std::size_t undo = log.find(std::string(outcome.undoneBy) + "\r\n");
        EXPECT_NE(undo, std::string::npos) << log;
        const std::string undone = "\r\nresult 0\r\n";
        EXPECT_TRUE(undo != std::string::npos && log.size() >= undone.size() &&
                    log.compare(log.size() - undone.size(), undone.size(), undone) == 0)
            << "undone completely, as the last line says\n" << log;
    } else {
        EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    }
    if (outcome.installed) {
        ExpectInstalled(kRoadTarget, kRoadGroup);
        std::string uninstallLog;
        EXPECT_EQ(uninstall(kRoadTarget, uninstallLog).status, 0u) << uninstallLog;
    }
    EXPECT_FALSE(PathExists(kRoadTarget));
    std::vector<LastingChange> lasting;
    if (outcome.helperStays) lasting.push_back(kSharedHelper);
    expectNothingLeft(lasting);
}

INSTANTIATE_TEST_SUITE_P(Results, UnattendedOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const ::testing::TestParamInfo<Outcome>& info) { return std::string(info.param.name); });

// ---- an author's items with arguments, made through both group services ----

constexpr char kItemsTarget[] = "C:\\Pellam E2E Items";
constexpr char kItemsGroup[] = "Pellam E2E Items";

// Two items as a product's author writes them: a program and a document
// (whose path has blanks), and a program (whose path has blanks) and a switch.
constexpr char kItemsWithArguments[] =
    "event = CreateGroupItem\n"
    "groupName = ${group}\n"
    "itemName = Pellam Jar\n"
    "commandLine = \"notepad.exe \\\"${i}\\\\pellam.jar\\\"\"\n"
    "event = CreateGroupItem\n"
    "groupName = ${group}\n"
    "itemName = Pellam Settings\n"
    "commandLine = \"\\\"${i}\\\\bin\\\\configure.exe\\\" from_pellam\"\n"
    "\n";

constexpr char kBeforeTheUninstaller[] = "# The uninstaller (with cvmove.exe in the Windows directory), then the end.";

struct LinkRead {
    bool loaded = false;
    std::string target, arguments;
};

LinkRead ReadLink(const std::string& file) {
    LinkRead link;
    const bool initialized = SUCCEEDED(CoInitialize(nullptr));
    IShellLinkA* shellLink = nullptr;
    IPersistFile* persist = nullptr;
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&shellLink))) &&
        SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(persist->Load(wide, STGM_READ))) {
        char text[1024] = "";
        link.loaded = true;
        if (SUCCEEDED(shellLink->GetPath(text, MAX_PATH, nullptr, 0))) link.target = text;
        text[0] = '\0';
        if (SUCCEEDED(shellLink->GetArguments(text, sizeof text))) link.arguments = text;
    }
    if (persist) persist->Release();
    if (shellLink) shellLink->Release();
    if (initialized) CoUninitialize();
    return link;
}

std::string SearchedProgram(const char* name) {
    char found[MAX_PATH] = {};
    SearchPathA(nullptr, name, nullptr, sizeof found, found, nullptr);
    return found;
}

std::string ShortPath(const std::string& path) {
    char shortPath[MAX_PATH] = {};
    const DWORD length = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    return length > 0 && length < sizeof shortPath ? std::string(shortPath) : path;
}

class GroupItems : public Unattended {
protected:
    std::string itemsAnswers() {
        return answersFile(std::string("[values]\r\ni=") + kItemsTarget + "\r\ngroup=" + kItemsGroup + "\r\n");
    }
    // The product authored again by cvauthor with the two items.
    std::string itemsDisks() {
        return MakeVariant(scratch_.file("disks"), kBeforeTheUninstaller, kItemsWithArguments).disks;
    }
};

// Wine's shell answers as Program Manager: the items are links in the
// user's Programs folder, with their programs and arguments apart, and no
// window of any program appears while the group is made or removed.
TEST_F(GroupItems, WithArgumentsAsLinksUnattendedAndNoWindowAppears) {
    const std::string disks = itemsDisks();
    ASSERT_FALSE(disks.empty());
    std::string log;
    const UnseenRun installed = install(itemsAnswers(), log, disks);
    ASSERT_EQ(installed.status, 0u) << log;
    const std::string folder = ProgramsFolder() + "\\" + kItemsGroup;
    struct Expected {
        const char* item;
        std::string target, arguments;
    };
    const Expected items[] = {
        {"Pellam Jar", SearchedProgram("notepad.exe"), "\"" + std::string(kItemsTarget) + "\\pellam.jar\""},
        {"Pellam Settings", std::string(kItemsTarget) + "\\bin\\configure.exe", "from_pellam"},
        {"Pellam", std::string(kItemsTarget) + "\\bin\\pellam.exe", ""},
    };
    for (const Expected& item : items) {
        SCOPED_TRACE(item.item);
        const LinkRead link = ReadLink(folder + "\\" + item.item + ".lnk");
        ASSERT_TRUE(link.loaded);
        EXPECT_EQ(lstrcmpiA(link.target.c_str(), item.target.c_str()), 0) << link.target;
        EXPECT_EQ(link.arguments, item.arguments);
    }
    EXPECT_EQ(uninstall(kItemsTarget, log).status, 0u) << log;
    EXPECT_FALSE(PathExists(folder));
    EXPECT_FALSE(PathExists(kItemsTarget));
    expectNothingLeft({kSharedHelper});
}

// A Program Manager of its own answers (the stand-in, beside Wine's shell):
// the items go to it over DDE, each program unquoted (in its short form where
// its path has blanks) before its arguments, and the uninstallation takes
// them and the group away there again.
TEST_F(GroupItems, WithArgumentsThroughAProgramManager) {
    const std::string disks = itemsDisks();
    ASSERT_FALSE(disks.empty());
    const std::string journal = scratch_.file("progman.txt");
    ChildOptions options;
    options.rawCommandLine = "\"" + BuildDirectory() + "\\installer\\companions\\progmanpeer.exe\" --service PROGMAN" +
                             " --class PellamE2EProgman --journal \"" + journal + "\" --hidden";
    options.argv = {BuildDirectory() + "\\installer\\companions\\progmanpeer.exe"};
    auto peer = ChildProcess::Start(options);
    ASSERT_TRUE(peer && WaitForFileContaining(journal, "ready", 10s)) << "the Program Manager stand-in";
    std::string log;
    const UnseenRun installed = install(itemsAnswers(), log, disks);
    EXPECT_EQ(installed.status, 0u) << log;
    const std::string bin = std::string(kItemsTarget) + "\\bin\\";
    const std::string sent = ReadWholeFile(journal);
    for (const std::string& item :
         {"[AddItem(" + SearchedProgram("notepad.exe") + " \"" + kItemsTarget + "\\pellam.jar\",\"Pellam Jar\",",
          "[AddItem(" + ShortPath(bin + "configure.exe") + " from_pellam,\"Pellam Settings\",",
          "[AddItem(" + ShortPath(bin + "pellam.exe") + ",\"Pellam\","})
        EXPECT_NE(sent.find(item), std::string::npos) << item << "\nin:\n" << sent;
    EXPECT_FALSE(PathExists(ProgramsFolder() + "\\" + kItemsGroup)) << "no links: the Program Manager keeps them";
    EXPECT_EQ(uninstall(kItemsTarget, log).status, 0u) << log;
    const std::string after = ReadWholeFile(journal);
    EXPECT_NE(after.find(std::string("[DeleteGroup(\"") + kItemsGroup + "\")] -> ok"), std::string::npos) << after;
    if (HWND window = FindWindowA("PellamE2EProgman", nullptr)) PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(peer->waitForExit(10s).has_value());
    EXPECT_FALSE(PathExists(kItemsTarget));
    expectNothingLeft({kSharedHelper});
}

}  // namespace
}  // namespace pellam::test
