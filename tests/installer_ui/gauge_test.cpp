// The gauge control: the values it takes and refuses, and what it paints,
// read back from the screen.

#include <gtest/gtest.h>

#include <windows.h>

#include "installer/gauge/gauge.h"
#include "installer/resources/template_ids.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/owned_handle.h"
#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

// A dialog procedure that handles no message, which leaves everything to the default dialog
// handling.
INT_PTR CALLBACK Silent(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A shown window with one static control of the given size, to paint into.
class GaugeWindow {
public:
    // The window is topmost so that other windows do not cover the pixels read back. It is 20
    // larger than the control each way, which leaves a border of 10 around it.
    GaugeWindow(int width, int height) {
        window_ = CreateWindowExA(WS_EX_TOPMOST, "Static", "", WS_POPUP | WS_VISIBLE, 10, 10, width + 20,
                                  height + 20, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        // For a child window the menu parameter carries the control's id, by which GetDlgItem
        // finds it later.
        CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 10, width, height, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId)), GetModuleHandleA(nullptr), nullptr);
    }
    ~GaugeWindow() { DestroyWindow(window_); }
    HWND window() const { return window_; }
    static constexpr int kId = 104;

    // Takes coordinates of the control's client area. UpdateWindow has any pending paint done
    // first, since GetPixel would otherwise return what was there before.
    COLORREF pixel(int x, int y) {
        HWND control = GetDlgItem(window_, kId);
        UpdateWindow(control);
        HDC dc = GetDC(control);
        const COLORREF colour = GetPixel(dc, x, y);
        ReleaseDC(control, dc);
        return colour;
    }

private:
    HWND window_ = nullptr;
};

void Pump() { win32::DispatchWaitingMessages(win32::KeyTranslation::Off); }

TEST(Gauge, RefusesValuesOutside0To100AndKeepsItsValue) {
    // The host is declared before the gauge, so the gauge is destroyed first, while its control
    // still exists.
    GaugeWindow host(200, 20);
    Gauge gauge;
    ASSERT_TRUE(gauge.attach(host.window(), GaugeWindow::kId));
    EXPECT_TRUE(gauge.setValue(40));
    // 101 and -1 lie one step outside either end of the range; after both refusals the 40 must
    // still stand.
    EXPECT_FALSE(gauge.setValue(101));
    EXPECT_FALSE(gauge.setValue(-1));
    EXPECT_EQ(gauge.value(), 40);
    EXPECT_EQ(SendMessageA(gauge.window(), Gauge::kGetValueMessage, 0, 0), 40) << "asked through its window";
    EXPECT_FALSE(gauge.attach(host.window(), 999)) << "no such control";
}

// The control's shape decides the direction: the wide one fills from the left, the tall one from
// the bottom. Samples are taken far from the edge of the filled part, so rounding there does not
// matter.
TEST(Gauge, FillsFromTheLeftOrFromTheBottom) {
    const COLORREF cyan = RGB(0, 255, 255), white = RGB(255, 255, 255);
    {
        GaugeWindow host(200, 20);
        Gauge gauge;
        ASSERT_TRUE(gauge.attach(host.window(), GaugeWindow::kId, cyan));
        gauge.setValue(50);
        Pump();
        EXPECT_EQ(host.pixel(10, 2), cyan) << "left of the value";
        EXPECT_EQ(host.pixel(190, 2), white) << "right of the value";
        // No messages are dispatched between this and the next read: the new value must already
        // have marked the control for painting, so that the UpdateWindow in pixel() is enough.
        gauge.setValue(100);
        EXPECT_EQ(host.pixel(190, 2), cyan) << "repainted at once";
    }
    {
        GaugeWindow host(20, 200);
        Gauge gauge;
        ASSERT_TRUE(gauge.attach(host.window(), GaugeWindow::kId, cyan));
        // 25 of 100 on a height of 200 fills the lowest 50 rows, 150 to 199. Row 195 lies inside
        // them, row 5 far above.
        gauge.setValue(25);
        Pump();
        EXPECT_EQ(host.pixel(2, 195), cyan) << "the bottom quarter";
        EXPECT_EQ(host.pixel(2, 5), white) << "the top";
    }
}

TEST(Gauge, ServesTheGaugeDialogOfTheLanguageModule) {
    const std::string path = pellam::test::BuildDirectory() + "\\languages\\cvenu.dll";
    win32::OwnedModule module(LoadLibraryA(path.c_str()));
    // Must stop here on failure: with a null module, CreateDialogParamA would look for the
    // template in the test program itself.
    ASSERT_TRUE(module);
    HWND dialog = CreateDialogParamA(module.get(), "DLGGAUGE", nullptr, Silent, 0);
    ASSERT_NE(dialog, nullptr);
    Gauge first, second;
    EXPECT_TRUE(first.attach(dialog, IDC_GAUGE_FIRST, RGB(0, 255, 0)));
    EXPECT_TRUE(second.attach(dialog, IDC_GAUGE_SECOND, RGB(255, 0, 0)));
    EXPECT_TRUE(first.setValue(77));
    EXPECT_TRUE(second.setValue(90));
    // Destroying the dialog hands the controls back without a stale object.
    DestroyWindow(dialog);
    // The gauges outlive the dialog in this test, so each must have noticed the end of its window
    // and forgotten the handle before its own destructor runs.
    EXPECT_EQ(first.window(), nullptr);
    EXPECT_EQ(second.window(), nullptr);
}

}  // namespace
}  // namespace pellam::installer
