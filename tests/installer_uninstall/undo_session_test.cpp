// The uninstaller's portable rules: passes over a record list with a
// recording observer and a clock the test moves, the quit check, the state
// changes a user may make, the detail pane and the shared-file counts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/installer/check/check.h"
#include "core/installer/uninstall/undo_session.h"
#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

// Record n gets states[n], so an index in a test's state list is also the record number in the
// events. One kind serves for all, because the recorder's undo never looks at the record.
OpLogRecordList Records(const std::vector<OpLogState>& states) {
    OpLogRecordList records;
    for (OpLogState state : states) {
        auto record = CreateOpLogRecord(static_cast<std::int32_t>(OpLogKind::OpaqueData));
        record->state = state;
        records.push_back(std::move(record));
    }
    return records;
}

// Gives the states back in list order, so a whole pass can be compared in one expectation.
std::vector<OpLogState> States(const OpLogRecordList& records) {
    std::vector<OpLogState> states;
    for (const auto& record : records) states.push_back(record->state);
    return states;
}

// Plays both the observer and the services of a pass, which is why tests pass the same object
// twice. Calls from both sides land in one event list, and their order relative to each other can
// be checked.
struct Recorder : UninstallObserver, UndoPassServices {
    bool confirmation = true;
    bool confirmAnswer = true;
    AskQuitAnswer answer = AskQuitAnswer::Stay;
    std::vector<std::string> events;
    std::vector<bool> results;       // undo results by call, true when exhausted
    // 256 ms remain before the count wraps. At 10 ms a pump the 26th pump passes zero and leaves
    // the clock at 4, so a pass has to compare elapsed time and not absolute ticks.
    std::uint32_t now = 0xFFFFFF00;  // close to the wrap-around
    std::uint32_t tickPerPump = 10;
    int asked = 0;
    // Runs inside the pass, after the event is noted, and lets a test press a button while the
    // session is busy.
    std::function<void(std::size_t)> onAfter;

    bool wantsConfirmation() override { return confirmation; }
    AskQuitAnswer askQuit() override {
        ++asked;
        return answer;
    }
    void passBegins() override { events.push_back("begin"); }
    void passEnds() override { events.push_back("end"); }
    void beforeRecord(std::size_t n) override { events.push_back("before " + std::to_string(n)); }
    void afterRecord(std::size_t n) override {
        events.push_back("after " + std::to_string(n));
        if (onAfter) onAfter(n);
    }
    bool confirm() override {
        events.push_back("confirm");
        return confirmAnswer;
    }
    bool undo(const OpLogRecord&) override {
        // Results go by order of call, not by record number: the first entry belongs to the newest
        // pending record.
        const std::size_t call = undone++;
        return call >= results.size() || results[call];
    }
    std::uint32_t ticks() override { return now; }
    void pumpBriefly() override {
        // Time moves only here. A wait that read the ticks without pumping would never end.
        now += tickPerPump;
        ++pumps;
    }
    std::size_t undone = 0;
    int pumps = 0;
};

TEST(UndoPass, UndoesPendingRecordsNewestFirstSkippingTheOthersAndPacesEachStep) {
    OpLogRecordList records = Records({OpLogState::Pending, OpLogState::Kept, OpLogState::NotUndoable,
                                       OpLogState::Pending, OpLogState::Pending});
    UndoSession session(records, 100);
    Recorder recorder;
    // The calls reach records 4, 3 and 0 in that order, so the false belongs to record 3, which
    // ends as UndoFailed while the pass carries on to record 0.
    recorder.results = {true, false, true};
    session.startOrStop(recorder, recorder);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"confirm", "begin", "before 4", "after 4", "before 3",
                                                         "after 3", "before 0", "after 0", "end"}));
    EXPECT_EQ(States(records), (std::vector<OpLogState>{OpLogState::Undone, OpLogState::Kept, OpLogState::NotUndoable,
                                                        OpLogState::UndoFailed, OpLogState::Undone}));
    // A failed record does not keep the pass from counting as finished; it shows only in that
    // record's state.
    EXPECT_EQ(session.runStatus(), RunStatus::Finished);
    // 100 ms per record in 10 ms pumps, across the tick count's wrap-around.
    EXPECT_EQ(recorder.pumps, 30);
}

TEST(UndoPass, NothingPendingOrConfirmationRefusedChangesNothing) {
    OpLogRecordList records = Records({OpLogState::Kept, OpLogState::NotUndoable});
    UndoSession session(records, 100);
    Recorder recorder;
    session.startOrStop(recorder, recorder);
    EXPECT_TRUE(recorder.events.empty()) << "no confirmation for nothing to do";
    EXPECT_EQ(session.runStatus(), RunStatus::NotStarted);
    // The recorder would answer Stay, so this result shows that its answer was not used.
    EXPECT_EQ(session.quitCheck(recorder), QuitResult::Incomplete) << "quitting before any pass";

    OpLogRecordList pending = Records({OpLogState::Pending});
    UndoSession refused(pending, 100);
    // Only the refusal differs from a normal start: the record is pending, yet it keeps its state
    // and no pass counts as started.
    recorder.confirmAnswer = false;
    refused.startOrStop(recorder, recorder);
    EXPECT_EQ(refused.runStatus(), RunStatus::NotStarted);
    EXPECT_EQ(States(pending), std::vector<OpLogState>{OpLogState::Pending});
}

TEST(UndoPass, AStopRequestFinishesTheRecordAndTheNextPassGoesOnWithoutAskingAgain) {
    OpLogRecordList records = Records({OpLogState::Pending, OpLogState::Pending, OpLogState::Pending});
    UndoSession session(records, 100);
    Recorder recorder;
    // The start button pressed again while record 2 is undone.
    recorder.onAfter = [&](std::size_t n) {
        // The same call that starts a pass asks a running one to stop. It comes from within the
        // first call, so the session must cope with being re-entered.
        if (n == 2) session.startOrStop(recorder, recorder);
    };
    session.startOrStop(recorder, recorder);
    EXPECT_EQ(session.runStatus(), RunStatus::Stopped);
    // Record 2 was already undone when the stop came; records 1 and 0 wait for the next pass.
    EXPECT_EQ(States(records),
              (std::vector<OpLogState>{OpLogState::Pending, OpLogState::Pending, OpLogState::Undone}));
    // Cleared so that the first event seen below belongs to the second pass.
    recorder.events.clear();
    recorder.onAfter = nullptr;
    session.startOrStop(recorder, recorder);
    EXPECT_EQ(recorder.events.front(), "begin") << "no second confirmation";
    EXPECT_EQ(session.runStatus(), RunStatus::Finished);
    EXPECT_FALSE(session.workLeft());
}

// A record whose undo failed counts as work left, just as a pending one would. With everything
// undone the check returns Complete without asking, even though the prepared answer is Stay.
TEST(QuitCheck, AsksOnlyWhenWorkIsLeftAndMapsTheAnswer) {
    struct Case {
        const char* name;
        // By call, newest first: {true, false} undoes record 1 and fails record 0.
        std::vector<bool> results;
        AskQuitAnswer answer;
        QuitResult expected;
        int asked;
    };
    const Case cases[] = {
        {"all undone", {true, true}, AskQuitAnswer::Stay, QuitResult::Complete, 0},
        {"failed, quit incomplete", {true, false}, AskQuitAnswer::QuitIncomplete, QuitResult::Incomplete, 1},
        {"failed, stay", {false, true}, AskQuitAnswer::Stay, QuitResult::Stay, 1},
        {"failed, quit as complete", {false, false}, AskQuitAnswer::QuitComplete, QuitResult::Complete, 1},
    };
    for (const Case& c : cases) {
        OpLogRecordList records = Records({OpLogState::Pending, OpLogState::Pending});
        // No pacing, since time plays no part in these cases.
        UndoSession session(records, 0);
        Recorder recorder;
        recorder.results = c.results;
        recorder.answer = c.answer;
        session.startOrStop(recorder, recorder);
        EXPECT_EQ(session.quitCheck(recorder), c.expected) << c.name;
        EXPECT_EQ(recorder.asked, c.asked) << c.name;
    }
}

TEST(StateButtons, OnlyPendingAndKeptTradePlacesAndNeverDuringAPass) {
    OpLogRecordList records = Records({OpLogState::Pending, OpLogState::Kept, OpLogState::NotUndoable,
                                       OpLogState::Undone, OpLogState::UndoFailed});
    UndoSession session(records, 0);
    // These two calls swap the first two records: 0 is now kept and 1 pending, which leaves record
    // 1 as the only one for the pass below.
    EXPECT_TRUE(session.setState(0, OpLogState::Kept));
    EXPECT_TRUE(session.setState(1, OpLogState::Pending));
    for (std::size_t n = 2; n < 5; ++n) {
        EXPECT_FALSE(session.maySetState(n, OpLogState::Pending)) << n;
        EXPECT_FALSE(session.maySetState(n, OpLogState::Kept)) << n;
    }
    // The target state is checked as well as the present one: a user cannot mark a pending or kept
    // record as undone.
    EXPECT_FALSE(session.maySetState(0, OpLogState::Undone));
    EXPECT_FALSE(session.maySetState(9, OpLogState::Kept)) << "no such row";

    Recorder recorder;
    recorder.confirmation = false;
    bool refusedDuringPass = false;
    // Record 0 is kept, and outside a pass it could become pending, as record 1 did above. The
    // refusal therefore comes from the running pass alone. The flag starts false, so it also
    // proves that the hook ran.
    recorder.onAfter = [&](std::size_t) { refusedDuringPass = !session.setState(0, OpLogState::Pending); };
    session.startOrStop(recorder, recorder);
    EXPECT_TRUE(refusedDuringPass);
}

TEST(UndoGauge, FillsFromTheNewestRecordDown) {
    // The values fit 100 - n * 100 / count in whole numbers: 200 / 3 is 66, giving 34, and 2900 /
    // 30 is 96, giving 4. The share done is thus rounded up, and record 0 gives exactly 100.
    EXPECT_EQ(UndoGaugePercent(2, 3), 34);
    EXPECT_EQ(UndoGaugePercent(0, 3), 100);
    EXPECT_EQ(UndoGaugePercent(29, 30), 4);
}

TEST(DetailPane, AlignsTheValuesAfterTheLongestLabel) {
    // Only the first colon of a line divides label from value, so those in C:\x and a:b stay.
    // "Registry key" has 12 characters, so "Path" is padded with 8 spaces before its colon.
    EXPECT_EQ(FormatDetailPane("Path:C:\\x\r\nRegistry key:HKLM\\a:b"), "Path        : C:\\x\r\nRegistry key: HKLM\\a:b");
    EXPECT_EQ(FormatDetailPane("Kind:File created"), "Kind: File created");
}

TEST(DetailPane, ALineWithoutAColonIsAFailedCheckAndShownAsItIs) {
    pellam::test::ScratchDirectory scratch;
    const std::string diagnostics = scratch.file("checks.txt");
    // Sends the failed check's message to a file the test can read afterwards.
    SetCheckDiagnosticsFile(diagnostics);
    // "stray" is longer than "Path" but is no label, so it does not widen the column.
    EXPECT_EQ(FormatDetailPane("Path:x\r\nstray"), "Path: x\r\nstray");
    SetCheckDiagnosticsFile("");
    EXPECT_NE(pellam::test::ReadWholeFile(diagnostics).find("Check failed at line"), std::string::npos);
}

TEST(SharedCounts, AreReadFromDwordsOrFourBytesAndDecideTheDelete) {
    // Least significant byte first, as the registry stores a DWORD; four bytes of 0xFF read as the
    // signed value -1.
    const std::uint8_t two[4] = {2, 0, 0, 0}, minusOne[4] = {0xFF, 0xFF, 0xFF, 0xFF}, five[5] = {5, 0, 0, 0, 0};
    struct Case {
        const char* name;
        std::uint32_t type;
        const std::uint8_t* data;
        std::size_t size;
        std::int32_t count;
        SharedFileStep step;
    };
    // The type numbers are those of the registry: 1 REG_SZ, 3 REG_BINARY, 4 REG_DWORD. A value of
    // another type or size counts as 0, and a count of 0 or less means that nobody else uses the
    // file, so it is deleted without a question.
    const Case cases[] = {
        {"REG_DWORD 2", 4, two, 4, 2, SharedFileStep::Decrement},
        {"REG_BINARY 2", 3, two, 4, 2, SharedFileStep::Decrement},
        {"REG_BINARY of 5 bytes", 3, five, 5, 0, SharedFileStep::DeleteFile},
        {"REG_SZ", 1, two, 4, 0, SharedFileStep::DeleteFile},
        {"-1", 4, minusOne, 4, -1, SharedFileStep::DeleteFile},
        {"no value", 4, nullptr, 0, 0, SharedFileStep::DeleteFile},
    };
    for (const Case& c : cases) {
        const SharedCount count = ParseSharedCount(c.type, c.data, c.size);
        EXPECT_EQ(count.count, c.count) << c.name;
        EXPECT_EQ(SharedFileStepFor(count.count), c.step) << c.name;
    }
    // The form the count was stored in is kept beside the number, so the two kinds can be told
    // apart after parsing.
    EXPECT_FALSE(ParseSharedCount(3, two, 4).storedAsDword);
    // One is the boundary: above it the count is simply lowered, below it the file is deleted, and
    // at exactly one the user is asked first.
    EXPECT_EQ(SharedFileStepFor(1), SharedFileStep::AskThenDecrement);
}

}  // namespace
}  // namespace pellam::installer
