/*
 * Sets up a distribution and an installer directory, starts cvmain.exe there as a child process,
 * and lets the tests answer its boxes and read what it left behind. CvmainRun lays out the files
 * in its constructor from a script made by DistributionScript or InstallScript, and run() passes
 * the process id to a callback on the calling thread while the child works. AnswerBoxes and the
 * watch of RunUnattended do their polling in that callback. The control file is the shared state:
 * settings must be in it before run(), and result() reads the outcome from it afterwards.
 */
#include "tests/installer_controller/cvmain_run.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/installer/script/script_writer.h"
#include "tests/settings/dialog_driver.h"
#include "tests/support/child_process.h"

namespace pellam::installer {

namespace {
using namespace std::chrono_literals;

// `context` points to a pair of the process id to watch and the list that takes the titles. A
// visible window without a title adds an empty string, so the list still shows that one was there;
// a window seen in several passes is listed once for each.
BOOL CALLBACK NoteVisibleWindow(HWND window, LPARAM context) {
    auto* watch = reinterpret_cast<std::pair<DWORD, std::vector<std::string>*>*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == watch->first && IsWindowVisible(window)) {
        char title[256] = {};
        GetWindowTextA(window, title, sizeof title);
        watch->second->push_back(title);
    }
    return TRUE;
}

}  // namespace

void MakeUnattended(const CvmainRun& run, const std::string& log) {
    WritePrivateProfileStringA("x", "unattended", "1", run.controlFile().c_str());
    WritePrivateProfileStringA("x", "log", log.c_str(), run.controlFile().c_str());
}

// The unattended settings go into the control file before the start. The callback polls until the
// process ends or 20 seconds have passed since `started`; run() then still waits up to 60 seconds
// before it kills the child, so a hung run gives no exit status and a `took` beyond the bound.
UnattendedRun RunUnattended(CvmainRun& run, const std::string& answers, const std::string& log) {
    MakeUnattended(run, log);
    WritePrivateProfileStringA("x", "answers", answers.c_str(), run.controlFile().c_str());
    UnattendedRun result;
    const auto started = std::chrono::steady_clock::now();
    result.exit = run.run([&](DWORD pid) {
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
        if (process == nullptr) return;
        std::pair<DWORD, std::vector<std::string>*> watch{pid, &result.shownWindows};
        // Nothing may wait for a person: the run ends well within the bound.
        const auto bound = started + 20s;
        while (WaitForSingleObject(process, 10) == WAIT_TIMEOUT && std::chrono::steady_clock::now() < bound) {
            EnumWindows(&NoteVisibleWindow, reinterpret_cast<LPARAM>(&watch));
        }
        CloseHandle(process);
    });
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return result;
}

void ExpectUnattended(const UnattendedRun& run, int exit) {
    EXPECT_EQ(run.exit, exit);
    EXPECT_LT(run.took, 20s) << "nothing waits for a person";
    // front() is evaluated only when the check fails, that is when the list has an element: gtest
    // does not run the streamed part of a check that holds.
    EXPECT_TRUE(run.shownWindows.empty()) << "a window was shown: " << run.shownWindows.front();
}

std::string BuildFile(const std::string& relative) { return pellam::test::BuildDirectory() + "\\" + relative; }

ScriptDocument DistributionScript(const Product& product) {
    ScriptDocument document;
    document.settings.productName = product.name;
    Build build;
    build.packagingMode = 0;
    build.disks.push_back(BuildDisk{"Pellam Disk 1", ""});
    // A file's place in product.files is its index in projectFiles and the number its package
    // entry refers to; InstallScript's copy event counts the same way. Both sizes are equal
    // because the files lie in the distribution as they are.
    for (std::size_t i = 0; i < product.files.size(); ++i) {
        ProjectFile file;
        file.fileName = product.files[i].first;
        file.projectPath = product.files[i].first;
        file.unpackedSize = static_cast<std::int32_t>(product.files[i].second.size());
        file.storedSize = file.unpackedSize;
        document.buildSet.projectFiles.push_back(file);
        PackagedFileEntry entry;
        entry.file = static_cast<std::int32_t>(i);
        build.packagedFiles.push_back(entry);
    }
    document.buildSet.builds.push_back(build);
    document.languageSet.defaultIndex = 3;
    document.languageSet.available[3] = 1;
    document.installScreen.windowMode = 3;
    document.installScreen.windowWidth = document.installScreen.windowHeight = 400;
    return document;
}

// installer_ has to be set before controlFile() is called, since that path is built from it. A
// directory that exists already is no obstacle: the result of CreateDirectoryA is not looked at.
// It makes just the last level of a path.
CvmainRun::CvmainRun(const ScriptDocument& script, const Product& product, const std::string& installerDirectory) {
    distribution_ = scratch_.file("dist");
    installer_ = installerDirectory.empty() ? scratch_.file("setuptmp") : installerDirectory;
    CreateDirectoryA(distribution_.c_str(), nullptr);
    CreateDirectoryA(installer_.c_str(), nullptr);
    for (const auto& [name, content] : product.files) {
        pellam::test::WriteWholeFile(distribution_ + "\\" + name, content);
    }
    pellam::test::CopyWholeFile(BuildFile("installer\\cvmain\\cvmain.exe"), installer_ + "\\cvmain.exe");
    pellam::test::CopyWholeFile(BuildFile("languages\\cvenu.dll"), installer_ + "\\cvenu.dll");
    EXPECT_TRUE(SaveScriptFile(installer_ + "\\install.inf", script).ok());
    const std::string control = controlFile();
    WritePrivateProfileStringA("x", "p", (distribution_ + "\\SETUP.EXE").c_str(), control.c_str());
    WritePrivateProfileStringA("x", "sz", "1", control.c_str());
    WritePrivateProfileStringA("x", "cmdl", "", control.c_str());
}

// Empty both when the child did not start and when it had to be killed, so a comparison with 0
// catches either. The 60 seconds begin after `whileRunning` has returned, not at the start.
std::optional<int> CvmainRun::run(const std::function<void(DWORD pid)>& whileRunning) {
    pellam::test::ChildOptions options;
    options.argv = {installer_ + "\\cvmain.exe"};
    options.workingDirectory = installer_;
    auto child = pellam::test::ChildProcess::Start(options);
    if (!child) return std::nullopt;
    if (whileRunning) whileRunning(static_cast<DWORD>(child->pid()));
    auto exit = child->waitForExit(60s);
    // A run that hangs must not outlive its test.
    if (!exit) child->kill();
    return exit;
}

int CvmainRun::result() const {
    return static_cast<int>(GetPrivateProfileIntA("x", "r", -1, controlFile().c_str()));
}

HeldFile::HeldFile(const std::string& path) {
    pellam::test::ChildOptions options;
    options.argv = {BuildFile("tests\\installer_ops\\file_holder.exe"), path};
    holder_ = pellam::test::ChildProcess::Start(options);
    // True only if the child started and its "held" came within 10 seconds; a test asserts held()
    // before it relies on the file being in use.
    held_ = holder_ && holder_->waitForOutput("held", 10s);
}

// Waits for the child to end, so that the file is free again when the destructor returns: a test
// can drop the holder and press Retry straight after.
HeldFile::~HeldFile() {
    if (!holder_) return;
    holder_->writeInput("\n");
    if (!holder_->waitForExit(10s)) holder_->kill();
}

namespace {

struct WindowSearch {
    DWORD pid;
    const std::string& className;
    const std::function<bool(HWND)>& accept;
    HWND found = nullptr;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    // `accept` is asked last, so it sees windows of the right process and class and no others.
    if (owner != search->pid || search->className != className || (search->accept && !search->accept(window)))
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

bool ProcessRunning(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    DWORD code = 0;
    const bool running = process && GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    if (process) CloseHandle(process);
    return running;
}

HWND FindProcessWindow(DWORD pid, const std::string& className, const std::function<bool(HWND)>& accept) {
    WindowSearch search{pid, className, accept};
    EnumWindows(&VisitWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Keeps looking after the last answer until the process ends, so a box too many is reported as
// well. `next` advances with an expected box alone: with two answers and one box shown it ends at
// 1, and the final check fails. Reaching the timeout leaves the process running; run() then waits
// for it or kills it.
void AnswerBoxes(DWORD pid, const std::vector<BoxAnswer>& answers, int* checks, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::size_t next = 0;
    while (std::chrono::steady_clock::now() < end) {
        // Boxes have a caption; the install screen's own dialog pages have none.
        const HWND box = FindProcessWindow(
            pid, "#32770", [](HWND window) { return IsWindowVisible(window) && GetWindowTextLengthA(window) > 0; });
        if (box == nullptr) {
            if (!ProcessRunning(pid)) break;
            pellam::test::SleepMilliseconds(30);
            continue;
        }
        // A box is filled in after it becomes visible.
        pellam::test::SleepMilliseconds(100);
        const std::string title = pellam::test::WindowText(box);
        const std::string text = pellam::test::MessageBoxText(box);
        // Tested before the expected answers, so that the box of an internal check does not use up
        // one of them.
        if (text.find("Check failed at line") != std::string::npos) {
            if (checks) ++*checks;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        } else if (next < answers.size() && text.find(answers[next].text) != std::string::npos) {
            if (answers[next].before) answers[next].before();
            pellam::test::PressButton(box, answers[next].button);
            ++next;
        } else {
            ADD_FAILURE() << "box " << (next + 1) << ": \"" << title << "\": " << text;
            // Cancel: a Retry would only bring the box back.
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        }
        // Gives the dismissed box up to 5 seconds to go; found again, it would be taken for the
        // next one.
        pellam::test::WindowGone(box, 5s);
    }
    EXPECT_EQ(next, answers.size()) << "boxes answered";
}

std::string TakeErrorBox(DWORD pid, std::chrono::milliseconds timeout) {
    HWND box = pellam::test::WaitForDialog(pid, "Error", timeout);
    if (box == nullptr) return std::string();
    const std::string text = pellam::test::MessageBoxText(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return text;
}

// A failed ASSERT returns from this function alone, so a caller wraps the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void TakeEveryLogNumber(const std::string& directory) {
    for (int n = 0; n < 1000; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "cvlog3.%03d", n);
        ASSERT_TRUE(WriteWholeFile(directory + "\\" + name, "")) << name;
    }
}

std::vector<OpLogKind> LogKinds(const std::string& path) {
    OpLogHeader header;
    OpLogRecordList records;
    std::vector<OpLogKind> kinds;
    if (!ReadOpLogFile(path, header, records).ok()) return kinds;
    for (const auto& record : records) kinds.push_back(record->kind());
    return kinds;
}

// A missing key and a missing value give different words, and tests compare with both. A value too
// long for the 512 bytes counts as "(no value)", since the query then does not succeed.
std::string RegistryText(HKEY root, const std::string& key, const char* name) {
    char value[512] = {};
    DWORD size = sizeof value;
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return "(no key)";
    const LONG status = RegQueryValueExA(opened, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(opened);
    return status == ERROR_SUCCESS ? std::string(value) : "(no value)";
}

bool KeyExists(HKEY root, const std::string& key) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// RegDeleteKeyA removes a key with its values but not one with subkeys. The results are ignored,
// so a product that was never installed can be cleaned up too.
void Cleanup(const Product& product) {
    RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\VANTOR\\" + product.name).c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, ("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product.name).c_str());
}

// A script that installs `product` from stand-alone files on one disk.
ScriptDocument InstallScript(const Product& product, bool failBeforeUninstaller, bool failAfterUninstaller,
                             int uninstallMode) {
    ScriptDocument document = DistributionScript(product);
    document.uninstallOptions.uninstallMode = uninstallMode;
    Add<events::CreateDirectoryEvent>(document).path = product.target;
    // The document owns the event through a pointer, so this reference stays good when later
    // events are added.
    auto& copy = Add<events::CopyFilesEvent>(document);
    for (std::size_t i = 0; i < product.files.size(); ++i) {
        copy.files.push_back(static_cast<std::int32_t>(i));
        copy.fileNames.push_back(product.files[i].first);
    }
    copy.destDir = product.target;
    copy.timeStampMode = 1;  // the fixture's entries carry no time
    auto& value = Add<events::SetRegistryValueEvent>(document);
    // 2 stands for the current user's root: the tests read the value back from HKEY_CURRENT_USER.
    value.rootKey = 2;
    value.keyPath = "Software\\VANTOR\\" + product.name;
    value.valueName = "Home";
    value.valueData = product.target;
    // A directory no file system can hold: the event fails.
    const std::string impossible = "C:\\no|such<directory";
    if (failBeforeUninstaller) Add<events::CreateDirectoryEvent>(document).path = impossible;
    auto& uninstaller = Add<events::InstallUninstallerEvent>(document);
    uninstaller.targetDir = product.target + "\\uninst";
    uninstaller.appendExpression = "0";
    if (failAfterUninstaller) Add<events::CreateDirectoryEvent>(document).path = impossible;
    auto& complete = Add<events::CompleteEvent>(document);
    complete.completionMode = 1;
    return document;
}


}  // namespace pellam::installer
