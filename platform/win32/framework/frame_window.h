#pragma once
// A top-level window whose messages go to a C++ object. Register the window
// class with FrameWindow::Procedure() as its window procedure (the class's
// other attributes are the program's), then Create() the window with it.
// Subclasses override WindowProc and hand what they do not handle to
// FrameWindow::WindowProc, which gives the system's default handling.

#include <windows.h>

#include <string>

namespace pellam::win32 {

class FrameWindow {
public:
    FrameWindow() = default;
    virtual ~FrameWindow();
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;

    // The window procedure to register classes with.
    static WNDPROC Procedure();

    // Creates the window of the registered class; false on failure (the
    // system's error is left in GetLastError()).
    bool Create(const std::string& className, const std::string& title, DWORD style, DWORD exStyle = 0,
                int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int width = CW_USEDEFAULT,
                int height = CW_USEDEFAULT, HWND parent = nullptr, HMENU menu = nullptr,
                HINSTANCE instance = nullptr);

    // Destroys the window if it still exists.
    void Destroy();

    HWND handle() const { return hwnd_; }

    // When true (the default), the window's destruction posts WM_QUIT with
    // code 0, which ends the application's message loop.
    bool quitOnDestroy = true;

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK StaticProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
};

}  // namespace pellam::win32
