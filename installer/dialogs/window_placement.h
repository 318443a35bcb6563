#pragma once
// Centring a window over another, its parent, or the desktop, kept on the
// screen.

#include <windows.h>

namespace pellam::installer {

// The top-left corner that centres a `width` x `height` window over `over`
// and keeps it inside `screen` (never left of or above its origin).
POINT CentredPosition(const RECT& over, int width, int height, const RECT& screen);

// Moves `window` to the centre of `over`; a null `over` means the window's
// parent, or the desktop when it has none.
void CentreWindow(HWND window, HWND over = nullptr);

}  // namespace pellam::installer
