#pragma once
// A modal dialog built from a dialog template in the program's resources.
// Subclasses override the hooks; OK (id 1) calls OnOK, Cancel (id 2, also
// Escape) calls OnCancel, the close request calls OnClose, other commands
// go to OnCommand. DoModal returns what EndDialog was given.

#include <windows.h>

#include <string>

namespace pellam::win32 {

class Dialog {
public:
    explicit Dialog(int resourceId, HWND owner = nullptr, HINSTANCE instance = nullptr);
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog; its EndDialog result, or -1 when it could not be shown.
    INT_PTR DoModal();
    void EndDialog(INT_PTR result);

    HWND handle() const { return hwnd_; }
    HWND item(int id) const { return GetDlgItem(hwnd_, id); }

    std::string itemText(int id) const;
    void setItemText(int id, const std::string& text);
    bool isChecked(int id) const;
    void setChecked(int id, bool checked);

protected:
    // Called once the controls exist; return true to let the system set the
    // focus to the first control.
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Title-bar close, system menu or Alt+F4; by default the same as Cancel.
    virtual void OnClose() { OnCancel(); }
    // Commands other than OK and Cancel; true when handled.
    virtual bool OnCommand(int id, int notifyCode, HWND control) { return false; }
    // Every other message; return true (and set *result) when handled.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) { return false; }

private:
    static INT_PTR CALLBACK StaticProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    int resourceId_;
    HWND owner_;
    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
};

}  // namespace pellam::win32
