#pragma once
// The application object: one per process, with a start-up hook that decides
// whether the message loop runs and an exit hook that gives the exit status.
//
//   class MyApp : public pellam::win32::Application { bool InitInstance() override; ... };
//   int WINAPI WinMain(HINSTANCE h, HINSTANCE, LPSTR, int) { MyApp app; return app.Main(h); }

#include "platform/win32/framework/command_line.h"

#include <windows.h>

namespace pellam::win32 {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one application object of the process (null before or after it).
    static Application* Current();

    // Runs the whole life of the program: InitInstance, then (when that
    // succeeded) the message loop, then ExitInstance, whose value is returned.
    int Main(HINSTANCE instance);

    HINSTANCE instance() const { return instance_; }
    const CommandLineRecord& commandLine() const { return commandLine_; }

    // The main window, if any; its destruction ends the message loop when
    // the window posts WM_QUIT (FrameWindow does, see frame_window.h).
    HWND mainWindow = nullptr;

protected:
    // Start-up hook. Return false to end at once (ExitInstance still runs).
    virtual bool InitInstance() { return true; }
    // Exit hook; its value becomes the process's exit status. By default
    // the WM_QUIT code of the message loop, or 0.
    virtual int ExitInstance() { return exitCode_; }
    // The message loop, until WM_QUIT; sets the exit code from it.
    virtual void Run();
    // Gives a message to a modeless dialog or accelerator before dispatch;
    // true when it was handled.
    virtual bool PreTranslateMessage(MSG&) { return false; }

    int exitCode_ = 0;

private:
    HINSTANCE instance_ = nullptr;
    CommandLineRecord commandLine_;
};

}  // namespace pellam::win32
