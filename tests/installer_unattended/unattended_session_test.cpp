/*
 * Checks the log that an unattended run leaves, byte for byte where the whole text is known. The
 * tests open a session on a log in a scratch directory, report events or records to it as an
 * installer would, and read the file back. Notes made between a begin and its end are gathered
 * into that item's single line, while errors get lines of their own ahead of it. The answers file
 * given to Open supplies the answers, and its own faults are logged as well.
 */
#include "core/installer/unattended/unattended_session.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

using pellam::test::ReadWholeFile;
using pellam::test::ScratchDirectory;
using pellam::test::WriteWholeFile;

// Event 2 shows the order: its error is written before the line that ends it. Line breaks inside a
// message become a visible \n, for "\n" and "\r\n" alike, so that an entry cannot spread over
// several lines.
TEST(UnattendedSession, OneLinePerEventWithWhatItDidAndItsErrors) {
    ScratchDirectory scratch;
    const std::string log = scratch.file("unattended.log");
    {
        auto session = UnattendedSession::Open(log, "");
        ASSERT_TRUE(session);
        session->beginEvent(0, "CreateDirectory");
        session->endEvent(true, 1);
        session->beginEvent(1, "AskYesNo");
        session->note("question \"Icons?\nOn the desktop\": yes");
        session->endEvent(true, 1);
        session->beginEvent(2, "MoveFile");
        session->error("Unable to move a\r\nb");
        session->endEvent(false, 1);
        // No event is open here, so the note becomes a line of its own without a prefix.
        session->note("outside the events");
        session->line("result 1");
    }
    EXPECT_EQ(ReadWholeFile(log),
              "unattended installation\r\n"
              "event 0 CreateDirectory: done\r\n"
              "event 1 AskYesNo: question \"Icons?\\nOn the desktop\": yes; done\r\n"
              "error: event 2 MoveFile: Unable to move a\\nb\r\n"
              "event 2 MoveFile: ended the run with result 1\r\n"
              "outside the events\r\n"
              "result 1\r\n");
}

// Records use the same scheme with other words: the number and quoted description lead, and the
// end reads "undone" or "failed" instead of "done" or the run's result.
TEST(UnattendedSession, AnUninstallationHasItsHeadingAndOneLinePerRecord) {
    ScratchDirectory scratch;
    const std::string log = scratch.file("unattended.log");
    {
        auto session = UnattendedSession::Open(log, "", "unattended uninstallation");
        ASSERT_TRUE(session);
        session->beginRecord(4, "File created: C:\\x.txt");
        session->endRecord(true);
        session->beginRecord(2, "Directory created: C:\\d");
        session->note("question \"still holds files\nDelete?\": no (kept)");
        session->error("not removed");
        session->endRecord(false);
        session->line("result 2");
    }
    EXPECT_EQ(ReadWholeFile(log),
              "unattended uninstallation\r\n"
              "record 4 \"File created: C:\\x.txt\": undone\r\n"
              "error: record 2 \"Directory created: C:\\d\": not removed\r\n"
              "record 2 \"Directory created: C:\\d\": question \"still holds files\\nDelete?\": no (kept); failed\r\n"
              "result 2\r\n");
}

TEST(UnattendedSession, ASecondRunAppendsToTheSameLog) {
    ScratchDirectory scratch;
    const std::string log = scratch.file("unattended.log");
    // The temporary session is destroyed at the end of this statement, before the next one opens
    // the same log. Each opening writes its heading again, which separates the runs.
    UnattendedSession::Open(log, "")->line("result 0");
    UnattendedSession::Open(log, "")->line("result 2");
    EXPECT_EQ(ReadWholeFile(log), "unattended installation\r\nresult 0\r\nunattended installation\r\nresult 2\r\n");
}

TEST(UnattendedSession, ABadAnswersFileIsReportedInTheLog) {
    ScratchDirectory scratch;
    const std::string log = scratch.file("unattended.log"), answers = scratch.file("answers.ini");
    WriteWholeFile(answers, "[questions]\nIcons=perhaps\n");
    auto session = UnattendedSession::Open(log, answers);
    // A faulty answers file does not prevent the session: the caller gets one to log with and has
    // to look at answerErrors() itself.
    ASSERT_TRUE(session);
    ASSERT_EQ(session->answerErrors().size(), 1u);
    auto missing = UnattendedSession::Open(log, scratch.file("none.ini"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->answerErrors().size(), 1u);
    // Read while both sessions are still open, so the errors must already have reached the file by
    // then.
    const std::string text = ReadWholeFile(log);
    EXPECT_NE(text.find("error: answers file: line 2: the answer to Icons is \"perhaps\", not yes or no\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("error: answers file: cannot read the answers file " + scratch.file("none.ini")),
              std::string::npos)
        << text;
}

TEST(UnattendedSession, TheCopyEnginesQuestionsAreAnsweredOrNamedInTheLog) {
    ScratchDirectory scratch;
    const std::string log = scratch.file("unattended.log"), answers = scratch.file("answers.ini");
    WriteWholeFile(answers, "[files]\nin use=defer\n");
    {
        auto session = UnattendedSession::Open(log, answers);
        session->beginEvent(4, "CopyFiles");
        EXPECT_EQ(session->answerFileInUse("C:\\P\\a.dll"), FileInUseAction::Defer);
        // The answers file has no `conflict` entry, so the result is nullopt. The session logs the
        // error itself, naming the file and the entry that would answer it; the test never calls
        // error().
        EXPECT_EQ(session->answerVersionConflict("C:\\P\\b.dll"), std::nullopt);
        session->endEvent(false, 1);
    }
    EXPECT_EQ(ReadWholeFile(log),
              "unattended installation\r\n"
              "error: event 4 CopyFiles: version conflict on C:\\P\\b.dll has no answer: give [files] conflict = keep "
              "or replace\r\n"
              "event 4 CopyFiles: C:\\P\\a.dll in use: deferred to the restart; ended the run with result 1\r\n");
}

TEST(UnattendedSession, NoLogNoSession) {
    ScratchDirectory scratch;
    // The log's parent directories do not exist, and Open answers null instead of a session that
    // could record nothing.
    EXPECT_FALSE(UnattendedSession::Open(scratch.file("missing-directory") + "/x/unattended.log", ""));
}

}  // namespace
}  // namespace pellam::installer
