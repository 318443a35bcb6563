// The copy engine's questions in the installer's own boxes, and the version
// conflict in the language module's "DLGAOW".

#include "installer/operations/copy_questions.h"

#include <cstdio>

#include "installer/dialogs/dialog_base.h"
#include "installer/msgbox/message_box.h"
#include "installer/resources/template_ids.h"
#include "installer/scriptdialogs/dialog_context.h"

namespace pellam::installer {

namespace {

// Both retry questions share this box. A run() result of 0 is taken as Retry; whatever else comes
// back counts as a no, which ends the waiting or the copy.
bool AskRetry(const std::string& message) {
    MessageBox box;
    box.setMessageText(message);
    box.setCaption(TextOr(81, "Error"));
    box.setIcon(MessageBox::kExclamation);
    box.setButtons(MessageBox::kRetryCancel);
    return box.run() == 0;
}

// The subtype's text follows the type's after a space. A FileSubtypeTextNumber of 0 means there is
// no subtype to name, so the type stands alone.
std::string TypeText(const FileVersionFacts& facts) {
    std::string text = TextOr(FileTypeTextNumber(facts.fileType), "Unknown");
    if (const int subtype = FileSubtypeTextNumber(facts.fileType, facts.fileSubtype))
        text += " " + TextOr(subtype, "");
    return text;
}

std::string LanguageText(std::uint16_t language) {
    // VerLanguageNameA returns 0 when it fails, and the line in the dialog is then left blank.
    char name[128] = {};
    return VerLanguageNameA(language, name, sizeof name) ? name : std::string();
}

class VersionConflictDialog : public DialogBase {
public:
    // The conflict is held by reference and must outlive the dialog; chooseVersion guarantees this
    // by running the dialog modally inside its own call.
    explicit VersionConflictDialog(const VersionConflict& conflict) : conflict_(conflict) {}
    std::string destination;

protected:
    INT_PTR dialogProcedure(UINT message, WPARAM wParam, LPARAM) override {
        switch (message) {
        case WM_INITDIALOG:
            fill(conflict_.newFile, conflict_.newFacts, IDC_AOW_NEW_NAME);
            fill(conflict_.destination, conflict_.destinationFacts, IDC_AOW_DEST_NAME);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
            case IDOK: {
                // The name is copied out before EndDialog because the control is gone once
                // runModal returns. The buffer takes at most MAX_PATH - 1 characters (259); a
                // longer entry is cut there.
                char text[MAX_PATH] = {};
                GetDlgItemTextA(window(), IDC_AOW_DEST_NAME, text, sizeof text);
                destination = text;
                EndDialog(window(), IDOK);
                return TRUE;
            }
            case IDCANCEL: EndDialog(window(), IDCANCEL); return TRUE;
            case IDC_AOW_HELP: SendMessageA(window(), WM_COMMAND, kHelpContextQuery, 0); return TRUE;
            }
            break;
        }
        return FALSE;
    }

private:
    // The five lines of one file, from its name's control on.
    void fill(const std::string& path, const FileVersionFacts& facts, int nameId) {
        // The five controls must have consecutive ids in the order name, language, code page,
        // type, version, or the lines land in the wrong places. The code page is shown in
        // hexadecimal, so 1252 appears as 4e4.
        char codePage[16], version[48];
        std::snprintf(codePage, sizeof codePage, "%lx", static_cast<unsigned long>(facts.codePage));
        std::snprintf(version, sizeof version, "%s", VersionText(facts.versionHigh, facts.versionLow).c_str());
        SetDlgItemTextA(window(), nameId, path.c_str());
        SetDlgItemTextA(window(), nameId + 1, LanguageText(facts.language).c_str());
        SetDlgItemTextA(window(), nameId + 2, codePage);
        SetDlgItemTextA(window(), nameId + 3, TypeText(facts).c_str());
        SetDlgItemTextA(window(), nameId + 4, version);
    }

    const VersionConflict& conflict_;
};

}  // namespace

bool DialogCopyQuestions::retryInUse(const std::string& message) { return AskRetry(message); }

bool DialogCopyQuestions::retryFailedCopy(const std::string& message) { return AskRetry(message); }

int DialogCopyQuestions::chooseVersion(const VersionConflict& conflict, std::string& destination) {
    VersionConflictDialog dialog(conflict);
    const INT_PTR result = dialog.runModal("DLGAOW");
    // A dialog that never opened must not pass for the user's choice to keep the old file, so this
    // test comes before the one for IDOK.
    if (!dialog.opened() || result == -1) return kAnswerError;
    if (result != IDOK) return kAnswerLower;
    // An emptied name field leaves the caller's path as it was. A changed path goes back through
    // `destination`, and RunCopy notices the difference and prepares the new directory.
    if (!dialog.destination.empty()) destination = dialog.destination;
    return kAnswerHigher;
}

}  // namespace pellam::installer
