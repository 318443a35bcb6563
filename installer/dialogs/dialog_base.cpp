#include "installer/dialogs/dialog_base.h"

#include "core/installer/check/check.h"
#include "installer/dialogs/message_pump.h"
#include "installer/dialogs/owner_stack.h"
#include "installer/langset/language_module.h"

namespace pellam::installer {

HINSTANCE TemplateInstance(TemplateSource source) {
    return source == TemplateSource::Language ? CurrentResourceInstance() : GetModuleHandleA(nullptr);
}

// DestroyWindow sends WM_DESTROY before it returns, so detach still runs on a live object. The
// derived part is already gone by then, and its dialogProcedure no longer sees the message.
DialogBase::~DialogBase() { destroyWindow(); }

INT_PTR DialogBase::dialogProcedure(UINT, WPARAM, LPARAM) { return FALSE; }

INT_PTR DialogBase::runModal(const char* templateName, HWND owner, TemplateSource source) {
    if (owner == nullptr) owner = Owners().top();
    modeless_ = false;
    created_ = false;
    const INT_PTR result = DialogBoxParamA(TemplateInstance(source), templateName, owner, &DialogBase::Route,
                                           reinterpret_cast<LPARAM>(this));
    // A dialog may end itself with -1; only one that never opened is a failure.
    if (result == -1 && !created_) {
        CV_CHECK(false);
        return -1;
    }
    return result;
}

bool DialogBase::createModeless(const char* templateName, HWND owner, TemplateSource source) {
    if (owner == nullptr) owner = Owners().top();
    modeless_ = true;
    HWND created = CreateDialogParamA(TemplateInstance(source), templateName, owner, &DialogBase::Route,
                                      reinterpret_cast<LPARAM>(this));
    if (created == nullptr) {
        CV_CHECK(false);
        return false;
    }
    return true;
}

void DialogBase::destroyWindow() {
    // A modal dialog is left alone, because it has to be closed with EndDialog.
    if (window_ != nullptr && modeless_) DestroyWindow(window_);
}

void DialogBase::AbandonModalDialogs() {
    const OwnerStack& owners = Owners();
    for (std::size_t i = owners.size(); i > 0; --i) {
        HWND window = owners.at(i - 1);
        auto* dialog = reinterpret_cast<DialogBase*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (dialog != nullptr && !dialog->modeless_) EndDialog(window, kDialogAbandoned);
    }
}

void DialogBase::attach(HWND window) {
    window_ = window;
    created_ = true;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Owners().push(window);
}

void DialogBase::detach() {
    Owners().pop(window_);
    Pump().removeModeless(window_);
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    window_ = nullptr;
}

INT_PTR CALLBACK DialogBase::Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogBase* dialog = nullptr;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<DialogBase*>(lParam);
        dialog->attach(window);
    } else {
        dialog = reinterpret_cast<DialogBase*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    }
    // Messages before WM_INITDIALOG (WM_SETFONT, say) have no object yet.
    if (dialog == nullptr) return 0;
    const INT_PTR result = dialog->dialogProcedure(message, wParam, lParam);
    // The object handles WM_DESTROY while window_ is still valid and must not delete itself there,
    // since detach uses it next. Later messages find null user data and return 0.
    if (message == WM_DESTROY) dialog->detach();
    return result;
}

}  // namespace pellam::installer
