#pragma once
// Driving another process's windows from a test, as a user would: finding
// its dialogs, reading and setting controls, pressing buttons (posted, so a
// button that opens a modal dialog does not block the test).
//
// The free functions act on a window the caller has; `WindowDriver` finds
// the windows of a whole road of processes (setup.exe starting cvmain.exe,
// the uninstaller handing over to cvmove.exe, which starts it again), where
// the process that shows the next dialog is not the one the test started.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/owned_handle.h"

namespace pellam::test {

// A visible top-level dialog window of process `pid` with this title.
HWND WaitForDialog(DWORD pid, const std::string& title, std::chrono::milliseconds timeout);
bool WindowGone(HWND window, std::chrono::milliseconds timeout);
// A visible top-level window of process `pid` with a control whose text is
// exactly `text` (a dialog without a caption).
HWND WaitForWindowWithControlText(DWORD pid, const std::string& text, std::chrono::milliseconds timeout);
// The top-level windows of process `pid` of this class, shown or not, from
// the top of the z-order down.
std::vector<HWND> TopLevelWindows(DWORD pid, const std::string& className);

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

// What a wanted top-level window looks like; empty fields match anything.
struct WindowMatch {
    std::string className = "#32770";  // dialogs and message boxes
    std::string title;                 // the whole caption
    int controlId = 0;                 // a control the window's template has
    std::string containsText;          // part of one of its controls' texts
};

// A program started from a test together with every process it starts, and
// those start in turn, and their windows. The program runs in a job of its
// own, which its descendants join as they are created: the road is followed
// however briefly a helper in the middle of it lives, and whatever of it
// still runs when the driver goes is ended with the job.
class WindowDriver {
public:
    // How the started program gets its standard streams: the test's own
    // (what a program started from a console has), or none at all, so that
    // each of its messages has nowhere to go but a window.
    enum class Streams { Inherited, None };

    // Starts `commandLine` in `directory` (empty: the test's own) without
    // handing it the test's handles, so that no process of the road holds
    // anything the test waits on.
    explicit WindowDriver(const std::string& commandLine, const std::string& directory = std::string(),
                          Streams streams = Streams::Inherited);
    ~WindowDriver() = default;
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    bool started() const { return static_cast<bool>(process_); }
    // The started program's exit code, once it has ended within the time.
    std::optional<DWORD> exitCode(std::chrono::milliseconds timeout);

    // A visible window of the road that matches, once it shows; nullptr
    // after the timeout.
    HWND waitFor(const WindowMatch& match, std::chrono::milliseconds timeout);
    // The texts of the window and of its controls, one a line, caption first.
    static std::string texts(HWND window);
    static void setText(HWND window, int controlId, const std::string& text);
    static void press(HWND window, int controlId);
    // Presses the button with this label ('&' ignored); false without one.
    static bool press(HWND window, const std::string& label);
    static bool gone(HWND window, std::chrono::milliseconds timeout) { return WindowGone(window, timeout); }

    // True once no process of the road runs any more.
    bool allEnded();
    // The processes of the road that run, and their visible top-level
    // windows (class, caption, texts), one a line: what a test prints when
    // the window it waited for did not come.
    std::string describe();
    // The ids of the road's processes that run now.
    std::vector<DWORD> runningProcesses();
    // The visible top-level windows of the road's running processes.
    std::vector<HWND> visibleWindows();

private:

    win32::OwnedHandle job_;
    win32::OwnedHandle process_;
};

}  // namespace pellam::test
