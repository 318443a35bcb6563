/*
 * Turns a dialog's static control into a percentage bar by replacing its window procedure. attach
 * stores the object's address as a window property, and Procedure uses it to find the object,
 * paints the control itself and passes other messages on. The setters change the state and
 * invalidate the control; the drawing happens in paint, during WM_PAINT. The window holds a plain
 * pointer, so the object must stay in place until detach, which the destructor also calls.
 */
#include "installer/gauge/gauge.h"

#include <cstdio>

#include "platform/win32/owned_handle.h"

namespace pellam::installer {

namespace {

// The control's object, found from its window during its own messages.
const char kGaugeProperty[] = "CvGaugeObject";

}  // namespace

bool Gauge::attach(HWND dialog, int id, COLORREF fill) {
    detach();
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) return false;
    control_ = control;
    fill_ = fill;
    // The property is set before the procedure is swapped, so that the first message to reach
    // Procedure already finds its object.
    SetPropA(control_, kGaugeProperty, this);
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Gauge::Procedure)));
    InvalidateRect(control_, nullptr, TRUE);
    return true;
}

void Gauge::detach() {
    if (control_ == nullptr) return;
    if (IsWindow(control_)) {
        SetWindowLongPtrA(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        RemovePropA(control_, kGaugeProperty);
    }
    // Clearing the handle makes a second detach do nothing, as when the destructor runs after
    // WM_NCDESTROY.
    control_ = nullptr;
    previous_ = nullptr;
}

bool Gauge::setValue(int value) {
    if (value < 0 || value > 100) return false;
    if (value == value_) return true;
    // The value is kept without a control too and shows once one is attached.
    value_ = value;
    if (control_ != nullptr) {
        InvalidateRect(control_, nullptr, FALSE);
        // Sends WM_PAINT directly, so the bar moves even while the caller is busy and runs no
        // message loop.
        UpdateWindow(control_);
    }
    return true;
}

void Gauge::setFill(COLORREF fill) {
    fill_ = fill;
    if (control_ != nullptr) InvalidateRect(control_, nullptr, FALSE);
}

void Gauge::paint(HDC dc) const {
    RECT client;
    GetClientRect(control_, &client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    const bool vertical = height > width;
    RECT filled = client, rest = client;
    if (vertical) {
        // The two parts share an edge and cover the whole client area: at a height of 200 and a
        // value of 25, the filled part runs from 150 to 200.
        filled.top = client.bottom - MulDiv(height, value_, 100);
        rest.bottom = filled.top;
    } else {
        filled.right = client.left + MulDiv(width, value_, 100);
        rest.left = filled.right;
    }
    win32::OwnedGdiObject fillBrush(CreateSolidBrush(fill_));
    FillRect(dc, &filled, static_cast<HBRUSH>(fillBrush.get()));
    FillRect(dc, &rest, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    char label[8];
    std::snprintf(label, sizeof label, "%d%%", value_);
    LOGFONTA font{};
    // Nine points in pixels, negative to ask for character height rather than cell height: 96 dpi
    // gives -12.
    font.lfHeight = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
    font.lfWeight = FW_NORMAL;
    if (vertical) {
        // Angles are in tenths of a degree, so the text is turned by 90 degrees.
        font.lfEscapement = font.lfOrientation = 900;
        lstrcpyA(font.lfFaceName, "Arial");
    } else {
        lstrcpyA(font.lfFaceName, "MS Sans Serif");
    }
    win32::OwnedGdiObject labelFont(CreateFontIndirectA(&font));
    HGDIOBJ previousFont = SelectObject(dc, labelFont.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    SIZE extent{};
    // The extent is that of unturned text: on a vertical gauge cx runs along the height and cy
    // across the width.
    GetTextExtentPoint32A(dc, label, lstrlenA(label), &extent);
    if (vertical) {
        // Turned text runs upwards from its reference point.
        TextOutA(dc, client.left + (width - extent.cy) / 2, client.top + (height + extent.cx) / 2, label,
                 lstrlenA(label));
    } else {
        TextOutA(dc, client.left + (width - extent.cx) / 2, client.top + (height - extent.cy) / 2, label,
                 lstrlenA(label));
    }
    // The label font must leave the device context before its owner deletes it at the end of the
    // scope.
    SelectObject(dc, previousFont);
}

LRESULT CALLBACK Gauge::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* gauge = static_cast<Gauge*>(GetPropA(window, kGaugeProperty));
    if (gauge == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    // Copied first, because detach clears the member and the last message still has to reach the
    // former procedure.
    const WNDPROC previous = gauge->previous_;
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            gauge->paint(dc);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            // Claims the background as erased; paint covers every pixel, and erasing first would
            // flicker.
            return 1;
        case kGetValueMessage:
            return gauge->value_;
        case WM_NCDESTROY:
            gauge->detach();
            return CallWindowProcA(previous, window, message, wParam, lParam);
        default:
            return CallWindowProcA(previous, window, message, wParam, lParam);
    }
}

}  // namespace pellam::installer
