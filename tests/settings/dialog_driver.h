#pragma once
// Driving another process's dialogs from a test: finding its windows,
// reading and setting controls, pressing buttons (posted, so a button that
// opens a modal dialog does not block the test), and the registry fixtures
// the settings program reads.

#include "child_process.h"

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pellam::test {

// A visible top-level dialog window of process `pid` with this title.
HWND WaitForDialog(DWORD pid, const std::string& title, std::chrono::milliseconds timeout);
bool WindowGone(HWND window, std::chrono::milliseconds timeout);

std::string WindowText(HWND window);
std::string ControlText(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);
std::vector<std::string> ComboItems(HWND dialog, int id);
int ComboSelection(HWND dialog, int id);

void SetControlText(HWND dialog, int id, const std::string& text);
void SetChecked(HWND dialog, int id, bool checked);
void SelectComboItem(HWND dialog, int id, int index);
// Presses a button by posting BM_CLICK to it.
void PressButton(HWND dialog, int id);

// The text a message box shows (its static controls' texts, joined).
std::string MessageBoxText(HWND box);

// The settings program started from the build tree with these arguments.
class ConfigureRun {
public:
    explicit ConfigureRun(std::vector<std::string> arguments = {});
    bool started() const { return child_ != nullptr; }
    DWORD pid() const { return static_cast<DWORD>(child_->pid()); }
    // The settings dialog, once it shows.
    HWND dialog();
    // A message box the program shows ("configure" in its title bar).
    HWND messageBox(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(15));

private:
    std::unique_ptr<ChildProcess> child_;
    HWND dialog_ = nullptr;
};

// The programs under test: the build tree's, unless PELLAM_TEST_CONFIGURE_EXE
// or PELLAM_TEST_PELLAM_EXE name others (an installed tree).
std::string ConfigureExecutable();
std::string PellamExecutable();

// Clears the launcher's key under HKEY_CURRENT_USER and the Java vendors'
// keys under HKEY_LOCAL_MACHINE when made and when gone.
class RegistryFixture {
public:
    RegistryFixture();
    ~RegistryFixture();
    RegistryFixture(const RegistryFixture&) = delete;
    RegistryFixture& operator=(const RegistryFixture&) = delete;

    static void Clear();
    void setUserValue(const std::string& name, const std::string& value);
    std::optional<std::string> userValue(const std::string& name) const;
    // A version subkey of a vendor key with its JavaHome (none when empty).
    void addJava(const std::string& vendorKey, const std::string& version, const std::string& javaHome);
};

}  // namespace pellam::test
