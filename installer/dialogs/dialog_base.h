#pragma once
// Dialog objects bound to Windows dialogs. The object travels to the window
// with WM_INITDIALOG and is kept in the window's user data; from then on
// every message goes to the object's dialogProcedure, and after WM_DESTROY
// the link is cleared both ways. An open dialog is the owner of the boxes
// and dialogs opened from it (see owner_stack.h).
//
// This is not platform/win32/framework's Dialog: the installer's templates
// are found by name in the language module (or in the program for its own
// message boxes), its dialogs may be modeless and served by the installer's
// pump, and their owner comes from the owner stack.

#include <windows.h>

namespace pellam::installer {

// The end code of a modal dialog abandoned from outside (see
// AbandonModalDialogs); callers read it as no answer.
constexpr INT_PTR kDialogAbandoned = -2;

// Where a template is looked up.
enum class TemplateSource {
    Language,  // the loaded language module, else the program
    Program,   // the program's own resources
};

class DialogBase {
public:
    DialogBase() = default;
    virtual ~DialogBase();
    DialogBase(const DialogBase&) = delete;
    DialogBase& operator=(const DialogBase&) = delete;

    virtual HWND window() const { return window_; }

    // Runs the template modally; answers its EndDialog code, or -1 (after the
    // check diagnostic) when the dialog cannot be created. A null owner means
    // the top of the owner stack.
    INT_PTR runModal(const char* templateName, HWND owner = nullptr,
                     TemplateSource source = TemplateSource::Language);
    // Creates the template as a modeless dialog; answers whether it exists.
    bool createModeless(const char* templateName, HWND owner = nullptr,
                        TemplateSource source = TemplateSource::Language);
    // Whether the last runModal or createModeless opened a window at all.
    bool opened() const { return created_; }
    // Destroys a modeless dialog's window (nothing when there is none).
    void destroyWindow();

    // Ends every open modal dialog with kDialogAbandoned, once the user has
    // left the installation from outside them (the install screen's exit
    // button, the copy's Cancel): whatever asked no longer waits for them.
    // Modeless dialogs stay; their owners take them down.
    static void AbandonModalDialogs();

protected:
    // Messages for the dialog; the default handles nothing (answers FALSE).
    virtual INT_PTR dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam);

    HWND item(int id) const { return GetDlgItem(window_, id); }

private:
    static INT_PTR CALLBACK Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void attach(HWND window);
    void detach();

    HWND window_ = nullptr;
    bool modeless_ = false;
    bool created_ = false;
};

// The module a template source stands for now.
HINSTANCE TemplateInstance(TemplateSource source);

}  // namespace pellam::installer
