#include "core/installer/screen/screen_geometry.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace pellam::installer {

// Adding half the divisor rounds correctly only on a positive number, so the sign is taken off
// first and put back last: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 * 1 / 2 gives -3.
int MulDiv(int value, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    const std::int64_t half = (denominator < 0 ? -static_cast<std::int64_t>(denominator) : denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t magnitude = (product < 0 ? -product : product) + half;
    const std::int64_t quotient = magnitude / (denominator < 0 ? -static_cast<std::int64_t>(denominator) : denominator);
    const std::int64_t result = negative ? -quotient : quotient;
    if (result > INT_MAX || result < INT_MIN) return -1;
    return static_cast<int>(result);
}

namespace {

int Channel(Colour colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// Each term is rounded separately, so the sum can differ slightly from the exact value; the clamp
// keeps it within a byte. Corners 0, 100, 50, 200 at the middle give 0 + 50 + 25 + 13 = 88.
int Interpolate(int tl, int tr, int bl, int br, int x, int y, int width, int height) {
    const int value = tl + MulDiv(tr - tl, x, width) + MulDiv(bl - tl, y, height) +
                      MulDiv(MulDiv(tl + br - bl - tr, x, width), y, height);
    return std::clamp(value, 0, 255);
}

}  // namespace

Colour GradientColour(const GradientCorners& c, int x, int y, int width, int height) {
    // MulDiv would answer -1 for a zero extent and spoil the colour.
    if (width <= 0 || height <= 0) return c.topLeft;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const int shift = 8 * i;
        channels[i] = Interpolate(Channel(c.topLeft, shift), Channel(c.topRight, shift), Channel(c.bottomLeft, shift),
                                  Channel(c.bottomRight, shift), x, y, width, height);
    }
    return Rgb(channels[0], channels[1], channels[2]);
}

// With both pairs equal, the x terms of Interpolate are zero and the colour depends on y alone.
bool GradientInBands(const GradientCorners& c) { return c.topLeft == c.topRight && c.bottomLeft == c.bottomRight; }

ScreenRect ScreenWindowRect(int windowMode, int widthPerMille, int heightPerMille, int framedBitmapWidth,
                            int framedBitmapHeight, int screenWidth, int screenHeight) {
    int width = screenWidth, height = screenHeight;
    switch (windowMode) {
        case 1: return ScreenRect{0, 0, screenWidth, screenHeight};
        case 2:
            width = framedBitmapWidth;
            height = framedBitmapHeight;
            break;
        case 3:
            width = MulDiv(widthPerMille, screenWidth, 1000);
            height = MulDiv(heightPerMille, screenHeight, 1000);
            break;
        default: break;
    }
    // A bitmap larger than the screen is cut to it, which puts left and top at 0.
    width = std::clamp(width, 0, screenWidth);
    height = std::clamp(height, 0, screenHeight);
    const int left = (screenWidth - width) / 2, top = (screenHeight - height) / 2;
    return ScreenRect{left, top, left + width, top + height};
}

ScreenRect GadgetButtonRect(int x, int y, int width, int height, int clientLeft, int clientTop, int clientWidth,
                            int clientHeight) {
    const int left = clientLeft + PerMille(x, clientWidth), top = clientTop + PerMille(y, clientHeight);
    const int fullWidth = PerMille(width, clientWidth), fullHeight = PerMille(height, clientHeight);
    // 100 per mille of 800 pixels is 80, cut to 63 and shifted right by (80 - 63) / 2 = 8.
    const int w = std::min(fullWidth, kGadgetMaxWidth), h = std::min(fullHeight, kGadgetMaxHeight);
    const int l = left + (fullWidth - w) / 2, t = top + (fullHeight - h) / 2;
    return ScreenRect{l, t, l + w, t + h};
}

bool GaugeJitter::due(std::uint32_t now) {
    // Unsigned subtraction measures across a wrap of the tick count.
    if (now - last_ < kInterval) return false;
    last_ = now;
    return true;
}

std::string BitmapVariantName(const std::string& path, const char* suffix) {
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory, so the suffix goes at the end.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

int ScaledCharacterWidth(int averageWidth, int measuredWidth, int targetWidth) {
    if (measuredWidth <= 0) return averageWidth;
    // The floor of 1 also replaces MulDiv's -1 for a result that does not fit.
    return std::max(1, MulDiv(averageWidth, targetWidth, measuredWidth));
}

}  // namespace pellam::installer
