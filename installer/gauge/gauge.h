#pragma once
// The gauge: a static control of a dialog template, subclassed to show a
// value of 0 to 100 per cent as a filled bar with its "%d%%" label. Used by
// the install screen's decorative gauges, the progress window and the
// uninstaller's dialogs.

#include <windows.h>

namespace pellam::installer {

class Gauge {
public:
    static constexpr COLORREF kDefaultFill = RGB(192, 192, 192);
    // Answers the value to any process (wParam, lParam unused); for tools
    // and tests that look at a running installer.
    static constexpr UINT kGetValueMessage = WM_USER + 0x4741;

    Gauge() = default;
    ~Gauge() { detach(); }
    Gauge(const Gauge&) = delete;
    Gauge& operator=(const Gauge&) = delete;

    // Takes over the static control `id` of `dialog`; false when there is
    // no such control.
    bool attach(HWND dialog, int id, COLORREF fill = kDefaultFill);
    // Gives the control its own procedure back (also done on its WM_NCDESTROY).
    void detach();

    // Refuses values outside 0 to 100; the same value changes nothing; any
    // other value repaints at once.
    bool setValue(int value);
    int value() const { return value_; }
    void setFill(COLORREF fill);
    HWND window() const { return control_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint(HDC dc) const;

    HWND control_ = nullptr;
    WNDPROC previous_ = nullptr;
    int value_ = 0;
    COLORREF fill_ = kDefaultFill;
};

}  // namespace pellam::installer
