#pragma once
// The install screen's arithmetic, apart from the window system: per-mille
// positions, the four-corner gradient, the screen window's size by mode,
// the gadget buttons' places and the decorative gauges' jitter.

#include <cstdint>
#include <string>

namespace pellam::installer {

// Windows' MulDiv: value * numerator / denominator in 64 bits, rounded half
// away from zero; -1 when the denominator is 0 or the result does not fit.
int MulDiv(int value, int numerator, int denominator);

struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const ScreenRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// A position or size in thousandths of an extent, in pixels.
inline int PerMille(int value, int extent) { return MulDiv(value, extent, 1000); }

// Colours as COLORREF values: 0x00bbggrr.
using Colour = std::uint32_t;
constexpr Colour Rgb(int r, int g, int b) {
    return static_cast<Colour>(r & 0xFF) | static_cast<Colour>(g & 0xFF) << 8 | static_cast<Colour>(b & 0xFF) << 16;
}

struct GradientCorners {
    Colour topLeft, topRight, bottomLeft, bottomRight;
};

// The bilinear colour at (x, y) of a width x height area.
Colour GradientColour(const GradientCorners& corners, int x, int y, int width, int height);

// Equal top corners and equal bottom corners: full-width bands suffice.
bool GradientInBands(const GradientCorners& corners);

// The side of the square cells (and the height of the bands) the gradient
// is filled in.
constexpr int kGradientCell = 16;

// The screen window's frame by window mode (0 full screen, 1 maximized,
// 2 the bitmap's size with the frame, 3 per mille of the screen); for all
// modes but 1 limited to the screen and centred on it. `framedBitmap` is the
// bitmap's size already enlarged by the window frame.
ScreenRect ScreenWindowRect(int windowMode, int widthPerMille, int heightPerMille, int framedBitmapWidth,
                            int framedBitmapHeight, int screenWidth, int screenHeight);

// A gadget button: its per-mille rectangle in the screen window's client
// area (at `clientLeft`, `clientTop` on the screen), limited to 63 x 39
// pixels and centred in that rectangle.
constexpr int kGadgetMaxWidth = 63;
constexpr int kGadgetMaxHeight = 39;
ScreenRect GadgetButtonRect(int x, int y, int width, int height, int clientLeft, int clientTop, int clientWidth,
                            int clientHeight);

// The two decorative gauges change at most every 200 ms, to 70..100.
class GaugeJitter {
public:
    static constexpr std::uint32_t kInterval = 200;
    explicit GaugeJitter(std::uint32_t now) : last_(now) {}
    // True (and the time noted) when at least 200 ms have passed; tick
    // counts that wrapped around are measured correctly.
    bool due(std::uint32_t now);
    // A new value from a rand() result of 0..32767.
    static int Value(int random) { return 70 + random * 31 / 32768; }

private:
    std::uint32_t last_;
};

// The bitmap file to load for a reference with colour variants on a display
// of `bitsPerPixel`: "a64k.bmp" (variants 2, 24 bits or more) or "a256.bmp"
// (variants 1 or 2, 8 bits or more) when that file exists, else the path.
template <class Exists>
std::string BitmapVariantPath(int colourVariants, const std::string& path, int bitsPerPixel, Exists exists);
std::string BitmapVariantName(const std::string& path, const char* suffix);

// The average character width that makes a text measured `measuredWidth`
// wide at `averageWidth` span `targetWidth` pixels.
int ScaledCharacterWidth(int averageWidth, int measuredWidth, int targetWidth);

template <class Exists>
std::string BitmapVariantPath(int colourVariants, const std::string& path, int bitsPerPixel, Exists exists) {
    if (colourVariants == 2 && bitsPerPixel >= 24) {
        const std::string deep = BitmapVariantName(path, "64k");
        if (exists(deep)) return deep;
    }
    if ((colourVariants == 1 || colourVariants == 2) && bitsPerPixel >= 8) {
        const std::string palette = BitmapVariantName(path, "256");
        if (exists(palette)) return palette;
    }
    return path;
}

}  // namespace pellam::installer
