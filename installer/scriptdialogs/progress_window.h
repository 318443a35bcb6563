#pragma once
// The copy progress window ("DLGPROG"): the action line, the source and
// destination lines, a status line and the gauge of the bytes done against
// the total of the events it stands over, and Cancel: the button, Escape
// and Alt+F4 hand the user's wish to leave to the cancel handler.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "installer/dialogs/dialog_base.h"
#include "installer/gauge/gauge.h"
#include "installer/scriptdialogs/dialog_context.h"

namespace pellam::installer {

class ProgressWindow : public DialogBase {
public:
    bool show(const DialogContext& context, HWND screen, int x, int y, std::uint64_t total);
    void hide();
    void setCancelHandler(std::function<void()> handler) { cancel_ = std::move(handler); }
    bool shown() const { return window() != nullptr; }

    void setAction(const std::string& text);
    void setSource(const std::string& text);
    void setDestination(const std::string& text);
    void setStatus(const std::string& text);
    // Counts `amount` more done; the gauge shows done against the total.
    void advance(std::uint64_t amount);
    std::uint64_t done() const { return done_; }
    std::uint64_t total() const { return total_; }
    int percent() const;

protected:
    INT_PTR dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void setLine(int id, const std::string& text);

    DialogContext context_;
    HWND screen_ = nullptr;
    int x_ = 0, y_ = 0;
    std::uint64_t total_ = 0, done_ = 0;
    Gauge gauge_;
    std::function<void()> cancel_;
};

}  // namespace pellam::installer
