#pragma once
// The uninstaller's Yes/No questions and its reports, in the installer's
// own message boxes with the language module's texts.

#include <string>

namespace pellam::installer {

// Text `message` formatted with `value`, title `title`, Yes and No, the
// question icon, Escape meaning No. True for Yes.
bool AskYesNo(int message, const std::string& value, int title);

// The error box (the language module is loaded by then).
void ReportUndoFailure(const std::string& text);

}  // namespace pellam::installer
