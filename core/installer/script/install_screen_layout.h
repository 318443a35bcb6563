#pragma once
// The install screen's description as the script stores it: window mode
// and size, background, titles, picture, metafile, gauges, the three gadget
// buttons and the background bitmap. Positions and sizes are per mille of
// the screen window's client area. The defaults are the authoring tool's.

#include <cstdint>
#include <string>
#include <vector>

#include "core/installer/script/field_io.h"

namespace pellam::installer {

constexpr std::int32_t ScreenRgb(int r, int g, int b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
                                     (static_cast<std::uint32_t>(b) << 16));
}
// WS_POPUP, the screen window's default style.
constexpr std::int32_t kScreenPopupStyle = static_cast<std::int32_t>(0x80000000u);

// A bitmap file with its colour-depth variants ("a256.bmp", "a64k.bmp").
struct BitmapSource {
    std::int32_t colourVariants = 0;  // 0 to 2
    std::string path = "c:\\pict.bmp";

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("colourVariants", r.colourVariants) && io.range("colourVariants", r.colourVariants, 0, 2) &&
               io.path("bitmapPath", r.path);
    }
};

// The fields every screen element starts with.
struct ScreenElement {
    std::int32_t x = 450;
    std::int32_t y = 450;
    std::int32_t width = 100;
    std::int32_t height = 100;
    std::int32_t shown = 0;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("x", r.x) && io.integer("y", r.y) && io.integer("width", r.width) &&
               io.integer("height", r.height) && io.integer("shown", r.shown);
    }
};

struct ScreenTitle {
    ScreenElement element{30, 30, 758, 140, 1};
    std::int32_t shadowMode = 2;  // 0 none, 1 white half offset, 2 black full offset
    std::int32_t bold = 1;
    std::int32_t italic = 1;
    std::string text = "Corvane Installer";
    std::string fontFace = "Arial";
    std::int32_t color = ScreenRgb(0, 255, 0);

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return ScreenElement::Fields(io, r.element) && io.integer("shadowMode", r.shadowMode) &&
               io.integer("bold", r.bold) && io.integer("italic", r.italic) && io.text("text", r.text) &&
               io.text("fontFace", r.fontFace) && io.int32("color", r.color);
    }
};

struct ScreenPicture {
    ScreenElement element;
    std::int32_t placement = 0;  // 0 natural size centred on (x, y), 1 stretched into the rectangle
    std::int32_t keyColor = 0;
    std::int32_t keyTolerance = 0;
    std::int32_t transparent = 0;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return ScreenElement::Fields(io, r.element) && io.integer("placement", r.placement) &&
               io.range("placement", r.placement, 0, 1) && io.integer("keyColor", r.keyColor) &&
               io.range("keyColor", r.keyColor, 0, INT32_MAX) && io.integer("keyTolerance", r.keyTolerance) &&
               io.range("keyTolerance", r.keyTolerance, 0, INT32_MAX) && io.integer("transparent", r.transparent);
    }
};

struct ScreenMetafile {
    ScreenElement element;
    std::string path = "c:\\picture.wmf";

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return ScreenElement::Fields(io, r.element) && io.path("metafilePath", r.path);
    }
};

// Position and visibility only (no size), then the two fill colours.
struct ScreenGauges {
    std::int32_t x = 100;
    std::int32_t y = 750;
    std::int32_t shown = 1;
    std::int32_t firstColor = ScreenRgb(0, 255, 0);
    std::int32_t secondColor = ScreenRgb(255, 0, 0);

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("x", r.x) && io.integer("y", r.y) && io.integer("shown", r.shown) &&
               io.int32("firstColor", r.firstColor) && io.int32("secondColor", r.secondColor);
    }
};

struct InstallScreen {
    std::int32_t windowMode = 0;  // 0 full screen, 1 maximized, 2 bitmap size, 3 per-mille size
    std::int32_t windowWidth = 800;
    std::int32_t windowHeight = 800;
    std::int32_t backgroundKind = 0;  // 0 gradient, 1 bitmap tiled, 2 bitmap stretched
    std::int32_t windowStyle = kScreenPopupStyle;
    std::vector<ScreenTitle> titles;
    std::vector<std::int32_t> scriptRefs;  // kept as stored
    std::int32_t gradientTopLeft = ScreenRgb(0, 0, 160);
    std::int32_t gradientTopRight = ScreenRgb(0, 0, 32);
    std::int32_t gradientBottomLeft = ScreenRgb(0, 0, 32);
    std::int32_t gradientBottomRight = ScreenRgb(0, 0, 32);
    ScreenPicture picture;
    ScreenMetafile metafile;
    ScreenGauges gauges;
    ScreenElement exitButton{900, 920, 90, 65, 1};
    ScreenElement helpButton{900, 840, 90, 65, 1};
    ScreenElement minimizeButton{900, 760, 90, 65, 1};
    BitmapSource bitmapFile;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        if (!(io.integer("windowMode", r.windowMode) && io.range("windowMode", r.windowMode, 0, 3) &&
              io.integer("windowWidth", r.windowWidth) && io.range("windowWidth", r.windowWidth, 0, INT32_MAX) &&
              io.integer("windowHeight", r.windowHeight) &&
              io.range("windowHeight", r.windowHeight, 0, INT32_MAX) &&
              io.integer("backgroundKind", r.backgroundKind) && io.range("backgroundKind", r.backgroundKind, 0, 2) &&
              io.int32("windowStyle", r.windowStyle))) {
            return false;
        }
        return WalkList(io, "titles", r.titles, [&](auto& title) { return ScreenTitle::Fields(io, title); }) &&
               io.indexes("scriptRefs", r.scriptRefs) && io.int32("gradientTopLeft", r.gradientTopLeft) &&
               io.int32("gradientTopRight", r.gradientTopRight) &&
               io.int32("gradientBottomLeft", r.gradientBottomLeft) &&
               io.int32("gradientBottomRight", r.gradientBottomRight) && WalkGroup(io, "picture", r.picture) &&
               WalkGroup(io, "metafile", r.metafile) && WalkGroup(io, "gauges", r.gauges) &&
               WalkGroup(io, "exitButton", r.exitButton) && WalkGroup(io, "helpButton", r.helpButton) &&
               WalkGroup(io, "minimizeButton", r.minimizeButton) && WalkGroup(io, "bitmapFile", r.bitmapFile);
    }
};

}  // namespace pellam::installer
