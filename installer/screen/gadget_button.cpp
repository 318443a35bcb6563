/*
 * Implements a bitmap button as a popup window that never takes the activation. Procedure ties the
 * window to its object on WM_NCCREATE and passes later messages to handle, which moves state_
 * between up, pressed inside and pressed outside. Each change of state invalidates the window, and
 * paint picks the bitmap from the state. The mouse capture taken on the press keeps moves and the
 * release coming from outside the button, and the release posts the command to the target.
 */
#include "installer/screen/gadget_button.h"

namespace pellam::installer {

bool GadgetButton::RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSA existing;
    // A window class is registered once per module; later buttons find it here.
    if (GetClassInfoA(instance, kClassName, &existing)) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &GadgetButton::Procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
}

bool GadgetButton::create(HWND owner, HWND target, int command, HINSTANCE bitmaps, const char* upName,
                          const char* downName, const RECT& place) {
    destroy();
    target_ = target;
    command_ = command;
    // A bitmap that does not load is no failure: paint then fills the button with light grey.
    up_.reset(LoadBitmapA(bitmaps, upName));
    down_.reset(LoadBitmapA(bitmaps, downName));
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterWindowClass(instance)) return false;
    // `this` travels as the creation parameter to Procedure, which stores it with the window.
    window_ = CreateWindowExA(0, kClassName, "", WS_POPUP | WS_VISIBLE, place.left, place.top,
                              place.right - place.left, place.bottom - place.top, owner, nullptr, instance, this);
    return window_ != nullptr;
}

void GadgetButton::place(const RECT& place) {
    if (window_ != nullptr) {
        // Above the screen: owned popups are not always kept there.
        SetWindowPos(window_, HWND_TOP, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOACTIVATE);
    }
}

void GadgetButton::destroy() {
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
}

bool GadgetButton::pointerInside(LPARAM lParam) const {
    RECT client;
    GetClientRect(window_, &client);
    // The casts to short keep the sign. Under capture the pointer may be left of or above the
    // button: a low word of 65531 means -5, which must count as outside.
    const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return PtInRect(&client, at) != 0;
}

void GadgetButton::paint(HDC dc) {
    // PressedOutside shows the "up" bitmap, so the button springs back while the pointer is
    // dragged off it.
    HBITMAP bitmap = static_cast<HBITMAP>(state_ == State::PressedInside ? down_.get() : up_.get());
    RECT client;
    GetClientRect(window_, &client);
    if (bitmap == nullptr) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        return;
    }
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // A bitmap can be selected into only one device context at a time, so it is released here for
    // the next paint.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

LRESULT GadgetButton::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MOUSEACTIVATE:
            // A click must not take the focus the command reports.
            return MA_NOACTIVATE;
        case WM_LBUTTONDOWN:
            focusBefore_ = GetFocus();
            // GetFocus knows only windows of the calling thread, so the foreground window stands
            // in when the focus is elsewhere.
            if (focusBefore_ == nullptr) focusBefore_ = GetForegroundWindow();
            SetCapture(window_);
            state_ = State::PressedInside;
            InvalidateRect(window_, nullptr, FALSE);
            return 0;
        case WM_MOUSEMOVE:
            if (state_ != State::Up) {
                const State now = pointerInside(lParam) ? State::PressedInside : State::PressedOutside;
                if (now != state_) {
                    state_ = now;
                    InvalidateRect(window_, nullptr, FALSE);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (state_ == State::Up) return 0;
            // Set before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case then
            // finds no press to cancel.
            state_ = State::Up;
            ReleaseCapture();
            InvalidateRect(window_, nullptr, FALSE);
            // Posted, not sent, so that the command runs after this handler has returned.
            PostMessageA(target_, WM_COMMAND, static_cast<WPARAM>(command_), reinterpret_cast<LPARAM>(focusBefore_));
            return 0;
        case WM_CAPTURECHANGED:
            // Losing the capture to another window cancels the press: the state is Up again, and a
            // later release sends no command.
            if (state_ != State::Up && reinterpret_cast<HWND>(lParam) != window_) {
                state_ = State::Up;
                InvalidateRect(window_, nullptr, FALSE);
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window_, &ps);
            paint(dc);
            EndPaint(window_, &ps);
            return 0;
        }
        default:
            return DefWindowProcA(window_, message, wParam, lParam);
    }
}

LRESULT CALLBACK GadgetButton::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* button = static_cast<GadgetButton*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        // Set already here, because handle uses window_ for messages that arrive before
        // CreateWindowExA returns.
        button->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(button));
    }
    auto* button = reinterpret_cast<GadgetButton*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (button == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    // The last message of the window, also when it goes down with its owner. Clearing both links
    // keeps destroy() from using a dead handle.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        button->window_ = nullptr;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return button->handle(message, wParam, lParam);
}

}  // namespace pellam::installer
