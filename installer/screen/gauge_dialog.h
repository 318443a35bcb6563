#pragma once
// The install screen's two decorative gauges ("DLGGAUGE"): they start at 77
// and 90 and, while files are copied, jump to new values between 70 and 100
// at most every 200 ms.

#include <windows.h>

#include <cstdint>

#include "core/installer/screen/screen_geometry.h"
#include "installer/dialogs/dialog_base.h"
#include "installer/gauge/gauge.h"

namespace pellam::installer {

class GaugeDialog : public DialogBase {
public:
    // Centred on the point (x, y) given per mille of the screen's client area.
    bool create(HWND screen, int x, int y, COLORREF first, COLORREF second);
    void destroy() { destroyWindow(); }
    // Called after every chunk of copied data.
    void jitter(std::uint32_t now);
    int firstValue() const { return first_.value(); }
    int secondValue() const { return second_.value(); }

protected:
    INT_PTR dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND screen_ = nullptr;
    int x_ = 0, y_ = 0;
    COLORREF firstColour_ = 0, secondColour_ = 0;
    Gauge first_, second_;
    GaugeJitter timing_{0};
};

}  // namespace pellam::installer
