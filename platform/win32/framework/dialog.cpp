#include "platform/win32/framework/dialog.h"

#include <vector>

namespace pellam::win32 {

Dialog::Dialog(int resourceId, HWND owner, HINSTANCE instance)
    : resourceId_(resourceId), owner_(owner), instance_(instance ? instance : GetModuleHandleA(nullptr)) {}

INT_PTR Dialog::DoModal() {
    return DialogBoxParamA(instance_, MAKEINTRESOURCEA(resourceId_), owner_, &Dialog::StaticProcedure,
                           reinterpret_cast<LPARAM>(this));
}

void Dialog::EndDialog(INT_PTR result) {
    if (hwnd_) ::EndDialog(hwnd_, result);
}

std::string Dialog::itemText(int id) const {
    HWND control = item(id);
    if (!control) return std::string();
    int length = GetWindowTextLengthA(control);
    // One byte for the NUL and one to spare, so even an empty control gets a buffer of 2.
    std::vector<char> buffer(static_cast<size_t>(length) + 2, '\0');
    int got = GetWindowTextA(control, buffer.data(), static_cast<int>(buffer.size()));
    return std::string(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

void Dialog::setItemText(int id, const std::string& text) { SetDlgItemTextA(hwnd_, id, text.c_str()); }

bool Dialog::isChecked(int id) const { return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED; }

void Dialog::setChecked(int id, bool checked) { CheckDlgButton(hwnd_, id, checked ? BST_CHECKED : BST_UNCHECKED); }

INT_PTR CALLBACK Dialog::StaticProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        self->hwnd_ = hwnd;
        return self->OnInitDialog() ? TRUE : FALSE;
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet.
    if (!self) return FALSE;
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // An lParam of 0 means a menu, accelerator or keyboard command with no control behind it.
        // Other notifications from a control with this id, such as a focus change, go on to
        // OnCommand.
        if (id == IDOK && (code == BN_CLICKED || lParam == 0)) {
            self->OnOK();
            return TRUE;
        }
        if (id == IDCANCEL && (code == BN_CLICKED || lParam == 0)) {
            self->OnCancel();
            return TRUE;
        }
        return self->OnCommand(id, code, reinterpret_cast<HWND>(lParam)) ? TRUE : FALSE;
    }
    case WM_CLOSE:
        self->OnClose();
        return TRUE;
    case WM_NCDESTROY:
        // With the handle cleared, a later EndDialog on this object does nothing.
        self->hwnd_ = nullptr;
        return FALSE;
    default: {
        INT_PTR result = 0;
        if (self->OnMessage(message, wParam, lParam, &result)) {
            // The return value says only that the message was handled; its actual result travels
            // in DWLP_MSGRESULT, set just before returning TRUE.
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, result);
            return TRUE;
        }
        return FALSE;
    }
    }
}

}  // namespace pellam::win32
