/*
 * Reads the window rectangles from the system, leaves the arithmetic to CentredPosition, which
 * makes no system calls, and then moves the window without resizing it.
 */
#include "installer/dialogs/window_placement.h"

#include <algorithm>

namespace pellam::installer {

POINT CentredPosition(const RECT& over, int width, int height, const RECT& screen) {
    LONG x = over.left + ((over.right - over.left) - width) / 2;
    LONG y = over.top + ((over.bottom - over.top) - height) / 2;
    x = std::min<LONG>(x, screen.right - width);
    y = std::min<LONG>(y, screen.bottom - height);
    // The lower bound is applied last, so a window larger than the screen keeps its top-left
    // corner in view: 1000 wide over a screen of 800 gives -100, then -200, then 0.
    x = std::max<LONG>(x, std::max<LONG>(screen.left, 0));
    y = std::max<LONG>(y, std::max<LONG>(screen.top, 0));
    return POINT{x, y};
}

void CentreWindow(HWND window, HWND over) {
    if (over == nullptr) over = GetParent(window);
    RECT target;
    if (over == nullptr || !GetWindowRect(over, &target)) {
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &target, 0);
    }
    RECT own;
    if (!GetWindowRect(window, &own)) return;
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const POINT at = CentredPosition(target, own.right - own.left, own.bottom - own.top, screen);
    SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace pellam::installer
