#include "platform/win32/framework/frame_window.h"

namespace pellam::win32 {

// The derived part is already gone here, so messages sent during this destruction reach
// FrameWindow::WindowProc, not an override.
FrameWindow::~FrameWindow() { Destroy(); }

WNDPROC FrameWindow::Procedure() { return &FrameWindow::StaticProcedure; }

bool FrameWindow::Create(const std::string& className, const std::string& title, DWORD style, DWORD exStyle,
                         int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance) {
    if (!instance) instance = GetModuleHandleA(nullptr);
    HWND created = CreateWindowExA(exStyle, className.c_str(), title.c_str(), style, x, y, width, height,
                                   parent, menu, instance, this);
    // hwnd_ is set by StaticProcedure during the call, so a class registered with another
    // procedure yields false.
    return created != nullptr && hwnd_ == created;
}

void FrameWindow::Destroy() {
    if (hwnd_) DestroyWindow(hwnd_);
}

LRESULT FrameWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK FrameWindow::StaticProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<FrameWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        self = static_cast<FrameWindow*>(create->lpCreateParams);
        if (self) {
            self->hwnd_ = hwnd;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    }
    if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
    LRESULT result = self->WindowProc(message, wParam, lParam);
    // Cleared after WindowProc, which still needs hwnd_ for this last message; a handler must
    // therefore not delete the object.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        if (self->quitOnDestroy) PostQuitMessage(0);
    }
    return result;
}

}  // namespace pellam::win32
