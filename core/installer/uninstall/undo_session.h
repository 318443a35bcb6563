#pragma once
// The uninstaller's decisions that need no window: which record a pass
// starts from, the pass itself (records newest first, each undone once,
// paced, stoppable), the quit check, the gauge value, the state changes a
// user may make, the detail pane's layout and the shared-file count rules.
// The dialogs and the undo actions are the Windows side's; they reach this
// code through the observer and the pass services.

#include <cstdint>
#include <optional>
#include <string>

#include "core/installer/oplog/oplog.h"

namespace pellam::installer {

enum class RunStatus : std::int32_t {
    NotStarted = 0,  // no pass has run
    Finished = 1,    // the last pass reached the first record
    Stopped = 2,     // the last pass was stopped by the user
    Running = 3,
};

// What the user answers when asked whether to quit with work left.
enum class AskQuitAnswer { QuitIncomplete, Stay, QuitComplete };

// The quit check's results: the dialog ends with Complete or Incomplete,
// Stay keeps it open.
enum class QuitResult : int { Complete = 0, Incomplete = 1, Stay = 2 };

// Each dialog's view of a pass.
class UninstallObserver {
public:
    virtual ~UninstallObserver() = default;
    virtual bool wantsConfirmation() = 0;
    virtual AskQuitAnswer askQuit() = 0;
    virtual void passBegins() = 0;
    virtual void passEnds() = 0;
    virtual void beforeRecord(std::size_t n) = 0;
    virtual void afterRecord(std::size_t n) = 0;
};

// What a pass needs from the machine.
class UndoPassServices {
public:
    virtual ~UndoPassServices() = default;
    // The confirmation before the first pass; false: nothing is done.
    virtual bool confirm() = 0;
    // Undoes one record; answers its success.
    virtual bool undo(const OpLogRecord& record) = 0;
    // A millisecond tick count (it may wrap around).
    virtual std::uint32_t ticks() = 0;
    // Keeps the program responsive for a moment (messages dispatched).
    virtual void pumpBriefly() = 0;
};

class UndoSession {
public:
    UndoSession(OpLogRecordList& records, std::int32_t undoStepMillis)
        : records_(records), stepMillis_(undoStepMillis < 0 ? 0 : static_cast<std::uint32_t>(undoStepMillis)) {}

    RunStatus runStatus() const { return status_; }
    bool running() const { return status_ == RunStatus::Running; }
    bool stopRequested() const { return stopRequested_; }
    const OpLogRecordList& records() const { return records_; }

    // The start button: starts a pass, or asks the running one to stop.
    // A pass undoes the Pending records from the newest down to the first,
    // dispatching messages between steps (so this can be re-entered, and
    // then only requests the stop).
    void startOrStop(UninstallObserver& observer, UndoPassServices& services);

    QuitResult quitCheck(UninstallObserver& observer) const;

    // Whether any record is Pending or UndoFailed.
    bool workLeft() const;
    // Whether any record is Pending (the start button has something to do).
    bool anyPending() const { return LastPending().has_value(); }

    // The user's state buttons: only Pending <-> Kept, never while a pass runs.
    bool maySetState(std::size_t n, OpLogState to) const;
    bool setState(std::size_t n, OpLogState to);

private:
    std::optional<std::size_t> LastPending() const;

    OpLogRecordList& records_;
    std::uint32_t stepMillis_;
    RunStatus status_ = RunStatus::NotStarted;
    bool stopRequested_ = false;
};

// Gauge value after record n of `count`: 100 - n * 100 / count.
int UndoGaugePercent(std::size_t n, std::size_t count);

// The detail pane: each "label:value" line of the detail text with its
// label padded to the longest one, then ": " and the value; "\r\n" between
// lines. A line without a colon is a failed check and is shown as it is.
std::string FormatDetailPane(const std::string& detail);

// The shared-file count of a file being removed, and what to do about it.
struct SharedCount {
    std::int32_t count = 0;
    bool storedAsDword = true;
};
// REG_DWORD, or REG_BINARY of exactly 4 bytes; anything else counts as 0.
SharedCount ParseSharedCount(std::uint32_t type, const std::uint8_t* data, std::size_t size);

enum class SharedFileStep {
    DeleteFile,        // no count (or -1): the file goes
    AskThenDecrement,  // count 1: ask; keep it, or remove the count and the file
    Decrement,         // above 1: one user fewer, the file stays
};
SharedFileStep SharedFileStepFor(std::int32_t count);

}  // namespace pellam::installer
