#pragma once
// The installer's own message box: one of five templates in the program's
// resources ("DLGMSGBOX0" to "DLGMSGBOX4", by the number of buttons plus
// one for the help button), with up to three buttons, an optional help
// button, an icon and an Escape result. Filled in by the caller, then run.

#include <windows.h>

#include <cstddef>
#include <string>

#include "installer/dialogs/dialog_base.h"

// windows.h maps MessageBox to MessageBoxA; this class takes the name, and
// the system's box is called by its full name where it is wanted.
#ifdef MessageBox
#undef MessageBox
#endif

namespace pellam::installer {

// Control ids of the templates.
enum MessageBoxControl : int {
    kMessageBoxIcon = 101,
    kMessageBoxText = 102,
    kMessageBoxFirstButton = 103,
    kMessageBoxFrame = 110,  // the frame around the text, labelled "Message"
};

// Asks the help button to show the installer's help for a context.
using HelpHandler = void (*)(HWND box, int context);
void SetMessageBoxHelpHandler(HelpHandler handler);

// What the help button shows for the installer's message boxes: command 1234
// asks a box for it.
constexpr int kHelpContextQuery = 1234;

class MessageBox : public DialogBase {
public:
    static constexpr std::size_t kMessageLength = 1023;
    static constexpr std::size_t kCaptionLength = 79;
    static constexpr std::size_t kLabelLength = 19;
    static constexpr int kMaxButtons = 3;
    static constexpr int kNoEscape = -1;

    // Standard button sets, labelled from the texts 76 to 80.
    enum ButtonSet { kOk = 0, kOkCancel = 1, kYesNo = 4, kRetryCancel = 5 };
    // System icons by kind; any other kind shows no icon.
    enum IconKind { kNoIcon = 0, kStop = 16, kQuestion = 32, kExclamation = 48, kInformation = 64 };

    MessageBox() = default;
    ~MessageBox() override;

    void setMessage(const char* format, ...);
    void setMessageText(const std::string& text);
    void setCaption(const std::string& caption);
    void setIcon(int kind);
    // An icon resource of the language module (destroyed with the box).
    void setIconResource(const char* name);
    void setButtons(int set);
    // One to three labels of the caller's own; none clears the buttons.
    void setButtons(const char* first, const char* second = nullptr, const char* third = nullptr);
    void setHelp(bool shown, int context = 0);
    void setEscapeResult(int result) { escapeResult_ = result; }
    // The icon of the box's title bar (the installer's setup icon); not owned.
    void setWindowIcon(HICON icon) { windowIcon_ = icon; }
    void setModal(bool modal) { modal_ = modal; }
    void setCentre(bool centre) { centre_ = centre; }

    // Shows the box; the index of the button pressed (0 for the first), or
    // -1 when it could not be shown. A modeless box pumps messages until it
    // has its answer, and its window stays until the box is destroyed.
    int run(HWND owner = nullptr);
    int result() const { return result_; }

    // The template the box will use.
    std::string templateName() const;
    int buttonCount() const { return buttonCount_; }

protected:
    INT_PTR dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void initialise();
    void finish(int result);

    std::string message_;
    std::string caption_;
    std::string labels_[kMaxButtons];
    int buttonCount_ = 0;
    bool help_ = false;
    int helpContext_ = 0;
    int escapeResult_ = kNoEscape;
    int iconKind_ = kNoIcon;
    std::string iconResource_;
    HICON icon_ = nullptr;
    HICON windowIcon_ = nullptr;
    bool ownsIcon_ = false;
    bool modal_ = true;
    bool centre_ = true;
    int result_ = -1;
    bool answered_ = false;
};

}  // namespace pellam::installer
