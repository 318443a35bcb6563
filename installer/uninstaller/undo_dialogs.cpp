#include "installer/uninstaller/undo_dialogs.h"

#include <algorithm>
#include <cstdio>

#include "core/installer/langset/language_texts.h"
#include "core/installer/oplog/oplog_placement.h"
#include "installer/dialogs/window_placement.h"
#include "installer/msgbox/message_box.h"
#include "installer/resources/template_ids.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {

constexpr COLORREF kSimpleGaugeFill = RGB(0, 255, 255);

std::string Text(int number) { return LanguageText(number); }

std::string ShortText(const OpLogRecord& record) { return record.shortText(Text); }

// The numbers 0, 1 and 2 are private to this dialog and link EndDialog to ask(). Any code other
// than 0 and 1 means stay, so the uninstaller is left only on an explicit choice.
class AskQuitDialog : public DialogBase {
public:
    AskQuitAnswer ask(HWND owner) {
        switch (runModal("DLGUNDOASKQUIT", owner)) {
            case 0:
                return AskQuitAnswer::QuitIncomplete;
            case 1:
                return AskQuitAnswer::QuitComplete;
            default:
                return AskQuitAnswer::Stay;
        }
    }

protected:
    INT_PTR dialogProcedure(UINT message, WPARAM wParam, LPARAM) override {
        if (message == WM_INITDIALOG) {
            CentreWindow(window(), GetWindow(window(), GW_OWNER));
            return TRUE;
        }
        if (message != WM_COMMAND) return FALSE;
        switch (LOWORD(wParam)) {
            case IDC_ASKQUIT_INCOMPLETE:
                EndDialog(window(), 0);
                return TRUE;
            case IDC_ASKQUIT_STAY:
                EndDialog(window(), 2);
                return TRUE;
            case IDC_ASKQUIT_COMPLETE:
                EndDialog(window(), 1);
                return TRUE;
        }
        return FALSE;
    }
};

// The codes are casts of QuitResult and UndoDialogResult made in dialogProcedure, so the numeric
// values of those enumerations have to agree with these cases.
UndoDialogResult ResultOf(INT_PTR code) {
    switch (code) {
        case 0:
            return UndoDialogResult::Complete;
        case 2:
            return UndoDialogResult::SwitchMode;
        default:
            // A dialog that could not be created leaves everything for later.
            return UndoDialogResult::Incomplete;
    }
}

}  // namespace

namespace {

// Whether `directory` holds a numbered log older than `logName`.
bool OlderLogIn(const std::string& directory, const std::string& logName) {
    for (int number = 0; number < 1000; ++number) {
        const std::string name = NumberedOpLogName(number);
        if (name == logName) return false;
        if (win32::PathExists(directory + "\\" + name)) return true;
    }
    return false;
}

}  // namespace

void ShowUninstallFinished(const std::string& productName, const std::string& directory, const std::string& logPath) {
    const std::string logName = logPath.substr(logPath.find_last_of('\\') + 1);
    const std::string remainingIn = !directory.empty() && OlderLogIn(directory, logName) ? directory : std::string();
    char text[1024];
    if (remainingIn.empty()) {
        std::snprintf(text, sizeof text, Text(210).c_str(), productName.c_str());
    } else {
        std::snprintf(text, sizeof text, Text(212).c_str(), productName.c_str(), remainingIn.c_str(),
                      remainingIn.c_str());
    }
    MessageBox box;
    box.setMessageText(text);
    box.setCaption(Text(211));
    box.setIcon(MessageBox::kInformation);
    box.setButtons(MessageBox::kOk);
    box.run();
}

AskQuitAnswer UndoDialog::askQuit() { return AskQuitDialog().ask(window()); }

// Derived dialogs call this from their own initialise once their controls are ready, because it
// ends by setting the enabling.
void UndoDialog::initialise() {
    const std::string title = Text(200) + " " + productName_;
    SetWindowTextA(window(), title.c_str());
    CentreWindow(window(), GetWindow(window(), GW_OWNER));
    updateEnabling();
}

// Start stays enabled during a pass because the same button then stops it. Quit and switch have to
// wait until the pass is over.
void UndoDialog::updateEnabling() {
    const bool running = session_.running();
    EnableWindow(item(IDC_UNDO_START), !session_.records().empty());
    EnableWindow(item(IDC_UNDO_QUIT), !running);
    EnableWindow(item(IDC_UNDO_SWITCH), !running);
}

void UndoDialog::setStartText() {
    // Shows text 151 while a pass runs, 152 when the last run was stopped, and 153 otherwise.
    const int text = session_.running() ? 151 : session_.runStatus() == RunStatus::Stopped ? 152 : 153;
    SetDlgItemTextA(window(), IDC_UNDO_START, Text(text).c_str());
}

void UndoDialog::endWhenDone() {
    // Nothing left to undo: the uninstallation is over, not a dialog to quit.
    if (!session_.workLeft()) EndDialog(window(), static_cast<INT_PTR>(UndoDialogResult::Complete));
}

void UndoDialog::showGauge(std::size_t n) { gauge_.setValue(UndoGaugePercent(n, session_.records().size())); }

INT_PTR UndoDialog::dialogProcedure(UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        initialise();
        return TRUE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    switch (LOWORD(wParam)) {
        case IDC_UNDO_START:
            // While a pass runs this only asks it to stop.
            session_.startOrStop(*this, services_);
            return TRUE;
        case IDC_UNDO_QUIT: {
            // Checked here as well as by disabling the button: messages are handled during a pass,
            // and ending the dialog then would take away the window the pass still reports to.
            if (session_.running()) return TRUE;
            const QuitResult result = session_.quitCheck(*this);
            // Stay leaves the dialog open; any other result becomes the dialog's end code.
            if (result != QuitResult::Stay) EndDialog(window(), static_cast<INT_PTR>(result));
            return TRUE;
        }
        case IDC_UNDO_SWITCH:
            if (!session_.running()) EndDialog(window(), static_cast<INT_PTR>(UndoDialogResult::SwitchMode));
            return TRUE;
    }
    return FALSE;
}

// Simple.

UndoDialogResult SimpleUndoDialog::run() { return ResultOf(runModal("DLGUNDOMAINSIM")); }

void SimpleUndoDialog::initialise() {
    gauge_.attach(window(), IDC_UNDO_GAUGE, kSimpleGaugeFill);
    UndoDialog::initialise();
}

// Both calls read the session's state, so running() must already be true when this is called, and
// false again by the time of passEnds.
void SimpleUndoDialog::passBegins() {
    setStartText();
    updateEnabling();
}

void SimpleUndoDialog::passEnds() {
    setStartText();
    SetDlgItemTextA(window(), IDC_UNDO_RECORD_TEXT, "");
    updateEnabling();
    endWhenDone();
}

void SimpleUndoDialog::beforeRecord(std::size_t n) {
    SetDlgItemTextA(window(), IDC_UNDO_RECORD_TEXT, ShortText(*session_.records()[n]).c_str());
}

// Advanced.

UndoDialogResult AdvancedUndoDialog::run() { return ResultOf(runModal("DLGUNDOMAINADV")); }

void AdvancedUndoDialog::initialise() {
    HWND list = item(IDC_UNDO_RECORD_LIST);
    for (std::size_t n = 0; n < session_.records().size(); ++n) {
        // Each row stores its record number instead of a string, so the list must be owner-drawn
        // without LBS_HASSTRINGS; otherwise the number would be taken for a string pointer. Rows
        // must also stay unsorted, since a row's index is used directly as its record's index.
        SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(n));
    }
    if (!session_.records().empty()) SendMessageA(list, LB_SETCURSEL, 0, 0);
    HDC dc = GetDC(window());
    // Nine points in pixels: at 96 dots per inch, 9 * 96 / 72 = 12. The minus sign asks for
    // character height rather than cell height.
    const int height = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(window(), dc);
    detailFont_.reset(CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New"));
    SendDlgItemMessageA(window(), IDC_UNDO_DETAIL, WM_SETFONT, reinterpret_cast<WPARAM>(detailFont_.get()), FALSE);
    // Six horizontal dialog units become pixels, so the gap follows the dialog font: with a base
    // unit of 8 pixels it is 6 * 8 / 4 = 12.
    RECT gap{0, 0, 6, 0};
    MapDialogRect(window(), &gap);
    gap_ = gap.right;
    // Needs gap_, which it adds to the width the list can scroll.
    measureColumns();
    UndoDialog::initialise();
    refreshSelection();
}

// Gives -1 both for no selection and for a row past the records, so callers need only test for a
// negative row before indexing.
int AdvancedUndoDialog::selectedRow() const {
    const LRESULT row = SendDlgItemMessageA(window(), IDC_UNDO_RECORD_LIST, LB_GETCURSEL, 0, 0);
    return row == LB_ERR || row >= static_cast<LRESULT>(session_.records().size()) ? -1 : static_cast<int>(row);
}

void AdvancedUndoDialog::updateEnabling() {
    UndoDialog::updateEnabling();
    const int row = selectedRow();
    const OpLogState current = row < 0 ? OpLogState::Pending : session_.records()[row]->state;
    // Relies on the button ids being consecutive and in the order of OpLogState, from Pending to
    // UndoFailed; the distance from the first id is the state.
    for (int id = IDC_UNDO_STATE_PENDING; id <= IDC_UNDO_STATE_UNDO_FAILED; ++id) {
        const auto state = static_cast<OpLogState>(id - IDC_UNDO_STATE_PENDING);
        const bool checked = row >= 0 && state == current;
        CheckDlgButton(window(), id, checked ? BST_CHECKED : BST_UNCHECKED);
        // The button of the current state stays enabled even if that state could not be chosen, so
        // it remains readable. During a pass, or without a selected row, all of them are disabled.
        EnableWindow(item(id), row >= 0 && !session_.running() && (checked || session_.maySetState(row, state)));
    }
}

// Brings the state buttons and the detail pane in line with the selected record; without one the
// pane is emptied and disabled.
void AdvancedUndoDialog::refreshSelection() {
    updateEnabling();
    const int row = selectedRow();
    const std::string detail = row < 0 ? std::string() : FormatDetailPane(session_.records()[row]->detailText(Text));
    SetDlgItemTextA(window(), IDC_UNDO_DETAIL, detail.c_str());
    EnableWindow(item(IDC_UNDO_DETAIL), row >= 0);
}

void AdvancedUndoDialog::measureColumns() {
    HWND list = item(IDC_UNDO_RECORD_LIST);
    HDC dc = GetDC(list);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
    const auto width = [dc](const std::string& text) {
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    shortColumn_ = stateColumn_ = 0;
    for (const auto& record : session_.records()) shortColumn_ = std::max(shortColumn_, width(ShortText(*record)));
    for (int state = 0; state <= static_cast<int>(OpLogState::UndoFailed); ++state) {
        stateColumn_ = std::max(stateColumn_, width(OpLogStateText(Text, static_cast<OpLogState>(state))));
    }
    SelectObject(dc, previous);
    ReleaseDC(list, dc);
    // Rows fit the list's width (see drawRow): nothing to scroll sideways.
    SendMessageA(list, LB_SETHORIZONTALEXTENT, 0, 0);
}

void AdvancedUndoDialog::drawRow(const DRAWITEMSTRUCT& draw) {
    if (draw.itemID == static_cast<UINT>(-1) || draw.itemID >= session_.records().size()) return;
    const OpLogRecord& record = *session_.records()[draw.itemID];
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    HBRUSH background = GetSysColorBrush(selected ? COLOR_WINDOWTEXT : COLOR_WINDOW);
    FillRect(draw.hDC, &draw.rcItem, background);
    SetTextColor(draw.hDC, GetSysColor(selected ? COLOR_WINDOW : COLOR_WINDOWTEXT));
    SetBkMode(draw.hDC, TRANSPARENT);
    const auto put = [&](int left, int right, const std::string& text, UINT more) {
        RECT cell = draw.rcItem;
        cell.left = left;
        cell.right = right;
        DrawTextA(draw.hDC, text.c_str(), static_cast<int>(text.size()), &cell,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | more);
    };
    // The state column stands after the widest text, but never further
    // right than leaves it whole in the row; a longer text is cut short
    // with an ellipsis instead (the detail pane shows it whole).
    const int stateLeft = std::max<int>(draw.rcItem.left,
                                        std::min<int>(draw.rcItem.left + shortColumn_ + gap_,
                                                      draw.rcItem.right - stateColumn_ - gap_ / 2));
    put(draw.rcItem.left, stateLeft - gap_, ShortText(record), DT_END_ELLIPSIS);
    put(stateLeft, draw.rcItem.right, OpLogStateText(Text, record.state), 0);
}

void AdvancedUndoDialog::chooseState(OpLogState state) {
    const int row = selectedRow();
    // The session has the last word: without a selected row, or when it refuses the change,
    // nothing is redrawn.
    if (row < 0 || !session_.setState(static_cast<std::size_t>(row), state)) return;
    RECT rect;
    // The list holds only record numbers and cannot notice a new state, so the row is marked for
    // repainting by hand.
    if (SendDlgItemMessageA(window(), IDC_UNDO_RECORD_LIST, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect)) != LB_ERR)
        InvalidateRect(item(IDC_UNDO_RECORD_LIST), &rect, TRUE);
    refreshSelection();
    measureColumns();
}

INT_PTR AdvancedUndoDialog::dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DRAWITEM && wParam == IDC_UNDO_RECORD_LIST) {
        drawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        if (id == IDC_UNDO_RECORD_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
            refreshSelection();
            return TRUE;
        }
        // Only Pending and Kept can be set by hand; clicks on the other state buttons change
        // nothing here and go on to the base dialog.
        if ((id == IDC_UNDO_STATE_PENDING || id == IDC_UNDO_STATE_KEPT) && HIWORD(wParam) == BN_CLICKED) {
            chooseState(static_cast<OpLogState>(id - IDC_UNDO_STATE_PENDING));
            return TRUE;
        }
    }
    return UndoDialog::dialogProcedure(message, wParam, lParam);
}

void AdvancedUndoDialog::passBegins() {
    setStartText();
    updateEnabling();
}

void AdvancedUndoDialog::passEnds() {
    setStartText();
    updateEnabling();
    endWhenDone();
}

void AdvancedUndoDialog::beforeRecord(std::size_t n) {
    // LB_SETCURSEL scrolls the row into view only as far as needed.
    SendDlgItemMessageA(window(), IDC_UNDO_RECORD_LIST, LB_SETCURSEL, n, 0);
    // Setting the selection from code sends no LBN_SELCHANGE, so the buttons and detail pane are
    // refreshed explicitly.
    refreshSelection();
}

// The record's state may have changed, so its row is repainted, the detail pane reloaded and the
// column widths taken again.
void AdvancedUndoDialog::afterRecord(std::size_t n) {
    RECT rect;
    if (SendDlgItemMessageA(window(), IDC_UNDO_RECORD_LIST, LB_GETITEMRECT, n, reinterpret_cast<LPARAM>(&rect)) != LB_ERR)
        InvalidateRect(item(IDC_UNDO_RECORD_LIST), &rect, TRUE);
    refreshSelection();
    measureColumns();
}

// Automatic.

UndoDialogResult AutomaticUndoDialog::run() {
    // Modeless, so that this function keeps control and can start the pass itself; without a
    // window nothing is undone and the result is Incomplete.
    if (!createModeless("DLGUNDOMAINSLT")) return UndoDialogResult::Incomplete;
    ShowWindow(window(), SW_SHOW);
    session_.startOrStop(*this, services_);
    // Asked once the pass has returned and while the window still exists. Even Stay ends as
    // Incomplete here, since this dialog does not wait for further input.
    const QuitResult result = session_.quitCheck(*this);
    destroyWindow();
    return result == QuitResult::Complete ? UndoDialogResult::Complete : UndoDialogResult::Incomplete;
}

void AutomaticUndoDialog::initialise() {
    gauge_.attach(window(), IDC_UNDO_GAUGE);
    UndoDialog::initialise();
}

// Because commands end here, the base dialog's start, quit and switch branches are out of reach,
// and a running pass cannot be stopped from this window.
INT_PTR AutomaticUndoDialog::dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    // No buttons: Escape and the close box do nothing.
    if (message == WM_COMMAND) return TRUE;
    return UndoDialog::dialogProcedure(message, wParam, lParam);
}

// Clears the last record's text; there is no start button whose caption would need changing.
void AutomaticUndoDialog::passEnds() { SetDlgItemTextA(window(), IDC_UNDO_RECORD_TEXT, ""); }

void AutomaticUndoDialog::beforeRecord(std::size_t n) {
    SetDlgItemTextA(window(), IDC_UNDO_RECORD_TEXT, ShortText(*session_.records()[n]).c_str());
}

}  // namespace pellam::installer
