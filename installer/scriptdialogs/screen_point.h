#pragma once
// Places a dialog on a point given in thousandths of the install screen's
// client area (or of the whole screen when there is no install screen).

#include <windows.h>

namespace pellam::installer {

POINT ScreenPointFromPerMille(HWND screen, int x, int y);

// Centres `dialog` on the point, kept on the screen.
void CentreOnPerMillePoint(HWND dialog, HWND screen, int x, int y);

}  // namespace pellam::installer
