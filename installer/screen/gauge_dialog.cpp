/*
 * Shows two gauges in a modeless dialog placed by a per mille point of the screen window, and
 * gives them random values when jitter finds that a change is due.
 */
#include "installer/screen/gauge_dialog.h"

#include <cstdlib>

#include "installer/resources/template_ids.h"
#include "installer/scriptdialogs/screen_point.h"

namespace pellam::installer {

bool GaugeDialog::create(HWND screen, int x, int y, COLORREF first, COLORREF second) {
    // Stored before the dialog is created, because WM_INITDIALOG already reads position and
    // colours.
    screen_ = screen;
    x_ = x;
    y_ = y;
    firstColour_ = first;
    secondColour_ = second;
    if (!createModeless("DLGGAUGE", screen)) return false;
    ShowWindow(window(), SW_SHOWNOACTIVATE);
    return true;
}

void GaugeDialog::jitter(std::uint32_t now) {
    if (window() == nullptr || !timing_.due(now)) return;
    first_.setValue(GaugeJitter::Value(std::rand()));
    second_.setValue(GaugeJitter::Value(std::rand()));
    // Paints at once, without waiting for the caller to get back to its message loop.
    UpdateWindow(window());
}

INT_PTR GaugeDialog::dialogProcedure(UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        std::srand(GetTickCount() & 0xFFFF);
        timing_ = GaugeJitter(GetTickCount());
        first_.attach(window(), IDC_GAUGE_FIRST, firstColour_);
        second_.attach(window(), IDC_GAUGE_SECOND, secondColour_);
        first_.setValue(77);
        second_.setValue(90);
        CentreOnPerMillePoint(window(), screen_, x_, y_);
        return TRUE;
    }
    return FALSE;
}

}  // namespace pellam::installer
