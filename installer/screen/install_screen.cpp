/*
 * Builds and paints the full background window of an installation, with its gadget buttons and
 * gauges as separate windows on top. create loads the background, sizes and shows the window, then
 * adds the buttons and gauges; a failure on the way takes everything down again through destroy.
 * Painting goes in layers: gradient or bitmap, picture, metafile, titles. Positions are per mille
 * of the client area and are worked out anew at each paint or move. Button commands come back as
 * WM_COMMAND and go to the controller, which also receives the messages the window does not finish
 * itself.
 */
#include "installer/screen/install_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <vector>

#include "core/installer/screen/screen_geometry.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {

constexpr std::uint32_t kPlaceableMetafileKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableHeaderSize = 22;

RECT ToRect(const ScreenRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

int DisplayBitsPerPixel() {
    HDC desktop = GetDC(nullptr);
    // Colour depth may be spread over planes: 4 planes of 1 bit make a depth of 4.
    const int bits = GetDeviceCaps(desktop, BITSPIXEL) * GetDeviceCaps(desktop, PLANES);
    ReleaseDC(nullptr, desktop);
    return bits;
}

// The display's colour depth takes part in choosing the file. A file that does not load gives a
// null bitmap, which BitmapSize turns into an empty size.
HBITMAP LoadBackground(const BitmapSource& source) {
    const std::string path = BitmapVariantPath(source.colourVariants, source.path, DisplayBitsPerPixel(), win32::PathExists);
    return static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    if (bitmap == nullptr || !GetObjectA(bitmap, sizeof info, &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

// A 32-bit top-down bitmap section of the given size, with its pixels.
struct PixelBuffer {
    // Owns the memory that `pixels` points into, so the pointer is good only as long as this
    // object lives.
    win32::OwnedGdiObject bitmap;
    std::uint32_t* pixels = nullptr;
    PixelBuffer(HDC dc, int width, int height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        // With 32 bits a pixel the rows need no padding, so the pixels can be walked as one run of
        // width * height.
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        // When this fails, `pixels` stays nullptr; paintPicture tests for that.
        bitmap.reset(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        pixels = static_cast<std::uint32_t*>(bits);
    }
};

bool NearKey(std::uint32_t pixel, COLORREF key, int tolerance) {
    // Section pixels are 0x00rrggbb; COLORREF is 0x00bbggrr.
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    // Each channel is compared on its own, the limit included. With a key of (255, 0, 255) and a
    // tolerance of 8, (250, 5, 250) matches, but (240, 0, 255) does not, as red is 15 away.
    return std::abs(r - GetRValue(key)) <= tolerance && std::abs(g - GetGValue(key)) <= tolerance &&
           std::abs(b - GetBValue(key)) <= tolerance;
}

}  // namespace

bool InstallScreenWindow::create(const InstallScreen& description, const std::string& title,
                                 ScreenController* controller, HINSTANCE resources, HBITMAP picture) {
    destroy();
    description_ = description;
    // Controller and picture are kept as bare handles: destroy() releases neither, and both must
    // stay valid while the window can paint or receive messages.
    controller_ = controller;
    picture_ = picture;
    // Loaded before the frame is computed, because window mode 2 takes its size from this bitmap.
    if (description_.backgroundKind != 0) background_.reset(LoadBackground(description_.bitmapFile));

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA existing;
    if (!GetClassInfoA(instance, kClassName, &existing)) {
        WNDCLASSA wc{};
        // Everything is placed relative to the client area, so a change of size must repaint the
        // whole window and not just the uncovered strip.
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &InstallScreenWindow::Procedure;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        if (!RegisterClassA(&wc)) return false;
    }

    const DWORD style = static_cast<DWORD>(description_.windowStyle);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT framed{0, 0, 0, 0};
    // Mode 2 wraps the window around the bitmap. AdjustWindowRect moves left and top below zero to
    // make room for the frame, so the outer size is the difference of the edges, not right and
    // bottom. Without a bitmap only the frame's own size remains.
    if (description_.windowMode == 2) {
        const SIZE size = BitmapSize(static_cast<HBITMAP>(background_.get()));
        framed = RECT{0, 0, size.cx, size.cy};
        AdjustWindowRect(&framed, style, FALSE);
    }
    const ScreenRect frame =
        ScreenWindowRect(description_.windowMode, description_.windowWidth, description_.windowHeight,
                         framed.right - framed.left, framed.bottom - framed.top, screenWidth, screenHeight);
    window_ = CreateWindowExA(0, kClassName, title.c_str(), style, frame.left, frame.top, frame.width(),
                              frame.height(), nullptr, nullptr, instance, this);
    if (window_ == nullptr) return false;
    // Shown before the gadgets are made, since their places come from the client area, which
    // maximising changes.
    ShowWindow(window_, description_.windowMode == 1 ? SW_SHOWMAXIMIZED : SW_SHOW);
    UpdateWindow(window_);
    // A button or gauge that cannot be created fails the whole screen; destroy() removes what
    // already exists.
    if (!createGadgets(resources)) {
        destroy();
        return false;
    }
    if (description_.gauges.shown &&
        !gauges_.create(window_, description_.gauges.x, description_.gauges.y,
                        static_cast<COLORREF>(description_.gauges.firstColor),
                        static_cast<COLORREF>(description_.gauges.secondColor))) {
        destroy();
        return false;
    }
    SetActiveWindow(window_);
    // Last, because activating the screen may have lifted it over its own popups.
    raiseOwnedWindows();
    return true;
}

// Also the first step of create, so one object can show several screens in turn. The windows on
// top go before their owner, and the background bitmap goes last, as paintBitmap uses it while the
// window exists.
void InstallScreenWindow::destroy() {
    gauges_.destroy();
    exit_.destroy();
    help_.destroy();
    minimize_.destroy();
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
    background_.reset();
}

void InstallScreenWindow::jitter() { gauges_.jitter(GetTickCount()); }

// The buttons are popups and need screen coordinates, so the client origin is converted first. A
// client rectangle starts at (0, 0), so its right and bottom are width and height.
RECT InstallScreenWindow::gadgetPlace(const ScreenElement& element) const {
    RECT client;
    GetClientRect(window_, &client);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    return ToRect(GadgetButtonRect(element.x, element.y, element.width, element.height, origin.x, origin.y,
                                   client.right, client.bottom));
}

bool InstallScreenWindow::createGadgets(HINSTANCE resources) {
    struct Gadget {
        GadgetButton& button;
        const ScreenElement& element;
        int command;
        const char* up;
        const char* down;
    };
    const Gadget gadgets[] = {
        {exit_, description_.exitButton, kGadgetExit, "BMEXITUP", "BMEXITDN"},
        {help_, description_.helpButton, kGadgetHelp, "BMHELPUP", "BMHELPDN"},
        {minimize_, description_.minimizeButton, kGadgetMinimize, "BMMINZUP", "BMMINZDN"},
    };
    for (const Gadget& g : gadgets) {
        // An element that is not shown gets no window; placeGadgets may still call place on its
        // button, which then does nothing.
        if (!g.element.shown) continue;
        // The screen is both owner and target: the button stays with this window, and its command
        // arrives in handle.
        if (!g.button.create(window_, window_, g.command, resources, g.up, g.down, gadgetPlace(g.element))) {
            return false;
        }
    }
    return true;
}

// The gauges are raised after the buttons and so end up above them where they overlap.
void InstallScreenWindow::raiseOwnedWindows() {
    placeGadgets();
    if (gauges_.window() != nullptr) {
        SetWindowPos(gauges_.window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void InstallScreenWindow::placeGadgets() {
    // A window without its buttons is fine too: WM_SIZE and WM_MOVE arrive while create is still
    // at work, and place ignores a button that has no window yet.
    if (window_ == nullptr) return;
    exit_.place(gadgetPlace(description_.exitButton));
    help_.place(gadgetPlace(description_.helpButton));
    minimize_.place(gadgetPlace(description_.minimizeButton));
}

// Fills the area in square cells of one colour each. When GradientInBands holds for the four
// corners, one cell spans the full width and each row needs a single fill.
void InstallScreenWindow::paintGradient(HDC dc, const RECT& update, const RECT& client) {
    const GradientCorners corners{
        static_cast<Colour>(description_.gradientTopLeft), static_cast<Colour>(description_.gradientTopRight),
        static_cast<Colour>(description_.gradientBottomLeft), static_cast<Colour>(description_.gradientBottomRight)};
    const int width = client.right, height = client.bottom;
    // Drawn off screen, then copied in one transfer.
    HDC memory = CreateCompatibleDC(dc);
    win32::OwnedGdiObject canvas(CreateCompatibleBitmap(dc, width, height));
    HGDIOBJ previous = SelectObject(memory, canvas.get());
    const bool bands = GradientInBands(corners);
    for (int top = 0; top < height; top += kGradientCell) {
        // Rows wholly above or below the update area are skipped; their part of the canvas stays
        // undrawn, which is why only the update rectangle is copied at the end.
        if (top + kGradientCell <= update.top || top >= update.bottom) continue;
        for (int left = 0; left < width; left += kGradientCell) {
            RECT cell{left, top, bands ? width : left + kGradientCell, top + kGradientCell};
            RECT overlap;
            if (!IntersectRect(&overlap, &cell, &update)) {
                // A band already covers the whole width, so if it misses the update area, no other
                // cell of the row can meet it.
                if (bands) break;
                continue;
            }
            // The colour is taken at the middle of the cell, or at the middle of the window for a
            // band.
            const int cx = bands ? width / 2 : left + kGradientCell / 2;
            const COLORREF colour = GradientColour(corners, cx, top + kGradientCell / 2, width, height);
            win32::OwnedGdiObject brush(CreateSolidBrush(colour));
            FillRect(memory, &cell, static_cast<HBRUSH>(brush.get()));
            if (bands) break;
        }
    }
    BitBlt(dc, update.left, update.top, update.right - update.left, update.bottom - update.top, memory, update.left,
           update.top, SRCCOPY);
    // The canvas must be out of the device context before its owner deletes it on return.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void InstallScreenWindow::paintBitmap(HDC dc, const RECT& update, const RECT& client) {
    HBITMAP bitmap = static_cast<HBITMAP>(background_.get());
    const SIZE size = BitmapSize(bitmap);
    // Without a usable bitmap the black fill made by paint stays visible. The test also keeps the
    // remainders below from dividing by zero.
    if (size.cx <= 0 || size.cy <= 0) return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    if (description_.backgroundKind == 2) {
        StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, size.cx, size.cy, SRCCOPY);
    } else {
        // Tiles are counted from the client origin, not from the update area, so partial repaints
        // join up. With an update from 250 down and tiles 100 high, the first row starts at 250 -
        // 50 = 200.
        for (int y = update.top - update.top % size.cy; y < update.bottom; y += size.cy) {
            for (int x = update.left - update.left % size.cx; x < update.right; x += size.cx) {
                BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
            }
        }
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void InstallScreenWindow::paintPicture(HDC dc, const RECT& client) {
    const ScreenPicture& p = description_.picture;
    const SIZE size = BitmapSize(picture_);
    if (!p.element.shown || size.cx <= 0) return;
    int left, top, width, height;
    // Placement 1 stretches the picture into the element's rectangle. Otherwise it keeps its own
    // size and is centred on the point: for a point at 400 and a width of 200, left is 300.
    if (p.placement == 1) {
        left = PerMille(p.element.x, client.right);
        top = PerMille(p.element.y, client.bottom);
        width = PerMille(p.element.width, client.right);
        height = PerMille(p.element.height, client.bottom);
    } else {
        width = size.cx;
        height = size.cy;
        left = PerMille(p.element.x, client.right) - width / 2;
        top = PerMille(p.element.y, client.bottom) - height / 2;
    }
    if (width <= 0 || height <= 0) return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previousSource = SelectObject(source, picture_);
    if (!p.transparent) {
        StretchBlt(dc, left, top, width, height, source, 0, 0, size.cx, size.cy, SRCCOPY);
    } else {
        // The picture over what is already drawn, except its key colour.
        HDC work = CreateCompatibleDC(dc);
        // One buffer takes the picture at its final size, the other what the window shows there
        // now. Pixels are then replaced in the second one, so no mask is needed. If either buffer
        // is missing, the picture is left out.
        PixelBuffer picture(dc, width, height), behind(dc, width, height);
        if (picture.pixels != nullptr && behind.pixels != nullptr) {
            HGDIOBJ previousWork = SelectObject(work, picture.bitmap.get());
            StretchBlt(work, 0, 0, width, height, source, 0, 0, size.cx, size.cy, SRCCOPY);
            SelectObject(work, behind.bitmap.get());
            // Reads back the background painted earlier in the same pass, so the picture must come
            // after it.
            BitBlt(work, 0, 0, width, height, dc, left, top, SRCCOPY);
            // GDI may hold drawing calls back in a batch; they must be finished before the pixels
            // are touched directly.
            GdiFlush();
            const COLORREF key = static_cast<COLORREF>(p.keyColor);
            for (int i = 0; i < width * height; ++i) {
                if (!NearKey(picture.pixels[i], key, p.keyTolerance)) behind.pixels[i] = picture.pixels[i];
            }
            // `behind` is still selected into `work`, so this writes the merged result.
            BitBlt(dc, left, top, width, height, work, 0, 0, SRCCOPY);
            // Both buffers are deleted at the end of this block and must not be selected by then.
            SelectObject(work, previousWork);
        }
        DeleteDC(work);
    }
    SelectObject(source, previousSource);
    DeleteDC(source);
}

// The file is read again at each paint, and any failure just leaves the metafile out.
void InstallScreenWindow::paintMetafile(HDC dc, const RECT& client) {
    const ScreenMetafile& m = description_.metafile;
    if (!m.element.shown) return;
    win32::OwnedHandle file(CreateFileA(m.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                        nullptr));
    if (!file) return;
    const DWORD size = GetFileSize(file.get(), nullptr);
    // Fewer than 4 bytes could not hold the key read below; the upper limit is 64 MB, that size
    // included.
    if (size == INVALID_FILE_SIZE || size < 4 || size > (64u << 20)) return;
    std::vector<BYTE> bytes(size);
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), size, &read, nullptr) || read != size) return;
    std::size_t offset = 0;
    std::uint32_t key = 0;
    std::memcpy(&key, bytes.data(), sizeof key);
    // SetMetaFileBitsEx takes plain metafile data, so the 22 bytes of a placeable header are
    // skipped.
    if (key == kPlaceableMetafileKey) offset = kPlaceableHeaderSize;
    // A file that ends with that header has nothing to play.
    if (offset >= bytes.size()) return;
    HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(bytes.size() - offset), bytes.data() + offset);
    if (metafile == nullptr) return;
    // The mapping set here, and whatever the metafile's records change, must be undone before the
    // titles are drawn in pixels.
    const int saved = SaveDC(dc);
    // This mode scales both axes independently, so the metafile fills the element's rectangle
    // without keeping its proportions.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportOrgEx(dc, PerMille(m.element.x, client.right), PerMille(m.element.y, client.bottom), nullptr);
    SetViewportExtEx(dc, PerMille(m.element.width, client.right), PerMille(m.element.height, client.bottom), nullptr);
    PlayMetaFile(dc, metafile);
    RestoreDC(dc, saved);
    DeleteMetaFile(metafile);
}

void InstallScreenWindow::paintTitles(HDC dc, const RECT& client) {
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA systemFont{};
    // Measured only for the shadow offsets, then put back.
    HGDIOBJ original = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    GetTextMetricsA(dc, &systemFont);
    SelectObject(dc, original);
    for (const ScreenTitle& title : description_.titles) {
        if (!title.element.shown || title.text.empty()) continue;
        LOGFONTA font{};
        // A positive height asks for the height of the character cell, not of the letters alone.
        font.lfHeight = PerMille(title.element.height, client.bottom);
        font.lfWeight = title.bold ? FW_BOLD : FW_NORMAL;
        font.lfItalic = title.italic ? TRUE : FALSE;
        // The face name field holds 32 bytes; a longer name is cut to 31 characters and the
        // terminator.
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", title.fontFace.c_str());
        // The title is fitted in two passes: this font has the wanted height and its natural
        // width, and measuring the text with it gives the character width for the second font,
        // which stretches the text to the element's width.
        win32::OwnedGdiObject measuring(CreateFontIndirectA(&font));
        HGDIOBJ previous = SelectObject(dc, measuring.get());
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        SIZE extent{};
        const int length = static_cast<int>(title.text.size());
        GetTextExtentPoint32A(dc, title.text.c_str(), length, &extent);
        font.lfWidth = ScaledCharacterWidth(metrics.tmAveCharWidth, extent.cx,
                                            PerMille(title.element.width, client.right));
        win32::OwnedGdiObject scaled(CreateFontIndirectA(&font));
        SelectObject(dc, scaled.get());
        const int x = PerMille(title.element.x, client.right), y = PerMille(title.element.y, client.bottom);
        if (title.shadowMode == 1 || title.shadowMode == 2) {
            // Offset by the average character width and the height of the
            // system font the screen's DC starts with, half of each for the
            // white shadow: measured on the title's own stretched font the
            // copy would land a line away and read as a second title.
            const bool white = title.shadowMode == 1;
            // With a system font 7 wide and 16 high, a white shadow is moved by (3, 8) and a black
            // one by (7, 16).
            const int dx = white ? systemFont.tmAveCharWidth / 2 : systemFont.tmAveCharWidth;
            const int dy = white ? systemFont.tmHeight / 2 : systemFont.tmHeight;
            SetTextColor(dc, white ? RGB(255, 255, 255) : RGB(0, 0, 0));
            TextOutA(dc, x + dx, y + dy, title.text.c_str(), length);
        }
        // The title comes after its shadow, so that it covers the shadow where they overlap.
        SetTextColor(dc, static_cast<COLORREF>(title.color));
        TextOutA(dc, x, y, title.text.c_str(), length);
        // `previous` is the font from before the first selection, so neither of the two title
        // fonts is selected when they are deleted.
        SelectObject(dc, previous);
    }
}

void InstallScreenWindow::paint(HDC dc, const RECT& update) {
    RECT client;
    GetClientRect(window_, &client);
    if (description_.backgroundKind == 0) {
        paintGradient(dc, update, client);
    } else {
        // Black shows wherever the bitmap leaves the area uncovered.
        FillRect(dc, &update, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        paintBitmap(dc, update, client);
    }
    paintPicture(dc, client);
    paintMetafile(dc, client);
    paintTitles(dc, client);
}

// Cases that return are finished here. Those that break go on to the controller, whose answer
// becomes the window's; DefWindowProcA is called here only when there is no controller.
LRESULT InstallScreenWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window_, &ps);
            paint(dc, ps.rcPaint);
            EndPaint(window_, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            // Reports the background as erased: paint fills the update area itself, and erasing
            // first would flicker.
            return 1;
        case WM_MOVE:
        case WM_SIZE:
            // Owned popups do not move along with their owner, so they are placed anew.
            placeGadgets();
            return 0;
        case WM_ACTIVATE:
            // Activated again after a dialog, the screen may come up over
            // its own gadgets and gauges: put them back on top.
            if (LOWORD(wParam) != WA_INACTIVE) raiseOwnedWindows();
            break;
        case WM_PALETTECHANGED:
            // The window that changed the palette gets this message too; repainting for its own
            // change could go round in circles.
            if (reinterpret_cast<HWND>(wParam) != window_) InvalidateRect(window_, nullptr, FALSE);
            return 0;
        case WM_QUERYNEWPALETTE:
            return 0;
        case WM_COMMAND:
            // lParam carries the window that had the focus before the click, which exit and help
            // pass on. Other commands fall through to screenMessage.
            if (controller_ != nullptr) {
                switch (LOWORD(wParam)) {
                    case kGadgetExit: controller_->exitRequest(reinterpret_cast<HWND>(lParam)); return 0;
                    case kGadgetHelp: controller_->helpRequest(reinterpret_cast<HWND>(lParam)); return 0;
                    case kGadgetMinimize: controller_->minimizeRequest(); return 0;
                    default: break;
                }
            }
            break;
        default:
            break;
    }
    if (controller_ != nullptr) return controller_->screenMessage(window_, message, wParam, lParam);
    return DefWindowProcA(window_, message, wParam, lParam);
}

LRESULT CALLBACK InstallScreenWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* screen = static_cast<InstallScreenWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        // Set before CreateWindowExA returns, because messages sent during creation already reach
        // handle, which works with window_.
        screen->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(screen));
    }
    auto* screen = reinterpret_cast<InstallScreenWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Some messages arrive before WM_NCCREATE, when no object is tied to the window yet.
    if (screen == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    // Unties window and object on the last message, so that a window closed from elsewhere leaves
    // no dead handle for destroy().
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        screen->window_ = nullptr;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return screen->handle(message, wParam, lParam);
}

}  // namespace pellam::installer
