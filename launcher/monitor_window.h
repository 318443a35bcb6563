#pragma once
// The monitor window: an info text, the shutdown button and two read-only
// panes for the JVM's standard output and standard error.

#include "launcher/output_queue.h"
#include "platform/win32/framework/frame_window.h"
#include "platform/win32/owned_handle.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace pellam::launcher {

class ControlShellApp;

inline constexpr const char* kWindowClass = "PellamClass";
inline constexpr const char* kWindowTitle = "Pellam Control Shell";

// Wakes the monitor window to show the output that waits in its queue. It
// carries nothing; a forged one shows only what really waits.
inline constexpr UINT kOutputWaitingMessage = WM_APP + 1;

class MonitorWindow : public win32::FrameWindow {
public:
    explicit MonitorWindow(ControlShellApp& app) : app_(app) {}

    // Registers PellamClass; false on failure.
    static bool RegisterWindowClass(HINSTANCE instance);

    // Creates the window minimized with its controls and shows it so.
    bool CreateMonitor();

    HWND upperPane() const { return upperPane_; }
    HWND lowerPane() const { return lowerPane_; }

    // Output reader threads: queues a line for the pane of `which` (0 the
    // upper, 1 the lower) and wakes the window. A reader far ahead of the
    // window waits until the window has shown the backlog.
    void QueueOutput(int which, const char* text, size_t length);
    // Main thread: appends every queued line to its pane, oldest first.
    void ShowQueuedOutput();

    // Writes the whole text to the JVM's standard input; false when there is
    // no pipe yet or a write fails.
    bool WriteToIde(std::string_view text);

    win32::OwnedHandle stdinWrite;
    win32::OwnedHandle stdoutRead;
    win32::OwnedHandle stderrRead;
    int shutdownCountdown = -1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateControls();
    void Layout(int cx, int cy);
    LRESULT OnCopyData(const COPYDATASTRUCT* block);

    ControlShellApp& app_;
    HWND info_ = nullptr;
    HWND upperLabel_ = nullptr;
    HWND lowerLabel_ = nullptr;
    HWND upperPane_ = nullptr;
    HWND lowerPane_ = nullptr;
    HWND button_ = nullptr;
    OutputQueue output_;
};

// Appends text at the end of a pane; once the pane held more than 8000
// characters, whole lines are cut from its start so that it keeps at least
// the last 4000 characters it had. NUL bytes cannot be shown and are left out.
void AppendToPane(HWND pane, const char* text, size_t length);
inline void AppendToPane(HWND pane, const std::string& text) { AppendToPane(pane, text.data(), text.size()); }

// Appends at the end without trimming, scrolled into view.
void AppendToPaneEnd(HWND pane, const std::string& text);

}  // namespace pellam::launcher
