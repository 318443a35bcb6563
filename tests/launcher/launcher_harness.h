#pragma once
// What the launcher tests under Wine share: a scratch installation tree with
// pellam.exe and the test IDE as java.exe, the registry keys the launcher
// reads, and a look at the launcher's windows from outside, as a user's
// tools would see them.

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

#include <windows.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellam::test {

// An installation: <home>\bin\<exe>, <home>\jdk\bin\java.exe (the test IDE),
// and a record file for the IDE.
class InstallTree {
public:
    explicit InstallTree(const std::string& exeName = "pellam.exe", bool withJdk = true);
    std::string home;
    std::string exe;
    std::string record;
    std::string jdkJava;  // home\jdk\bin\java.exe, or empty
    const ScratchDirectory& scratch() const { return dir_; }
    // Puts a copy of the test IDE at `path` (directories created).
    static void PlaceJava(const std::string& path);
    // Puts the test IDE at `java` and a tools.jar in <kit>\lib; returns the
    // class path the launcher should give such a JDK.
    static std::string PlaceJavaWithTools(const std::string& kit, const std::string& java);
    std::string Record() const { return ReadWholeFile(record); }

private:
    ScratchDirectory dir_;
};

void MakeDirectories(const std::string& path);

// Registry helpers; they fail the test when the write fails.
void SetRegistryString(HKEY root, const std::string& key, const std::string& name, const std::string& value);
void DeleteRegistryValue(HKEY root, const std::string& key, const std::string& name);
void DeleteRegistryTree(HKEY root, const std::string& key);
std::optional<std::string> ReadRegistryString(HKEY root, const std::string& key, const std::string& name);

// Options to start the tree's launcher with the given arguments; the
// launcher's environment variables unset, PATH the system's own.
ChildOptions LauncherOptions(const InstallTree& tree, const std::vector<std::string>& args = {});

// Top-level windows of a process with the class (and title, when given).
HWND WaitForWindow(long pid, const char* className, const char* title, std::chrono::milliseconds timeout);
HWND FindWindowOf(long pid, const char* className, const char* title = nullptr);
inline HWND WaitForMonitor(long pid, std::chrono::milliseconds timeout) {
    return WaitForWindow(pid, "PellamClass", nullptr, timeout);
}
// A message box or dialog of the process, by its caption.
inline HWND WaitForDialog(long pid, const char* caption, std::chrono::milliseconds timeout) {
    return WaitForWindow(pid, "#32770", caption, timeout);
}
std::string WindowText(HWND window);
std::string PaneText(HWND monitor, int id);
// The text of a message box (its longest static text).
std::string MessageBoxText(HWND box);
// Waits for the process's message box with that caption, answers it with OK
// and gives its text ("<no message box>" when none came).
std::string AnswerMessageBox(long pid, const char* caption = "pellam");
// Presses a dialog's button by id without waiting for what it does.
void PressDialogButton(HWND dialog, int id);
// Waits until the pane's text holds `text`.
bool WaitForPaneContaining(HWND monitor, int id, const std::string& text, std::chrono::milliseconds timeout);

// Ends every running launcher (by its monitor window's process) so that no
// test hands its request to another test's launcher.
void EndAllLaunchers();

// How often `line` (a whole line) occurs in a record.
int CountLines(const std::string& record, const std::string& line);

}  // namespace pellam::test
