/*
 * Builds throwaway installations for the launcher tests and drives the launcher from outside
 * through the registry, child process options and window messages. An InstallTree copies the
 * launcher and the test IDE into place, LauncherOptions turns that tree into a start with a known
 * environment, and the window helpers then find the new process's windows by process id. Waiting
 * is done by polling with a deadline, since the helpers get no signal when another process's
 * window or text changes. The registry and the running launchers are shared between tests, so both
 * must be cleaned up between runs.
 */
#include "tests/launcher/launcher_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace pellam::test {

namespace fs = std::filesystem;

// The error is dropped: an existing directory is no failure, and a real one shows up when the next
// file is written there.
void MakeDirectories(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
}

void InstallTree::PlaceJava(const std::string& path) {
    MakeDirectories(fs::path(path).parent_path().string());
    EXPECT_TRUE(CopyWholeFile(BuildDirectory() + "\\fakejdk\\bin\\java.exe", path)) << path;
}

std::string InstallTree::PlaceJavaWithTools(const std::string& kit, const std::string& java) {
    PlaceJava(java);
    MakeDirectories(kit + "\\lib");
    EXPECT_TRUE(WriteWholeFile(kit + "\\lib\\tools.jar", "jar"));
    return "..\\flgl;.;" + kit + "\\lib\\tools.jar";
}

InstallTree::InstallTree(const std::string& exeName, bool withJdk) {
    home = dir_.file("Pellam Home");
    MakeDirectories(home + "\\bin");
    exe = home + "\\bin\\" + exeName;
    // The demo runs these tests against the installed launcher.
    const char* installed = std::getenv("PELLAM_TEST_PELLAM_EXE");
    // An empty variable counts as unset, so the built launcher is used then.
    const std::string source = installed && *installed ? installed : BuildDirectory() + "\\launcher\\pellam.exe";
    EXPECT_TRUE(CopyWholeFile(source, exe)) << source;
    if (withJdk) {
        jdkJava = home + "\\jdk\\bin\\java.exe";
        PlaceJava(jdkJava);
    }
    // Just a path; nothing is written here, so the record stays empty until the IDE runs.
    record = dir_.file("record.txt");
}

void SetRegistryString(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS)
        << key;
    // The size takes in the closing NUL, as the registry expects for string values.
    EXPECT_EQ(RegSetValueExA(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

void DeleteRegistryValue(HKEY root, const std::string& key, const std::string& name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) return;
    RegDeleteValueA(handle, name.c_str());
    RegCloseKey(handle);
}

void DeleteRegistryTree(HKEY root, const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) return;
    // The names are gathered before anything is deleted, because deleting while enumerating by
    // index would shift the keys and skip some. Subkeys go first since RegDeleteKeyA refuses a key
    // that still has children.
    std::vector<std::string> children;
    char name[512];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(handle, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.emplace_back(name, size);
    }
    RegCloseKey(handle);
    for (const std::string& child : children) DeleteRegistryTree(root, key + "\\" + child);
    RegDeleteKeyA(root, key.c_str());
}

std::optional<std::string> ReadRegistryString(HKEY root, const std::string& key, const std::string& name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return std::nullopt;
    char buffer[2048] = {};
    DWORD size = sizeof buffer - 1;
    LONG result = RegQueryValueExA(handle, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return std::string(buffer);
}

ChildOptions LauncherOptions(const InstallTree& tree, const std::vector<std::string>& args) {
    ChildOptions o;
    o.argv = {tree.exe};
    for (const std::string& a : args) o.argv.push_back(a);
    o.env["TESTIDE_RECORD"] = tree.record;
    // This PATH holds no Java from the tree, so a test that wants one found there must set its
    // own.
    o.env["PATH"] = "C:\\windows\\system32;C:\\windows";
    o.unsetEnv = {"PELLAM_HOME", "PELLAM_JAVA", "PELLAM_CLASSPATH", "PELLAM_EXTENSIONS", "TESTIDE_BEHAVIOUR",
                  "TESTIDE_STDOUT", "TESTIDE_STDERR"};
    return o;
}

namespace {

struct Search {
    DWORD pid;
    const char* className;
    const char* title;
    HWND found;
};

BOOL CALLBACK OnTopWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // A process id of 0 matches windows of any process, and further down a null title matches any
    // title.
    if (search->pid && pid != search->pid) return TRUE;
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (strcmp(cls, search->className) != 0) return TRUE;
    if (search->title && WindowText(window) != search->title) return TRUE;
    search->found = window;
    // FALSE stops the enumeration, so the first match is the one returned.
    return FALSE;
}

// Carries the longest static text found so far through the enumeration; a message box may hold its
// icon as a static control too, which must not be taken for the message.
struct Statics {
    std::string longest;
};

BOOL CALLBACK OnChild(HWND window, LPARAM parameter) {
    auto* statics = reinterpret_cast<Statics*>(parameter);
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (_stricmp(cls, "Static") == 0) {
        std::string text = WindowText(window);
        if (text.size() > statics->longest.size()) statics->longest = text;
    }
    return TRUE;
}

}  // namespace

HWND FindWindowOf(long pid, const char* className, const char* title) {
    Search search{static_cast<DWORD>(pid), className, title, nullptr};
    EnumWindows(&OnTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(long pid, const char* className, const char* title, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (HWND found = FindWindowOf(pid, className, title)) return found;
        // Checked after the search, so even a zero timeout looks once.
        if (std::chrono::steady_clock::now() >= deadline) return nullptr;
        SleepMilliseconds(20);
    }
}

std::string WindowText(HWND window) {
    DWORD_PTR length = 0;
    // Both messages go out with a five-second limit, so a hung launcher gives an empty string and
    // does not hang the test.
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return std::string();
    std::string text(length + 1, '\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG, 5000,
                        &got);
    // The reply counts characters without the NUL, so this drops the spare byte; it also leaves
    // nothing when the second call failed and got stayed 0.
    text.resize(got);
    return text;
}

std::string PaneText(HWND monitor, int id) { return WindowText(GetDlgItem(monitor, id)); }

std::string MessageBoxText(HWND box) {
    Statics statics;
    EnumChildWindows(box, &OnChild, reinterpret_cast<LPARAM>(&statics));
    return statics.longest;
}

std::string AnswerMessageBox(long pid, const char* caption) {
    HWND box = WaitForDialog(pid, caption, std::chrono::seconds(10));
    if (!box) return "<no message box>";
    std::string text = MessageBoxText(box);
    PressDialogButton(box, IDOK);
    return text;
}

void PressDialogButton(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

bool WaitForPaneContaining(HWND monitor, int id, const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (PaneText(monitor, id).find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        SleepMilliseconds(20);
    }
}

void EndAllLaunchers() {
    // The limit of 20 rounds keeps a window whose process cannot be ended from looping forever.
    // Waiting for the process to end keeps the next search from finding the same window again.
    for (int round = 0; round < 20; ++round) {
        HWND window = FindWindowA("PellamClass", nullptr);
        if (!window) return;
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
            TerminateProcess(process, 99);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
        SleepMilliseconds(50);
    }
}

int CountLines(const std::string& record, const std::string& line) {
    std::istringstream in(record);
    std::string each;
    int count = 0;
    while (std::getline(in, each))
        if (each == line) ++count;
    return count;
}

}  // namespace pellam::test
