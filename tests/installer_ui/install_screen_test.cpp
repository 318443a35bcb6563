// The install screen as it appears: its gradient and titles read back from
// the display, its size by window mode, its gadget buttons pressed from
// outside, and the decorative gauges' timing.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/installer/screen/screen_geometry.h"
#include "installer/langset/language_module.h"
#include "installer/screen/install_screen.h"
#include "tests/installer_ui/ui_host_driver.h"
#include "tests/support/test_files.h"
#include "tests/support/window_driver.h"

namespace pellam::test {
namespace {

using namespace std::chrono_literals;

// Puts the fixed options in front of the test's own, so Screen({"--mode", "3"}) becomes --language
// DIR --english screen --mode 3.
std::vector<std::string> Screen(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--language", LanguagesDirectory(), "--english", "screen"});
    return arguments;
}

// Asks for the host's report before looking for windows, so the search is not made ahead of the
// screen. Null means either that the host did not report ready or that it has no window of this
// class; callers print the host's output to tell which.
HWND ScreenWindow(UiHost& host) {
    if (host.value("screen") != "ready") return nullptr;
    const std::vector<HWND> screens = TopLevelWindows(host.pid(), "wndclasscvbk");
    return screens.empty() ? nullptr : screens.back();
}

// The client area of the install screen `host` shows, once it has had
// time to paint; nothing when no screen came.
std::optional<RECT> PaintedScreen(UiHost& host) {
    HWND screen = ScreenWindow(host);
    if (screen == nullptr) return std::nullopt;
    RECT client;
    GetClientRect(screen, &client);
    // The painting happens in another process, which gives no sign when it is done, hence the
    // fixed wait. The rectangle starts at 0,0, so right and bottom are the width and height. The
    // pixel tests use its coordinates directly on the display, which holds only while the client
    // area begins at the display's top left corner.
    SleepMilliseconds(300);
    return client;
}

// Reads the display itself, not a window, so anything lying over the install screen would be read
// instead. A point outside the display yields CLR_INVALID.
COLORREF ScreenPixel(int x, int y) {
    HDC dc = GetDC(nullptr);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(nullptr, dc);
    return colour;
}

// The pixels of a screen rectangle, as 0x00rrggbb, row by row.
std::vector<std::uint32_t> CaptureScreen(int left, int top, int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 is the top one and a pixel is found at
    // y * width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, which lets one memcpy move the whole picture.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
    // GDI may batch its calls; the flush makes sure the BitBlt has been carried out before the
    // bits are read directly.
    GdiFlush();
    std::memcpy(pixels.data(), bits, pixels.size() * sizeof(std::uint32_t));
    // `bits` belongs to the section and is gone once it is deleted, so the copy comes first. The
    // old bitmap is selected back because one still selected into a device context cannot be
    // deleted.
    SelectObject(memory, previous);
    DeleteObject(section);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The display may hold fewer bits than a COLORREF: compare what it shows.
bool SameOnDisplay(COLORREF a, COLORREF b) {
    // Eight is the step between neighbouring values when a channel is shown with five bits. So 200
    // and 208 count as the same, 200 and 209 do not.
    return std::abs(GetRValue(a) - GetRValue(b)) <= 8 && std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 8;
}

// Left and right are equal in each pair of corners, so the colour depends on y alone and two
// points of one row must match wherever they lie.
TEST(InstallScreen, EqualTopAndBottomCornersDrawHorizontalBands) {
    UiHost host(Screen({"--corners", "0x0000C8", "0x0000C8", "0xC80000", "0xC80000"}));
    const std::optional<RECT> painted = PaintedScreen(host);
    ASSERT_TRUE(painted) << host.output();
    const RECT client = *painted;
    const installer::GradientCorners corners{0x0000C8, 0x0000C8, 0xC80000, 0xC80000};
    for (int band : {0, 10, 20}) {
        // The middle row of the band: with cells of 16 pixels, band 10 gives 10 * 16 + 8 = 168.
        const int y = band * installer::kGradientCell + installer::kGradientCell / 2;
        const COLORREF expected = installer::GradientColour(corners, client.right / 2, y, client.right, client.bottom);
        EXPECT_TRUE(SameOnDisplay(ScreenPixel(5, y), expected)) << "band " << band << " at the left";
        EXPECT_TRUE(SameOnDisplay(ScreenPixel(client.right / 3, y), expected)) << "band " << band;
        // Compares the first row of the band with its last, 160 and 175 for band 10, at two
        // different columns. Both colours come from the same display, so they must be equal
        // without tolerance. The literal 16 and 15 rely on kGradientCell being 16.
        EXPECT_EQ(ScreenPixel(5, band * installer::kGradientCell), ScreenPixel(client.right / 3 + 7, band * 16 + 15))
            << "one colour over the whole band";
    }
    EXPECT_NE(ScreenPixel(5, 8), ScreenPixel(5, 16 * 20 + 8)) << "the bands darken downwards";
}

TEST(InstallScreen, FourCornerGradientIsFilledInCells) {
    UiHost host(Screen({"--corners", "0x0000FF", "0x00FF00", "0xFF0000", "0xFFFFFF"}));
    const std::optional<RECT> painted = PaintedScreen(host);
    ASSERT_TRUE(painted) << host.output();
    const RECT client = *painted;
    const installer::GradientCorners corners{0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    // Cell 3,2 has its middle at 56,40 and its corners at 48,32 and 63,47. The last cell reaches
    // to 815,655, so the display must be at least 816 x 656 for its pixels to exist.
    for (const auto& [cx, cy] : {std::pair{3, 2}, std::pair{30, 20}, std::pair{50, 40}}) {
        const int x = cx * 16 + 8, y = cy * 16 + 8;
        const COLORREF expected = installer::GradientColour(corners, x, y, client.right, client.bottom);
        EXPECT_TRUE(SameOnDisplay(ScreenPixel(x, y), expected)) << "cell " << cx << "," << cy;
        EXPECT_EQ(ScreenPixel(cx * 16, cy * 16), ScreenPixel(cx * 16 + 15, cy * 16 + 15)) << "one colour per cell";
    }
}

// A short and a long text must both span half the width, so the letter size has to follow from the
// width asked for and not from the text.
TEST(InstallScreen, ATitle500PerMilleWideFillsHalfTheWidth) {
    for (const char* text : {"Pellam", "Pellam, the Java IDE for everyone"}) {
        // All four corners are black, so any bright pixel in the captured strip belongs to the
        // title. The numbers after the text are its left, top, width and height in thousandths of
        // the client area.
        UiHost host(Screen({"--corners", "0", "0", "0", "0", "--title", text, "100", "300", "500", "100"}));
        const std::optional<RECT> painted = PaintedScreen(host);
        ASSERT_TRUE(painted) << host.output();
        const RECT client = *painted;
        // The strip to search: on a client area 600 high it starts at 180 and is 60 high.
        const int top = client.bottom * 300 / 1000, height = client.bottom / 10;
        const auto pixels = CaptureScreen(0, top, client.right, height);
        // Starting values beyond both ends: if no pixel qualifies, right stays below left and the
        // assertion after the loops reports it before a share is computed.
        int left = client.right, right = -1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < client.right; ++x) {
                // The middle byte of 0x00rrggbb is green, which is 0 in the background; the
                // threshold of 128 also drops the faint edges of smoothed letters.
                if (((pixels[static_cast<std::size_t>(y) * client.right + x] >> 8) & 0xFF) > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(right, left) << "no title pixels for \"" << text << '"';
        // Both end columns belong to the title, hence the + 1. On a width of 800 a span from 80 to
        // 479 gives 400 / 800 = 0.5.
        const double share = static_cast<double>(right - left + 1) / client.right;
        EXPECT_NEAR(share, 0.5, 0.05) << '"' << text << "\" spans " << right - left + 1 << " of " << client.right;
        EXPECT_NEAR(left, client.right / 10, client.right / 50) << "starts at 100 per mille";
    }
}

TEST(InstallScreen, WindowMode3BeyondTheScreenIsLimitedToIt) {
    UiHost host(Screen({"--mode", "3", "1200", "1200"}));
    HWND screen = ScreenWindow(host);
    ASSERT_NE(screen, nullptr) << host.output();
    RECT r;
    GetWindowRect(screen, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
}

// Null when the process has no gadget window. The strict comparison keeps the first of two that
// end equally low.
HWND LowestGadget(DWORD pid) {
    HWND lowest = nullptr;
    LONG bottom = -1;
    for (HWND w : TopLevelWindows(pid, "wndclasscvgadbtn")) {
        RECT r;
        GetWindowRect(w, &r);
        if (r.bottom > bottom) {
            bottom = r.bottom;
            lowest = w;
        }
    }
    return lowest;
}

TEST(InstallScreen, AGadgetPressedThenDraggedOutStillSendsItsCommand) {
    UiHost host(Screen({}));
    ASSERT_NE(ScreenWindow(host), nullptr) << host.output();
    HWND exit = LowestGadget(host.pid());  // the exit button sits lowest
    ASSERT_NE(exit, nullptr);
    RECT r;
    GetWindowRect(exit, &r);
    EXPECT_LE(r.right - r.left, installer::kGadgetMaxWidth);
    EXPECT_LE(r.bottom - r.top, installer::kGadgetMaxHeight);
    // Posted, because the button belongs to another process and takes the messages from its own
    // queue in this order.
    PostMessageA(exit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // Outside the button, above and to the left. Each half of the parameter holds 16 bits: -40
    // travels as 0xFFD8 and is -40 again when read as a signed value.
    PostMessageA(exit, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-40), static_cast<WORD>(-40)));
    PostMessageA(exit, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-40), static_cast<WORD>(-40)));
    EXPECT_EQ(host.value("command"), "exit");
}

// Creates the window in the test process instead of the host, so that jitter() can be called
// directly and the values read between calls. The module is declared before the screen and so
// stays loaded until after it.
TEST(InstallScreen, GaugesChangeAtMostEvery200Milliseconds) {
    installer::LanguageModule module;
    ASSERT_TRUE(module.loadFrom(LanguagesDirectory(), 3));
    installer::InstallScreen description;
    description.windowMode = 3;
    description.windowWidth = description.windowHeight = 300;
    description.exitButton.shown = description.helpButton.shown = description.minimizeButton.shown = 0;
    installer::InstallScreenWindow screen;
    ASSERT_TRUE(screen.create(description, "Gauges", nullptr, module.handle(), nullptr));
    EXPECT_EQ(screen.gauges().firstValue(), 77);
    EXPECT_EQ(screen.gauges().secondValue(), 90);
    // Calls closer than 200 ms after the dialog opened change nothing.
    for (int i = 0; i < 20; ++i) screen.jitter();
    EXPECT_EQ(screen.gauges().firstValue(), 77);
    EXPECT_EQ(screen.gauges().secondValue(), 90);
    bool changed = false;
    // A new value may happen to equal the old one, so one unchanged round proves nothing; up to
    // five are tried, and the loop ends at the first change. Each wait of 210 ms is just past the
    // 200 ms limit.
    for (int i = 0; i < 5 && !changed; ++i) {
        SleepMilliseconds(210);
        screen.jitter();
        const int first = screen.gauges().firstValue(), second = screen.gauges().secondValue();
        EXPECT_GE(first, 70);
        EXPECT_LE(first, 100);
        EXPECT_GE(second, 70);
        EXPECT_LE(second, 100);
        changed = first != 77 || second != 90;
    }
    EXPECT_TRUE(changed) << "five changes in a row kept both old values";
    screen.destroy();
}

}  // namespace
}  // namespace pellam::test
