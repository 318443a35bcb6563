#pragma once
// The uninstaller's questions and reports: in the installer's own message
// boxes with the language module's texts for a person, or answered from the
// answers file (else kept, the cautious default) and written to the
// unattended log when nobody is there.

#include <string>

#include "core/installer/unattended/answers_file.h"
#include "core/installer/unattended/unattended_session.h"

namespace pellam::installer {

// Text `message` formatted with `value`, title `title`, Yes and No, the
// question icon, Escape meaning No. True for Yes.
bool AskYesNo(int message, const std::string& value, int title);

// The error box (the language module is loaded by then).
void ReportUndoFailure(const std::string& text);

// What the undo actions ask and report through.
class UndoPrompts {
public:
    virtual ~UndoPrompts() = default;
    // `value` is the directory, section, group, key or file asked about.
    // True: remove it; false: keep it.
    virtual bool ask(UninstallQuestion question, const std::string& value) = 0;
    virtual void reportFailure(const std::string& text) = 0;
};

// The boxes: 143/144 (directory), 145/146 (section), 147/148 (group),
// 149/150 (key) with Yes and No; the shared file's 4/70 with "&No" (68,
// keep) first and "&Yes" (67, remove) second, Escape keeping it.
class BoxPrompts : public UndoPrompts {
public:
    bool ask(UninstallQuestion question, const std::string& value) override;
    void reportFailure(const std::string& text) override { ReportUndoFailure(text); }
};

// No window: the answers file's [uninstall] key of the question, else keep
// (whatever may be the user's stays: a directory that still holds files, a
// section with entries, a group with items, a key with subkeys, a shared
// file). The question's text and the answer are noted in the record's log
// line; failures are its error lines. Without answers (a rollback) every
// question is answered by the default.
class UnattendedPrompts : public UndoPrompts {
public:
    UnattendedPrompts(UnattendedSession& log, const AnswersFile* answers) : log_(log), answers_(answers) {}
    bool ask(UninstallQuestion question, const std::string& value) override;
    void reportFailure(const std::string& text) override { log_.error(text); }

private:
    UnattendedSession& log_;
    const AnswersFile* answers_;
};

}  // namespace pellam::installer
