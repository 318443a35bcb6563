/*
 * Writes the log of an unattended run and answers the questions a dialog would otherwise put.
 * After Open, the begin, note and end calls gather one event or record in current_, and ending it
 * joins the notes into a single line. An error does not wait for that: its line is written at
 * once, so it stands in the log before the line of the event it arose in. Beginning an event
 * replaces one that was not ended, and the notes of the replaced one are never written.
 */
#include "core/installer/unattended/unattended_session.h"

namespace pellam::installer {

std::unique_ptr<UnattendedSession> UnattendedSession::Open(const std::string& logPath, const std::string& answersPath,
                                                          const char* heading) {
    // Binary mode keeps the C runtime on Windows from turning the "\r\n" that line() writes into
    // "\r\r\n".
    std::unique_ptr<std::FILE, FileCloser> log(std::fopen(logPath.c_str(), "ab"));
    if (!log) return nullptr;
    auto session = std::unique_ptr<UnattendedSession>(new UnattendedSession);
    session->log_ = std::move(log);
    session->logPath_ = logPath;
    session->line(heading);
    if (!answersPath.empty()) {
        session->answers_ = AnswersFile::Load(answersPath, session->answerErrors_);
        // No event is open yet, so these read "error: answers file: ..." without an event name.
        for (const std::string& problem : session->answerErrors_) session->error("answers file: " + problem);
    }
    return session;
}

std::string UnattendedSession::OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Dropping "\r" makes "\r\n" and a bare "\n" come out alike, as a backslash and an n.
        if (c == '\r') continue;
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

void UnattendedSession::line(const std::string& text) {
    const std::string written = OneLine(text) + "\r\n";
    std::fwrite(written.data(), 1, written.size(), log_.get());
    std::fflush(log_.get());
}

void UnattendedSession::error(const std::string& text) {
    line(current_ ? "error: " + eventName() + ": " + text : "error: " + text);
}

std::string UnattendedSession::eventName() const {
    if (!current_) return "the installer";
    return current_->name;
}

void UnattendedSession::beginEvent(std::size_t index, const char* kind) {
    current_ = Event{index, "event " + std::to_string(index) + " " + (kind != nullptr ? kind : "?"), {}};
}

void UnattendedSession::beginRecord(std::size_t n, const std::string& text) {
    current_ = Event{n, "record " + std::to_string(n) + " \"" + text + "\"", {}};
}

void UnattendedSession::note(const std::string& what) {
    if (current_) current_->notes.push_back(what);
    else line(what);
}

void UnattendedSession::endEvent(bool succeeded, int runResult) {
    endWith(succeeded ? "done" : "ended the run with result " + std::to_string(runResult));
}

void UnattendedSession::endRecord(bool undone) { endWith(undone ? "undone" : "failed"); }

void UnattendedSession::endWith(const std::string& outcome) {
    // An end without a begin writes nothing.
    if (!current_) return;
    std::string text = eventName() + ": ";
    // Notes "a" and "b" with the outcome "done" give "event 3 Kind: a; b; done".
    for (const std::string& what : current_->notes) text += what + "; ";
    text += outcome;
    // The name and notes must be in the text before this: after the reset eventName() answers "the
    // installer".
    current_.reset();
    line(text);
}


std::optional<VersionConflictChoice> UnattendedSession::answerVersionConflict(const std::string& file) {
    const auto choice = answers_.versionConflict();
    if (!choice) {
        error("version conflict on " + file + " has no answer: give [files] conflict = keep or replace");
    } else {
        note("version conflict on " + file + ": " + (*choice == VersionConflictChoice::Replace ? "replace" : "keep"));
    }
    return choice;
}

std::optional<FileInUseAction> UnattendedSession::answerFileInUse(const std::string& file) {
    const auto action = answers_.fileInUse();
    if (!action) {
        error(file + " is in use and that has no answer: give [files] in use = defer or fail");
    } else {
        note(file + " in use: " + (*action == FileInUseAction::Defer ? "deferred to the restart" : "fail"));
    }
    return action;
}

}  // namespace pellam::installer
