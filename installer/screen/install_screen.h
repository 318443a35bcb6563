#pragma once
// The install screen: the large background window behind the installer's
// dialogs, drawn from the script's description, with its gadget buttons and
// decorative gauges.

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/installer/script/install_screen_layout.h"
#include "installer/screen/gadget_button.h"
#include "installer/screen/gauge_dialog.h"
#include "platform/win32/owned_handle.h"

namespace pellam::installer {

// What the screen hands to the install controller.
class ScreenController {
public:
    virtual ~ScreenController() = default;
    virtual void exitRequest(HWND focusBefore) = 0;
    virtual void helpRequest(HWND focusBefore) = 0;
    virtual void minimizeRequest() = 0;
    // Every message the screen does not handle itself.
    virtual LRESULT screenMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

enum GadgetCommand : int { kGadgetExit = 1000, kGadgetHelp = 1001, kGadgetMinimize = 1002 };

class InstallScreenWindow {
public:
    static constexpr const char* kClassName = "wndclasscvbk";

    InstallScreenWindow() = default;
    ~InstallScreenWindow() { destroy(); }
    InstallScreenWindow(const InstallScreenWindow&) = delete;
    InstallScreenWindow& operator=(const InstallScreenWindow&) = delete;

    // Creates and activates the screen; false when the window, a gadget
    // button or the gauge dialog cannot be created. `resources` holds the
    // gadget bitmaps; `picture` (may be null) is the script's picture; the
    // screen owns neither.
    bool create(const InstallScreen& description, const std::string& title, ScreenController* controller,
                HINSTANCE resources, HBITMAP picture);
    void destroy();

    // After every chunk of copied data.
    void jitter();

    HWND window() const { return window_; }
    const GaugeDialog& gauges() const { return gauges_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool createGadgets(HINSTANCE resources);
    void placeGadgets();
    void raiseOwnedWindows();
    RECT gadgetPlace(const ScreenElement& element) const;
    void paint(HDC dc, const RECT& update);
    void paintGradient(HDC dc, const RECT& update, const RECT& client);
    void paintBitmap(HDC dc, const RECT& update, const RECT& client);
    void paintPicture(HDC dc, const RECT& client);
    void paintMetafile(HDC dc, const RECT& client);
    void paintTitles(HDC dc, const RECT& client);

    InstallScreen description_;
    ScreenController* controller_ = nullptr;
    HWND window_ = nullptr;
    HBITMAP picture_ = nullptr;
    win32::OwnedGdiObject background_;
    GadgetButton exit_, help_, minimize_;
    GaugeDialog gauges_;
};

}  // namespace pellam::installer
