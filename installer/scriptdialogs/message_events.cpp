/*
 * Puts up the message boxes of an installation and turns the number of the pressed button into an
 * answer for the caller. A box is filled through Prepare, given its buttons and then run, which
 * yields 0 for the first button and a negative number when no box came up. Wording that belongs to
 * the installer comes through TextOr, so it has an English fallback. The yes/no question and the
 * message page loop with a fresh box until they have an answer.
 */
#include "installer/scriptdialogs/message_events.h"

#include <cstdio>

#include "core/installer/langset/language_texts.h"
#include "installer/dialogs/owner_stack.h"
#include "installer/msgbox/message_box.h"

namespace pellam::installer {

namespace {

constexpr int kTextContinue = 58, kTextExit = 59, kTextWelcome = 60;
constexpr int kTextYes = 67, kTextNo = 68, kTextAbort = 69, kTextQuestion = 70;
constexpr int kTextAbortQuery = 71, kTextAbortCaption = 72;
constexpr int kTextReadMe = 141, kTextLeave = 142;
constexpr int kTextAbortedCaption = 86, kTextNotInstalled = 120, kTextFailedCaption = 121;

// Sets what the boxes have in common; the caller must still set the buttons before run().
void Prepare(MessageBox& box, const DialogContext& context, const std::string& text, const std::string& caption,
             int iconKind) {
    box.setMessageText(text);
    box.setCaption(caption);
    box.setIcon(iconKind);
    box.setWindowIcon(context.setupIcon);
}

}  // namespace

std::string TextOr(int number, const char* english) {
    std::string text;
    // The looked-up text counts only when the lookup succeeds; otherwise the English wording is
    // returned.
    return FindLanguageText(number, text) ? text : std::string(english);
}

bool AskAbortInstallation(const DialogContext& context) {
    MessageBox box;
    Prepare(box, context,
            TextOr(kTextAbortQuery, "Installation is incomplete\nAre you sure you want to abort the installation?"),
            TextOr(kTextAbortCaption, "Query Abort"), MessageBox::kQuestion);
    box.setButtons(MessageBox::kYesNo);
    // Owned by the dialog that is up (the copy's progress window), which
    // then stays in front of the install screen when the box has gone.
    HWND owner = Owners().top() != nullptr ? Owners().top() : context.owner;
    // Only Yes, button 0, confirms. A box that could not be shown gives -1 and so counts as No,
    // which lets the installation go on.
    return box.run(owner) == 0;
}

void ShowInstallationFailed(const DialogContext& context, bool userLeft) {
    const std::string format =
        TextOr(kTextNotInstalled, "%s has not been installed.\nWhat the installation had changed is being undone.");
    char text[1024];
    // The result is cut to 1023 characters plus the terminator if a long product name or
    // translation would overflow the buffer.
    std::snprintf(text, sizeof text, format.c_str(), context.productName.c_str());
    MessageBox box;
    Prepare(box, context, text,
            userLeft ? TextOr(kTextAbortedCaption, "Abort") : TextOr(kTextFailedCaption, "Installation Failed"),
            userLeft ? MessageBox::kInformation : MessageBox::kStop);
    box.setButtons(MessageBox::kOk);
    box.run(context.owner);
}

void ShowScriptMessage(const DialogContext& context, const std::string& text, int iconKind) {
    MessageBox box;
    Prepare(box, context, text, context.productName, iconKind);
    box.setButtons(MessageBox::kOk);
    box.run(context.owner);
}

YesNoAnswer AskYesNo(const DialogContext& context, const std::string& question, int iconKind,
                     const AbortQuery& abortQuery) {
    for (;;) {
        MessageBox box;
        Prepare(box, context, question, TextOr(kTextQuestion, "Question"), iconKind);
        // Named strings keep the c_str() pointers valid until run() has returned.
        const std::string yes = TextOr(kTextYes, "&Yes"), no = TextOr(kTextNo, "&No"),
                          abort = TextOr(kTextAbort, "&Abort");
        box.setButtons(yes.c_str(), no.c_str(), abort.c_str());
        // Escape gives the third button's number, 2, so both reach the default branch below.
        box.setEscapeResult(2);
        switch (box.run(context.owner)) {
            case 0: return YesNoAnswer::Yes;
            case 1: return YesNoAnswer::No;
            case -1: return YesNoAnswer::Aborted;  // no box: nobody answered
            default:
                // The third button or Escape: leaving is the user's decision.
                if (abortQuery && abortQuery()) return YesNoAnswer::Aborted;
                break;
        }
    }
}

int ShowMessagePage(const DialogContext& context, const std::string& text, bool threeButtons) {
    for (;;) {
        MessageBox box;
        Prepare(box, context, text, TextOr(kTextWelcome, "Welcome"), MessageBox::kNoIcon);
        const std::string first = TextOr(kTextContinue, "&Continue"), second = TextOr(kTextExit, "E&xit"),
                          third = TextOr(kTextReadMe, "&Read me");
        // A null third label leaves the page with two buttons.
        box.setButtons(first.c_str(), second.c_str(), threeButtons ? third.c_str() : nullptr);
        const int result = box.run(context.owner);
        if (result == 0) return 0;
        // A page that could not be shown is treated like the second button; looping on it could
        // repeat the failure forever.
        if (result == 1 || result < 0) return 2;
        MessageBox confirm;
        Prepare(confirm, context, TextOr(kTextLeave, "Do you want to leave the installation?"), context.productName,
                MessageBox::kQuestion);
        confirm.setButtons(MessageBox::kYesNo);
        // Yes ends with 1; any other result, including a failed confirmation box, goes round to
        // the page again.
        if (confirm.run(context.owner) == 0) return 1;
    }
}

}  // namespace pellam::installer
