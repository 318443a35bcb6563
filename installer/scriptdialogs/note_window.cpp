/*
 * Shows a two-line note over the install screen without taking the focus. show() replaces an
 * earlier note and stores the texts and position first, because dialogProcedure reads them while
 * the window is still being created.
 */
#include "installer/scriptdialogs/note_window.h"

#include "installer/resources/template_ids.h"
#include "installer/scriptdialogs/screen_point.h"

namespace pellam::installer {

bool NoteWindow::show(HWND screen, int x, int y, const std::string& first, const std::string& second,
                      unsigned displayMillis) {
    hide();
    screen_ = screen;
    x_ = x;
    y_ = y;
    first_ = first;
    second_ = second;
    displayMillis_ = displayMillis;
    if (!createModeless("DLGMSGDLG", screen)) return false;
    ShowWindow(window(), SW_SHOWNOACTIVATE);
    // Paints the note now, without waiting for the caller to pump messages.
    UpdateWindow(window());
    return true;
}

void NoteWindow::hide() { destroyWindow(); }

INT_PTR NoteWindow::dialogProcedure(UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    SetDlgItemTextA(window(), IDC_NOTE_FIRST, first_.c_str());
    SetDlgItemTextA(window(), IDC_NOTE_SECOND, second_.c_str());
    CentreOnPerMillePoint(window(), screen_, x_, y_);
    return TRUE;
}

}  // namespace pellam::installer
