#include "installer/uninstaller/questions.h"

#include "core/installer/langset/language_texts.h"
#include "core/installer/oplog/text_format.h"
#include "installer/msgbox/error_box.h"
#include "installer/msgbox/message_box.h"

namespace pellam::installer {

namespace {

struct QuestionTexts {
    int message, title;
};

QuestionTexts TextsOf(UninstallQuestion question) {
    switch (question) {
        case UninstallQuestion::NonEmptyDirectory:
            return {143, 144};
        case UninstallQuestion::IniSection:
            return {145, 146};
        case UninstallQuestion::ProgramGroup:
            return {147, 148};
        case UninstallQuestion::KeyWithSubkeys:
            return {149, 150};
        case UninstallQuestion::LastSharedFile:
            return {4, 70};
    }
    // Reached only by a value outside the listed questions; the directory texts then serve.
    return {143, 144};
}

bool AskRemoveSharedFile(const std::string& path) {
    MessageBox box;
    box.setMessageText(FormatText(LanguageText(4), {path}));
    box.setCaption(LanguageText(70));
    // Held in locals that outlive run(), so the pointers given to setButtons stay valid while the
    // box is open.
    const std::string keep = LanguageText(68), remove = LanguageText(67);
    box.setButtons(keep.c_str(), remove.c_str());
    box.setIcon(MessageBox::kQuestion);
    box.setEscapeResult(0);
    // The result is the button's position: 0 keeps, 1 removes. Escape is set to 0 and therefore
    // keeps.
    return box.run() == 1;
}

}  // namespace

bool AskYesNo(int message, const std::string& value, int title) {
    MessageBox box;
    box.setMessageText(FormatText(LanguageText(message), {value}));
    box.setCaption(LanguageText(title));
    box.setButtons(MessageBox::kYesNo);
    box.setIcon(MessageBox::kQuestion);
    box.setEscapeResult(1);
    // Here Yes is 0 and No is 1, the reverse of the shared-file box, so Escape yields 1.
    return box.run() == 0;
}

// The text goes in as an argument, not as the format, so a percent sign in a path is printed as it
// is.
void ReportUndoFailure(const std::string& text) { ShowErrorBox(nullptr, "%s", text.c_str()); }

bool BoxPrompts::ask(UninstallQuestion question, const std::string& value) {
    if (question == UninstallQuestion::LastSharedFile) return AskRemoveSharedFile(value);
    const QuestionTexts texts = TextsOf(question);
    return AskYesNo(texts.message, value, texts.title);
}

bool UnattendedPrompts::ask(UninstallQuestion question, const std::string& value) {
    // Stays empty both without an answers file and when the file has no answer to this question;
    // the log wording below tells the two apart.
    const std::optional<bool> answer = answers_ != nullptr ? answers_->uninstallAnswer(question) : std::nullopt;
    const bool remove = answer.value_or(false);
    const std::string key = std::string("[uninstall] ") + UninstallAnswerKey(question);
    std::string how;
    if (answer) how = " (" + key + " = " + (remove ? "yes" : "no") + ")";
    else if (answers_ != nullptr) how = " (the cautious default; " + key + " = yes removes it)";
    else how = " (the cautious default)";
    log_.note("question \"" + FormatText(LanguageText(TextsOf(question).message), {value}) + "\": " +
              (remove ? "removed" : "kept") + how);
    return remove;
}

}  // namespace pellam::installer
