#pragma once
// pellam's application object: the start-up sequence, the JVM it started,
// the timer that watches it and the ends of the launcher.

#include "core/launch/launch_options.h"
#include "launcher/monitor_window.h"
#include "platform/win32/framework/application.h"
#include "platform/win32/owned_handle.h"

#include <atomic>
#include <string>

namespace pellam::launcher {

class ControlShellApp : public win32::Application {
public:
    ControlShellApp();

    // Start-up step 4: hands the request to a running launcher. True when
    // this launcher should go on (no launcher runs).
    virtual bool HandOffToRunningInstance();
    // Steps 8 to 10: installation directory, pipes, StartJava.
    virtual bool PrepareAndStart();
    // Finds Java, composes the command, checks the font, starts the JVM.
    virtual bool StartJava(win32::OwnedHandle stdinRead, win32::OwnedHandle stdoutWrite,
                           win32::OwnedHandle stderrWrite, const std::string& jdkBin,
                           const std::string& preferredJdkBin, const std::string& fontFile);

    // The shutdown button and OK in the close dialog.
    void RequestShutdown();
    // Title-bar close, system menu, Alt+F4.
    void OnCloseRequest();
    // Every 333 ms.
    void OnTimer();

    // Destroys the window, pauses 100 ms and ends the process; never returns.
    [[noreturn]] void EndLauncher(int status);

    launch::LaunchOptions options;
    bool classRegistered = false;
    MonitorWindow monitor;
    win32::OwnedHandle jvmProcess;
    DWORD jvmProcessId = 0;
    std::atomic<bool> jvmExited{false};
    std::atomic<bool> shutdownRequested{false};
    HANDLE stdoutRead = nullptr;
    HANDLE stderrRead = nullptr;
    HWND upperPane = nullptr;
    HWND lowerPane = nullptr;

protected:
    bool InitInstance() override;
    int ExitInstance() override;

private:
    // A message box owned by the monitor window once it exists.
    void Report(const std::string& text);
    // Ends a start-up that failed after the window class was registered.
    [[noreturn]] void FailStart();
    bool CreatePipes(win32::OwnedHandle* stdinRead, win32::OwnedHandle* stdoutWrite,
                     win32::OwnedHandle* stderrWrite);
    void StartOutputReaders();

    std::string startDirectory_;
    win32::OwnedHandle startupMutex_;
};

// Composes the open request line for the options' file, line and language,
// resolving a relative name against `baseDirectory` and putting the path in
// the shell's canonical form when the shell can parse it.
std::string ComposeOpenRequest(const launch::LaunchOptions& options, const std::string& baseDirectory);

// The name of the mutex that makes "look for a running launcher, else create
// the monitor window" one step among launchers started at the same moment.
inline constexpr const char* kStartupMutexName = "PellamControlShellStartup";

}  // namespace pellam::launcher
