#include "installer/scriptdialogs/user_dialog.h"

#include "core/installer/screen/screen_geometry.h"
#include "installer/controls3d/controls_3d.h"
#include "installer/dialogs/window_placement.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {

// A combo box's height includes its drop-down list.
constexpr int kComboListHeight = 80;

HBITMAP LoadImageFile(const BitmapSource& source) {
    HDC desktop = GetDC(nullptr);
    const int bits = GetDeviceCaps(desktop, BITSPIXEL) * GetDeviceCaps(desktop, PLANES);
    ReleaseDC(nullptr, desktop);
    const std::string path = BitmapVariantPath(source.colourVariants, source.path, bits, win32::PathExists);
    return static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

}  // namespace

UserDialogWindow::UserDialogWindow(const DialogContext& context, BoundUserDialog& bound)
    : context_(context), bound_(bound) {}

std::optional<int> UserDialogWindow::run() {
    const bool titled = !bound_.title.empty();
    const INT_PTR ended = runModal(titled ? "DLGUSRDLG" : "DLGUSRDLGNOTITLE", context_.owner);
    if (!opened()) return std::nullopt;
    // Reached after a cancel too, since both ways of ending the dialog call collect first. Without
    // that call the two vectors would still be empty here.
    StoreUserDialogResults(bound_, editTexts_, selections_);
    return static_cast<int>(ended);
}

void UserDialogWindow::createControls() {
    HWND dialog = window();
    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    // Sized for all controls, not just pictures, so that a control's index also finds its image.
    images_.resize(bound_.controls.size());
    for (std::size_t i = 0; i < bound_.controls.size(); ++i) {
        const BoundControl& control = bound_.controls[i];
        const UserDialogControl& layout = *control.layout;
        // The layout is in dialog units; MapDialogRect below converts it to pixels using the
        // dialog's font.
        RECT place{layout.x, layout.y, layout.x + layout.width, layout.y + layout.height};
        const char* className = "STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD extended = 0;
        std::string text;
        switch (layout.controlType) {
            case kControlLabel: text = control.caption; break;
            case kControlPicture:
                className = "BUTTON";
                style |= BS_OWNERDRAW | WS_BORDER;
                images_[i].reset(LoadImageFile(layout.image));
                break;
            case kControlEdit:
                className = "EDIT";
                style |= WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
                text = control.text;
                break;
            case kControlComboBox:
                className = "COMBOBOX";
                style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
                place.bottom += kComboListHeight;
                break;
            case kControlButton:
                className = "BUTTON";
                style |= BS_PUSHBUTTON | WS_TABSTOP;
                text = layout.controlText;
                break;
            case kControlCaptionButton:
                className = "BUTTON";
                style |= BS_PUSHBUTTON | WS_TABSTOP;
                text = control.caption;
                break;
            case kControlTextView:
                className = "EDIT";
                style |= WS_BORDER | ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL;
                // For a text view this value makes it read-only, whereas for a button it is the
                // value the dialog ends with.
                if (layout.controlValueA != 0) style |= ES_READONLY;
                extended = WS_EX_CLIENTEDGE;
                text = control.text;
                break;
            // An unknown type gets no window, but its index is still used up, so the ids of later
            // controls keep matching their positions.
            default: continue;
        }
        MapDialogRect(dialog, &place);
        HWND created = CreateWindowExA(extended, className, text.c_str(), style, place.left, place.top,
                                       place.right - place.left, place.bottom - place.top, dialog,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + i)),
                                       GetModuleHandleA(nullptr), nullptr);
        if (created == nullptr) continue;
        SendMessageA(created, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        Controls3d::subclassControl(created);
        if (layout.controlType == kControlComboBox) {
            for (const std::string& line : control.items) {
                SendMessageA(created, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
            }
            // The variable's current value is the index of the line selected at the start.
            SendMessageA(created, CB_SETCURSEL, static_cast<WPARAM>(*control.intVariable), 0);
        }
    }
}

void UserDialogWindow::collect() {
    editTexts_.assign(bound_.controls.size(), std::string());
    selections_.assign(bound_.controls.size(), 0);
    for (std::size_t i = 0; i < bound_.controls.size(); ++i) {
        const BoundControl& control = bound_.controls[i];
        HWND item = GetDlgItem(window(), kFirstControlId + static_cast<int>(i));
        if (control.stringVariable != nullptr) {
            // The buffer has the size of a script string variable, so longer input is cut to fit
            // with its terminator.
            char text[kStringVariableSize] = {};
            GetWindowTextA(item, text, sizeof text);
            editTexts_[i] = text;
        }
        if (control.intVariable != nullptr) {
            const LRESULT selected = SendMessageA(item, CB_GETCURSEL, 0, 0);
            // With no line selected the variable's present value is taken, so storing the results
            // does not change it to -1.
            selections_[i] = selected == CB_ERR ? *control.intVariable : static_cast<std::int32_t>(selected);
        }
    }
}

void UserDialogWindow::drawImage(const DRAWITEMSTRUCT& item) {
    // The subtraction is unsigned: an id of 999 wraps to a huge index, which the bounds check
    // below rejects.
    const std::size_t index = item.CtlID - kFirstControlId;
    // Painted first, so a picture whose file could not be loaded appears as a white box.
    FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (index >= images_.size() || !images_[index]) return;
    BITMAP info{};
    GetObjectA(images_[index].get(), sizeof info, &info);
    HDC memory = CreateCompatibleDC(item.hDC);
    HGDIOBJ previous = SelectObject(memory, images_[index].get());
    StretchBlt(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right - item.rcItem.left,
               item.rcItem.bottom - item.rcItem.top, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // The bitmap stays owned by images_, and GDI cannot delete one that is still selected into a
    // device context, so it is taken out before the context goes.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

INT_PTR UserDialogWindow::dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            HWND dialog = window();
            SetWindowTextA(dialog, bound_.title.c_str());
            const UserDialog& layout = *bound_.layout;
            if (layout.dialogWidth > 0 && layout.dialogHeight > 0) {
                RECT size{0, 0, layout.dialogWidth, layout.dialogHeight};
                MapDialogRect(dialog, &size);
                // The script gives the size of the client area, and this adds the frame and
                // caption. Left and top turn negative in doing so, which is why the size below is
                // taken as a difference.
                AdjustWindowRectEx(&size, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE,
                                   static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
                SetWindowPos(dialog, nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
                             SWP_NOMOVE | SWP_NOZORDER);
            }
            createControls();
            // Centred last, because the position depends on the final size.
            CentreWindow(dialog, GetWindow(dialog, GW_OWNER));
            return TRUE;
        }
        case WM_DRAWITEM:
            drawImage(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id == IDCANCEL) {
                collect();
                EndDialog(window(), kCancelled);
                return TRUE;
            }
            const std::size_t index = static_cast<std::size_t>(id - kFirstControlId);
            // Edit and combo boxes report through WM_COMMAND as well, so the notification code and
            // then the control type are checked. An id below kFirstControlId fails the first test
            // before its wrapped index could be used.
            if (id >= kFirstControlId && index < bound_.controls.size() && HIWORD(wParam) == BN_CLICKED) {
                const std::int32_t type = bound_.controls[index].layout->controlType;
                if (type == kControlButton || type == kControlCaptionButton) {
                    collect();
                    EndDialog(window(), bound_.controls[index].layout->controlValueA);
                    return TRUE;
                }
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

bool RunUserDialog(const DialogContext& context, const UserDialogList& dialogs, const std::string& name,
                   ExpressionServices& services, std::int32_t* result) {
    BoundUserDialog bound;
    if (BindUserDialog(dialogs, name, services, bound) != BindResult::Ok) return false;
    UserDialogWindow window(context, bound);
    const std::optional<int> ended = window.run();
    if (!ended) return false;
    // Written only after the dialog has run; on the failures above the caller's value stays
    // untouched.
    if (result != nullptr) *result = *ended;
    return true;
}

}  // namespace pellam::installer
