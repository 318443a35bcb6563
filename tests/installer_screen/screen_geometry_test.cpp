// The install screen's arithmetic: MulDiv as Windows rounds it (checked
// against the system's own under Wine), the gradient, the window's size by
// mode, the gadget buttons' places and the gauges' jitter.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/installer/screen/screen_geometry.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pellam::installer {
namespace {

// Runs the screen arithmetic on fixed inputs, with no window opened. MulDiv and the window sizes
// are table-driven: a case struct feeds a parameterized test, and PrintTo and the name lambda show
// each case by its name. The gradient, gadget button, gauge, title and bitmap tests call their
// functions directly with worked values. The jitter objects remember the time of their last
// change, so the order of calls on one object matters.
struct MulDivCase {
    const char* name;
    int value, numerator, denominator, expected;
};

void PrintTo(const MulDivCase& c, std::ostream* out) { *out << c.name; }

class MulDivTest : public ::testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivTest, RoundsHalfAwayFromZero) {
    const MulDivCase& c = GetParam();
    EXPECT_EQ(pellam::installer::MulDiv(c.value, c.numerator, c.denominator), c.expected);
#ifdef _WIN32
    EXPECT_EQ(::MulDiv(c.value, c.numerator, c.denominator), c.expected) << "the system's own MulDiv";
#endif
}

// The product may pass 32 bits as long as the quotient fits: 2000000000 * 3 = 6000000000, divided
// by 4 is 1500000000. A quotient of 4000000000 does not fit an int and gives -1, as does a zero
// denominator. -1 can also be a true result, as for -1 * 1 / 2. The sign is that of the whole
// fraction: 5 / -2 = -2.5 becomes -3.
const MulDivCase kMulDiv[] = {
    {"Exact", 500, 800, 1000, 400},
    {"HalfRoundsUp", 1, 1, 2, 1},
    {"NegativeHalfRoundsDown", -1, 1, 2, -1},
    {"BelowHalf", 1, 1, 3, 0},
    {"NegativeDenominator", 5, 1, -2, -3},
    {"LargeProduct", 2000000000, 3, 4, 1500000000},
    {"Overflow", 2000000000, 2, 1, -1},
    {"DivisionByZero", 5, 5, 0, -1},
};

INSTANTIATE_TEST_SUITE_P(Values, MulDivTest, ::testing::ValuesIn(kMulDiv),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr GradientCorners kDefaultGradient{Rgb(0, 0, 160), Rgb(0, 0, 32), Rgb(0, 0, 32), Rgb(0, 0, 32)};

TEST(Gradient, CornersAndCentre) {
    const GradientCorners c{Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 255)};
    EXPECT_EQ(GradientColour(c, 0, 0, 640, 480), c.topLeft);
    EXPECT_EQ(GradientColour(c, 640, 0, 640, 480), c.topRight);
    EXPECT_EQ(GradientColour(c, 0, 480, 640, 480), c.bottomLeft);
    EXPECT_EQ(GradientColour(c, 640, 480, 640, 480), c.bottomRight);
    // Half way, each of the three rounded terms of the red channel rounds
    // half away from zero: 255 - 128 - 128 + 128.
    EXPECT_EQ(GradientColour(c, 320, 240, 640, 480), Rgb(127, 128, 128));
    // The default blue gradient darkens from the top-left corner.
    EXPECT_EQ(GradientColour(kDefaultGradient, 0, 0, 800, 600), Rgb(0, 0, 160));
    // Blue by the same sum: 160 - 64 - 64, plus a quarter of 160 - 32 - 32 + 32 = 128, which is
    // 32, gives 64.
    EXPECT_EQ(GradientColour(kDefaultGradient, 400, 300, 800, 600), Rgb(0, 0, 64));
}

TEST(Gradient, BandsWhenTopAndBottomCornersAgree) {
    const GradientCorners bands{Rgb(10, 20, 30), Rgb(10, 20, 30), Rgb(200, 100, 0), Rgb(200, 100, 0)};
    // With equal left and right corners the terms that depend on x are zero, so a whole row has
    // one colour.
    EXPECT_TRUE(GradientInBands(bands));
    EXPECT_FALSE(GradientInBands(kDefaultGradient));
    // Along a band the colour does not change.
    EXPECT_EQ(GradientColour(bands, 0, 100, 640, 480), GradientColour(bands, 639, 100, 640, 480));
    const GradientCorners single{Rgb(1, 2, 3), Rgb(1, 2, 3), Rgb(1, 2, 3), Rgb(1, 2, 3)};
    EXPECT_TRUE(GradientInBands(single));
    EXPECT_EQ(GradientColour(single, 333, 222, 640, 480), Rgb(1, 2, 3));
}

TEST(Gradient, ClampedToTheChannelRange) {
    // Extrapolating past the area cannot leave 0..255.
    const GradientCorners c{Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(0, 0, 0)};
    // Red at x = 2000 would be 255 * 2000 / 640, about 797, before the clamp brings it to 255.
    const Colour beyond = GradientColour(c, 2000, 0, 640, 480);
    EXPECT_EQ(beyond, Rgb(255, 255, 255));
}

struct WindowCase {
    const char* name;
    int mode, widthPerMille, heightPerMille, bitmapWidth, bitmapHeight;
    ScreenRect expected;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class ScreenWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ScreenWindowTest, SizedByModeWithinTheScreen) {
    const WindowCase& c = GetParam();
    EXPECT_EQ(ScreenWindowRect(c.mode, c.widthPerMille, c.heightPerMille, c.bitmapWidth, c.bitmapHeight, 1024, 768),
              c.expected);
}

// After the mode come width and height per mille, bitmap width and height, then the expected left,
// top, right and bottom. Centring drops the half pixel: (768 - 507) / 2 = 130.5 gives 130, and 130
// + 507 = 637. Sizes past the 1024 x 768 screen are cut to it.
const WindowCase kWindows[] = {
    {"FullScreen", 0, 800, 800, 0, 0, {0, 0, 1024, 768}},
    {"Maximized", 1, 800, 800, 0, 0, {0, 0, 1024, 768}},
    {"BitmapSizeCentred", 2, 800, 800, 648, 507, {188, 130, 836, 637}},
    {"BitmapLargerThanTheScreen", 2, 800, 800, 1300, 900, {0, 0, 1024, 768}},
    {"PerMilleCentred", 3, 500, 500, 0, 0, {256, 192, 768, 576}},
    {"PerMilleBeyondTheScreen", 3, 1200, 1200, 0, 0, {0, 0, 1024, 768}},
};

INSTANTIATE_TEST_SUITE_P(Modes, ScreenWindowTest, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GadgetButtons, LimitedTo63By39AndCentredInTheirRectangle) {
    // The default exit button, (900, 920) 90 x 65 per mille of 800 x 600:
    // 72 x 39 pixels at (720, 552), limited to 63 wide.
    const ScreenRect exit = GadgetButtonRect(900, 920, 90, 65, 0, 0, 800, 600);
    // Of the 9 pixels cut from the width, 4 go on the left: 720 + 4 = 724, and 724 + 63 = 787.
    EXPECT_EQ(exit, (ScreenRect{724, 552, 787, 591}));
    // A small rectangle keeps its own size; the client's screen origin moves it.
    const ScreenRect small = GadgetButtonRect(100, 100, 20, 20, 50, 40, 1000, 1000);
    EXPECT_EQ(small, (ScreenRect{150, 140, 170, 160}));
}

TEST(GaugeJitter, ChangesAtMostEvery200Milliseconds) {
    GaugeJitter jitter(1000);
    EXPECT_FALSE(jitter.due(1100));
    EXPECT_FALSE(jitter.due(1199));
    // A true answer also restarts the interval, so asking changes the object: the next true comes
    // at 1400.
    EXPECT_TRUE(jitter.due(1200));
    EXPECT_FALSE(jitter.due(1399)) << "measured from the last change";
    EXPECT_TRUE(jitter.due(1400));
    // As an unsigned 32-bit difference the elapsed time stays right when the counter passes zero:
    // 0x50 - 0xFFFFFFF0 is 0x60, or 96.
    GaugeJitter wrapping(0xFFFFFFF0u);
    EXPECT_FALSE(wrapping.due(0x00000050u)) << "96 ms later, across the wrap";
    EXPECT_TRUE(wrapping.due(0x000000D8u)) << "232 ms later";
    EXPECT_EQ(GaugeJitter::Value(0), 70);
    EXPECT_EQ(GaugeJitter::Value(32767), 100);
}

TEST(Titles, CharacterWidthScaledToSpanTheTitleWidth) {
    // A title 500 per mille wide in an 800-pixel window spans 400 pixels,
    // whether it measured 300 or 600 at the font's own width.
    EXPECT_EQ(ScaledCharacterWidth(9, 300, 400), 12);
    EXPECT_EQ(ScaledCharacterWidth(9, 600, 400), 6);
    EXPECT_EQ(ScaledCharacterWidth(9, 0, 400), 9) << "an empty text keeps its font";
    // 9 * 1 / 4000 rounds to 0 and is raised to 1.
    EXPECT_EQ(ScaledCharacterWidth(9, 4000, 1), 1) << "never a zero width, which means the font's own";
}

TEST(BackgroundBitmap, ColourVariantsByDisplayDepth) {
    const auto all = [](const std::string&) { return true; };
    const auto only256 = [](const std::string& p) { return p == "c:\\art\\a256.bmp"; };
    const auto none = [](const std::string&) { return false; };
    const std::string path = "c:\\art\\a.bmp";
    // The first argument caps the variants: 2 tries the 64k file, then the 256 one, then the plain
    // path; 1 starts at 256; 0 takes the plain path.
    EXPECT_EQ(BitmapVariantPath(2, path, 32, all), "c:\\art\\a64k.bmp");
    EXPECT_EQ(BitmapVariantPath(2, path, 32, only256), "c:\\art\\a256.bmp") << "no 64k file";
    EXPECT_EQ(BitmapVariantPath(2, path, 16, all), "c:\\art\\a256.bmp") << "16 bits: no 64k";
    EXPECT_EQ(BitmapVariantPath(1, path, 32, all), "c:\\art\\a256.bmp");
    EXPECT_EQ(BitmapVariantPath(1, path, 4, all), path) << "fewer than 8 bits";
    EXPECT_EQ(BitmapVariantPath(0, path, 32, all), path);
    EXPECT_EQ(BitmapVariantPath(2, path, 32, none), path);
    // The dot in "v1.0" belongs to a directory, so the suffix goes on the end of the name.
    EXPECT_EQ(BitmapVariantName("c:\\v1.0\\pict", "256"), "c:\\v1.0\\pict256") << "no extension";
}

}  // namespace
}  // namespace pellam::installer
