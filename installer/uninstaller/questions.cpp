#include "uninstaller/questions.h"

#include "installer/langset/language_texts.h"
#include "installer/oplog/text_format.h"
#include "msgbox/error_box.h"
#include "msgbox/message_box.h"

namespace pellam::installer {

bool AskYesNo(int message, const std::string& value, int title) {
    MessageBox box;
    box.setMessageText(FormatText(LanguageText(message), {value}));
    box.setCaption(LanguageText(title));
    box.setButtons(MessageBox::kYesNo);
    box.setIcon(MessageBox::kQuestion);
    box.setEscapeResult(1);
    return box.run() == 0;
}

void ReportUndoFailure(const std::string& text) { ShowErrorBox(nullptr, "%s", text.c_str()); }

}  // namespace pellam::installer
