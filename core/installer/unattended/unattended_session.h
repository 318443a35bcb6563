#pragma once
// One unattended run, an installation or an uninstallation: its answers
// and its log. The log begins with the run's heading and has one line per
// event ("event N Kind: what it did") or undone record ("record N \"its
// text\": undone"), one per error ("error: ..."), and the texts the dialogs would have shown in the line of their
// event; a text's line breaks are written as "\n" so that each entry stays
// one line. The log is appended to, so that several runs into the same log
// stay readable one after the other; every line is flushed at once, so that
// a run that dies leaves what it did.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/installer/unattended/answers_file.h"

namespace pellam::installer {

class UnattendedSession {
public:
    // Opens the log at `logPath`, writes `heading` as the run's first line
    // and reads the answers (no answers file when `answersPath` is empty).
    // Nothing when the log cannot be opened; a bad answers file still gives
    // a session, whose `answerErrors` say why.
    static std::unique_ptr<UnattendedSession> Open(const std::string& logPath, const std::string& answersPath,
                                                   const char* heading = "unattended installation");

    const AnswersFile& answers() const { return answers_; }
    const std::vector<std::string>& answerErrors() const { return answerErrors_; }
    const std::string& logPath() const { return logPath_; }

    // A line of its own.
    void line(const std::string& text);
    void error(const std::string& text);

    // The event that runs now: what it did is noted while it runs and
    // written as its line when it ends.
    void beginEvent(std::size_t index, const char* kind);
    void note(const std::string& what);
    // A failed event ends the run with `runResult`.
    void endEvent(bool succeeded, int runResult);
    // The uninstaller's record n, shown as `text`: what its undo did is
    // noted like an event's, and the line ends "undone" or "failed".
    void beginRecord(std::size_t n, const std::string& text);
    void endRecord(bool undone);
    bool inEvent() const { return current_.has_value(); }
    std::size_t eventIndex() const { return current_ ? current_->index : 0; }
    // "event N Kind" (or "record N \"text\""), or "the installer" outside them.
    std::string eventName() const;

    // The copy engine's two questions about `file`, answered from the file
    // and noted; nothing (and an error naming the file and what the
    // answers file should say) when it does not answer, and the copy fails.
    std::optional<VersionConflictChoice> answerVersionConflict(const std::string& file);
    std::optional<FileInUseAction> answerFileInUse(const std::string& file);

    // A text as it goes into a line: "\n" for its line breaks.
    static std::string OneLine(const std::string& text);

private:
    struct Event {
        std::size_t index;
        std::string name;
        std::vector<std::string> notes;
    };
    void endWith(const std::string& outcome);
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::unique_ptr<std::FILE, FileCloser> log_;
    std::string logPath_;
    AnswersFile answers_;
    std::vector<std::string> answerErrors_;
    std::optional<Event> current_;
};

}  // namespace pellam::installer
