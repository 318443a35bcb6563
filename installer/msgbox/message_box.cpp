#include "installer/msgbox/message_box.h"

#include <cstdarg>
#include <cstdio>

#include "core/installer/langset/language_texts.h"
#include "installer/dialogs/message_pump.h"
#include "installer/dialogs/window_placement.h"
#include "installer/langset/language_module.h"

namespace pellam::installer {

namespace {

// Shared by all boxes; while it is null, the help button does nothing.
HelpHandler g_helpHandler = nullptr;

constexpr int kTextOk = 76;
constexpr int kTextCancel = 77;
constexpr int kTextYes = 78;
constexpr int kTextNo = 79;
constexpr int kTextRetry = 80;
constexpr int kTextErrorCaption = 81;
constexpr int kTextHelp = 82;
constexpr int kTextMessageFrame = 87;

std::string Cut(const std::string& text, std::size_t length) {
    return text.size() > length ? text.substr(0, length) : text;
}

LPCSTR SystemIcon(int kind) {
    switch (kind) {
        case MessageBox::kStop: return IDI_HAND;
        case MessageBox::kQuestion: return IDI_QUESTION;
        case MessageBox::kExclamation: return IDI_EXCLAMATION;
        case MessageBox::kInformation: return IDI_ASTERISK;
        default: return nullptr;
    }
}

}  // namespace

void SetMessageBoxHelpHandler(HelpHandler handler) { g_helpHandler = handler; }

MessageBox::~MessageBox() {
    // The window goes first because its icon control may still be showing the icon. Icons from
    // LoadIconA are shared by the system and must not be destroyed.
    destroyWindow();
    if (ownsIcon_ && icon_ != nullptr) DestroyIcon(icon_);
}

void MessageBox::setMessage(const char* format, ...) {
    char text[kMessageLength + 1];
    va_list arguments;
    va_start(arguments, format);
    // Text beyond kMessageLength is cut, with the terminator always written.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    message_ = text;
}

void MessageBox::setMessageText(const std::string& text) { message_ = Cut(text, kMessageLength); }

void MessageBox::setCaption(const std::string& caption) { caption_ = Cut(caption, kCaptionLength); }

void MessageBox::setIcon(int kind) {
    iconKind_ = kind;
    // Icon kind and icon resource exclude each other, so the later of the two setters wins.
    iconResource_.clear();
}

void MessageBox::setIconResource(const char* name) {
    iconKind_ = kNoIcon;
    iconResource_ = name != nullptr ? name : "";
}

// Also sets the Escape result, so a setEscapeResult of the caller's own must come after this. An
// unknown set changes nothing.
void MessageBox::setButtons(int set) {
    switch (set) {
        case kOk:
            setButtons(LanguageText(kTextOk).c_str());
            escapeResult_ = 0;
            break;
        case kOkCancel:
            setButtons(LanguageText(kTextOk).c_str(), LanguageText(kTextCancel).c_str());
            escapeResult_ = 1;
            break;
        case kYesNo:
            setButtons(LanguageText(kTextYes).c_str(), LanguageText(kTextNo).c_str());
            escapeResult_ = 1;
            break;
        case kRetryCancel:
            setButtons(LanguageText(kTextRetry).c_str(), LanguageText(kTextCancel).c_str());
            escapeResult_ = 1;
            break;
        default:
            break;
    }
}

void MessageBox::setButtons(const char* first, const char* second, const char* third) {
    const char* labels[kMaxButtons] = {first, second, third};
    buttonCount_ = 0;
    for (const char* label : labels) {
        // The first null ends the list, so a third label after a null second is ignored. The
        // Escape result stays as it was.
        if (label == nullptr) break;
        labels_[buttonCount_++] = Cut(label, kLabelLength);
    }
}

void MessageBox::setHelp(bool shown, int context) {
    help_ = shown;
    helpContext_ = context;
}

std::string MessageBox::templateName() const {
    // Two buttons and help give "DLGMSGBOX3".
    return "DLGMSGBOX" + std::to_string(buttonCount_ + (help_ ? 1 : 0));
}

int MessageBox::run(HWND owner) {
    if (caption_.empty()) caption_ = LanguageText(kTextErrorCaption);
    result_ = -1;
    answered_ = false;
    const std::string name = templateName();
    if (modal_) {
        const INT_PTR ended = runModal(name.c_str(), owner, TemplateSource::Program);
        return ended < 0 ? -1 : result_;
    }
    if (!createModeless(name.c_str(), owner, TemplateSource::Program)) return -1;
    ShowWindow(window(), SW_SHOW);
    Pump().addModeless(window());
    // A quit request ends the wait and stays for the program's own loop.
    Pump().runUntil([this] { return answered_ || window() == nullptr; });
    return result_;
}

void MessageBox::initialise() {
    HWND box = window();
    SetWindowTextA(box, caption_.c_str());
    if (windowIcon_ != nullptr) {
        SendMessageA(box, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(windowIcon_));
        SendMessageA(box, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(windowIcon_));
    }
    SetDlgItemTextA(box, kMessageBoxText, message_.c_str());
    // The templates are the program's, in English; the frame's label is the
    // language module's when it has one.
    std::string frame;
    if (FindLanguageText(kTextMessageFrame, frame)) SetDlgItemTextA(box, kMessageBoxFrame, frame.c_str());
    if (!iconResource_.empty()) {
        icon_ = static_cast<HICON>(LoadImageA(CurrentResourceInstance(), iconResource_.c_str(), IMAGE_ICON, 0, 0,
                                              LR_DEFAULTSIZE));
        ownsIcon_ = icon_ != nullptr;
    } else if (LPCSTR system = SystemIcon(iconKind_)) {
        icon_ = LoadIconA(nullptr, system);
        ownsIcon_ = false;
    }
    if (icon_ != nullptr) {
        SendDlgItemMessageA(box, kMessageBoxIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
        ShowWindow(item(kMessageBoxIcon), SW_SHOW);
    }
    for (int i = 0; i < buttonCount_; ++i) SetDlgItemTextA(box, kMessageBoxFirstButton + i, labels_[i].c_str());
    if (help_) SetDlgItemTextA(box, kMessageBoxFirstButton + buttonCount_, LanguageText(kTextHelp).c_str());
    if (centre_) CentreWindow(box, GetWindow(box, GW_OWNER));
}

void MessageBox::finish(int result) {
    result_ = result;
    answered_ = true;
    // The offset keeps the end value positive, so index 1 ends the dialog with 104 and no answer
    // looks like a failure. A modeless box only sets answered_, which its loop checks.
    if (modal_) EndDialog(window(), kMessageBoxFirstButton + result);
}

INT_PTR MessageBox::dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        initialise();
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    // The dialog manager sends IDOK for Enter when there is no default push button; it counts as
    // the first button.
    if (id == IDOK) {
        if (buttonCount_ > 0) finish(0);
        return TRUE;
    }
    if (id == IDCANCEL) {
        // Escape and the close box arrive here. kNoEscape and any index without a button are
        // ignored, so the box stays open; for kYesNo, index 1 answers "No".
        if (escapeResult_ >= 0 && escapeResult_ < buttonCount_) finish(escapeResult_);
        return TRUE;
    }
    if (id == kHelpContextQuery) {
        // A dialog procedure's return value only says whether the message was handled, so the
        // context travels through DWLP_MSGRESULT to whoever sent the command.
        SetWindowLongPtrA(window(), DWLP_MSGRESULT, help_ ? helpContext_ : 0);
        return TRUE;
    }
    // Help leaves the box open and gives no answer.
    if (help_ && id == kMessageBoxFirstButton + buttonCount_) {
        if (g_helpHandler != nullptr) g_helpHandler(window(), helpContext_);
        return TRUE;
    }
    if (id >= kMessageBoxFirstButton && id < kMessageBoxFirstButton + buttonCount_) {
        finish(id - kMessageBoxFirstButton);
        return TRUE;
    }
    return FALSE;
}

}  // namespace pellam::installer
