/*
 * Shows how far a copy has come and passes on the user's wish to cancel. show() resets the count
 * and creates the window, whose WM_INITDIALOG attaches the gauge; advance() then adds to the count
 * and moves the gauge. Cancelling only calls the handler, so the window stays up until hide().
 */
#include "installer/scriptdialogs/progress_window.h"

#include "installer/dialogs/message_pump.h"
#include "installer/resources/template_ids.h"
#include "installer/scriptdialogs/screen_point.h"

namespace pellam::installer {

bool ProgressWindow::show(const DialogContext& context, HWND screen, int x, int y, std::uint64_t total) {
    hide();
    context_ = context;
    screen_ = screen;
    x_ = x;
    y_ = y;
    total_ = total;
    done_ = 0;
    // The fields above must be set by now, since WM_INITDIALOG uses them during creation.
    if (!createModeless("DLGPROG", screen)) return false;
    // Active, so that Escape and Alt+F4 reach it; served by the pump the
    // copy runs, so that they are heard during the copy.
    Pump().addModeless(window());
    ShowWindow(window(), SW_SHOW);
    UpdateWindow(window());
    return true;
}

void ProgressWindow::hide() {
    // The gauge lets go of its control while the window still exists.
    gauge_.detach();
    destroyWindow();
}

void ProgressWindow::setLine(int id, const std::string& text) {
    // Without a window the text is dropped, not kept for a later show().
    if (window() != nullptr) SetDlgItemTextA(window(), id, text.c_str());
}

void ProgressWindow::setAction(const std::string& text) { setLine(IDC_PROGRESS_ACTION, text); }
void ProgressWindow::setSource(const std::string& text) { setLine(IDC_PROGRESS_SOURCE, text); }
void ProgressWindow::setDestination(const std::string& text) { setLine(IDC_PROGRESS_DESTINATION, text); }
void ProgressWindow::setStatus(const std::string& text) { setLine(IDC_PROGRESS_STATUS, text); }

int ProgressWindow::percent() const {
    if (total_ == 0) return 0;
    // Rounds down: 50 of 200 gives 25, and 199 of 200 gives 99. Reaching or passing the total
    // gives 100, and a total of 0 has already returned 0 to avoid dividing by it.
    const std::uint64_t shown = done_ >= total_ ? 100 : done_ * 100 / total_;
    return static_cast<int>(shown);
}

void ProgressWindow::advance(std::uint64_t amount) {
    done_ += amount;
    gauge_.setValue(percent());
}

INT_PTR ProgressWindow::dialogProcedure(UINT message, WPARAM wParam, LPARAM) {
    // The button, Escape and Alt+F4 (the dialog's close) all come as IDCANCEL.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        if (cancel_) cancel_();
        return TRUE;
    }
    if (message != WM_INITDIALOG) return FALSE;
    SetWindowTextA(window(), context_.productName.c_str());
    if (context_.setupIcon != nullptr) {
        SendDlgItemMessageA(window(), IDC_PROGRESS_ICON, STM_SETICON, reinterpret_cast<WPARAM>(context_.setupIcon), 0);
        SendMessageA(window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(context_.setupIcon));
    }
    gauge_.attach(window(), IDC_PROGRESS_GAUGE);
    CentreOnPerMillePoint(window(), screen_, x_, y_);
    return TRUE;
}

}  // namespace pellam::installer
