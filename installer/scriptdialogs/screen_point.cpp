#include "installer/scriptdialogs/screen_point.h"

#include <algorithm>

#include "core/installer/screen/screen_geometry.h"

namespace pellam::installer {

POINT ScreenPointFromPerMille(HWND screen, int x, int y) {
    RECT client{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    POINT origin{0, 0};
    if (screen != nullptr && GetClientRect(screen, &client)) ClientToScreen(screen, &origin);
    return POINT{origin.x + PerMille(x, client.right), origin.y + PerMille(y, client.bottom)};
}

void CentreOnPerMillePoint(HWND dialog, HWND screen, int x, int y) {
    const POINT centre = ScreenPointFromPerMille(screen, x, y);
    RECT own;
    GetWindowRect(dialog, &own);
    const int width = own.right - own.left, height = own.bottom - own.top;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The left edge is held between 0 and the last position that fits. With a 300 wide dialog on
    // an 800 wide screen, a centre at 100 gives -50, so 0, and one at 780 gives 630, so 500.
    const int left = std::max(0, std::min<int>(centre.x - width / 2, screenWidth - width));
    const int top = std::max(0, std::min<int>(centre.y - height / 2, screenHeight - height));
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace pellam::installer
