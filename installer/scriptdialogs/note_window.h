#pragma once
// An information note ("DLGMSGDLG"): a modeless window with two lines at a
// point of the install screen. Showing a note while one is shown replaces
// it; hiding destroys it.

#include <windows.h>

#include <string>

#include "installer/dialogs/dialog_base.h"

namespace pellam::installer {

class NoteWindow : public DialogBase {
public:
    // False when the note could not be created.
    bool show(HWND screen, int x, int y, const std::string& first, const std::string& second,
              unsigned displayMillis);
    void hide();
    bool shown() const { return window() != nullptr; }
    // Kept with the note; how long an unhidden note stays is the caller's.
    unsigned displayMillis() const { return displayMillis_; }

protected:
    INT_PTR dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND screen_ = nullptr;
    int x_ = 500, y_ = 500;
    std::string first_, second_;
    unsigned displayMillis_ = 0;
};

}  // namespace pellam::installer
