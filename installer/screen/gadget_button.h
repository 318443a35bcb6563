#pragma once
// A gadget button of the install screen: a small owned popup that shows its
// "up" or "down" bitmap and sends its command when the left button is
// released after a press on it, also when the pointer was dragged out.

#include <windows.h>

#include "platform/win32/owned_handle.h"

namespace pellam::installer {

class GadgetButton {
public:
    static constexpr const char* kClassName = "wndclasscvgadbtn";
    static bool RegisterWindowClass(HINSTANCE instance);

    GadgetButton() = default;
    ~GadgetButton() { destroy(); }
    GadgetButton(const GadgetButton&) = delete;
    GadgetButton& operator=(const GadgetButton&) = delete;

    // `target` receives WM_COMMAND(command) with the window that had the
    // focus before the click in lParam.
    bool create(HWND owner, HWND target, int command, HINSTANCE bitmaps, const char* upName, const char* downName,
                const RECT& place);
    void place(const RECT& place);
    void destroy();
    HWND window() const { return window_; }

private:
    enum class State { Up, PressedInside, PressedOutside };
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void paint(HDC dc);
    bool pointerInside(LPARAM lParam) const;

    HWND window_ = nullptr;
    HWND target_ = nullptr;
    HWND focusBefore_ = nullptr;
    int command_ = 0;
    State state_ = State::Up;
    win32::OwnedGdiObject up_, down_;
};

}  // namespace pellam::installer
