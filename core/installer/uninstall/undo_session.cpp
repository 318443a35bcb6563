/*
 * Runs the undo passes and holds the rules around them. A pass is one blocking call that reports
 * to the observer and pumps messages through the services; a call of startOrStop arriving
 * meanwhile sees status_ Running and only sets stopRequested_, which the loop reads between its
 * steps. Results go straight into the caller's record list, and later passes and the quit check
 * work from those states.
 */
#include "core/installer/uninstall/undo_session.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/installer/check/check.h"

namespace pellam::installer {

std::optional<std::size_t> UndoSession::LastPending() const {
    // The test comes before the decrement, so the unsigned index ends at 0 without wrapping and an
    // empty list skips the loop.
    for (std::size_t n = records_.size(); n-- > 0;) {
        if (records_[n]->state == OpLogState::Pending) return n;
    }
    return std::nullopt;
}

void UndoSession::startOrStop(UninstallObserver& observer, UndoPassServices& services) {
    if (status_ == RunStatus::Running) {
        stopRequested_ = true;
        return;
    }
    const std::optional<std::size_t> last = LastPending();
    // The status stays as it was: with nothing Pending from the outset it remains NotStarted, and
    // quitCheck answers Incomplete.
    if (!last) return;
    // A refusal leaves NotStarted, so the next try asks again; a pass resumed after a stop does
    // not ask.
    if (status_ == RunStatus::NotStarted && observer.wantsConfirmation() && !services.confirm()) return;
    stopRequested_ = false;
    // This must precede the calls to the observer and services, since a re-entrant call would
    // otherwise start a second pass.
    status_ = RunStatus::Running;
    observer.passBegins();
    bool stopped = false;
    for (std::size_t n = *last + 1; n-- > 0;) {
        OpLogRecord& record = *records_[n];
        // Kept records are passed over, and so are UndoFailed ones: a later pass does not retry
        // them, though workLeft() still counts them.
        if (record.state != OpLogState::Pending) continue;
        // Taken before the undo, so the undo's own time counts towards the step: with a step of
        // 200 ms, an undo of 150 ms leaves a wait of 50.
        const std::uint32_t started = services.ticks();
        observer.beforeRecord(n);
        record.state = services.undo(record) ? OpLogState::Undone : OpLogState::UndoFailed;
        observer.afterRecord(n);
        // A stop requested during the undo does not interrupt it: the record gets its result, and
        // only the wait is skipped.
        if (stopRequested_) {
            stopped = true;
            break;
        }
        // Unsigned difference: right across the tick count's wrap-around.
        while (services.ticks() - started < stepMillis_ && !stopRequested_) services.pumpBriefly();
        // After record 0 nothing is left to stop, so a request during that last wait still ends as
        // Finished.
        if (stopRequested_ && n > 0) {
            stopped = true;
            break;
        }
    }
    status_ = stopped ? RunStatus::Stopped : RunStatus::Finished;
    observer.passEnds();
}

bool UndoSession::workLeft() const {
    return std::any_of(records_.begin(), records_.end(), [](const auto& record) {
        return record->state == OpLogState::Pending || record->state == OpLogState::UndoFailed;
    });
}

QuitResult UndoSession::quitCheck(UninstallObserver& observer) const {
    // Before any pass the user is not asked at all.
    if (status_ == RunStatus::NotStarted) return QuitResult::Incomplete;
    if (!workLeft()) return QuitResult::Complete;
    switch (observer.askQuit()) {
        case AskQuitAnswer::QuitIncomplete:
            return QuitResult::Incomplete;
        case AskQuitAnswer::Stay:
            return QuitResult::Stay;
        case AskQuitAnswer::QuitComplete:
            return QuitResult::Complete;
    }
    return QuitResult::Stay;
}

bool UndoSession::maySetState(std::size_t n, OpLogState to) const {
    if (running() || n >= records_.size()) return false;
    const OpLogState from = records_[n]->state;
    // Setting the state a record already has succeeds, even for Undone or UndoFailed.
    if (from == to) return true;
    const auto userState = [](OpLogState state) { return state == OpLogState::Pending || state == OpLogState::Kept; };
    return userState(from) && userState(to);
}

bool UndoSession::setState(std::size_t n, OpLogState to) {
    if (!maySetState(n, to)) return false;
    records_[n]->state = to;
    return true;
}

int UndoGaugePercent(std::size_t n, std::size_t count) {
    if (count == 0) return 100;
    // The division rounds down: of 3 records, n = 2, 1, 0 gives 34, 67, 100, so the gauge rises as
    // a pass counts down.
    return 100 - static_cast<int>(n * 100 / count);
}

std::string FormatDetailPane(const std::string& detail) {
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = detail.find("\r\n", start);
        lines.push_back(detail.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    // Only a line's first colon counts, so a path's drive colon stays in the value. "File:C:\a"
    // and "Target:b" have a longest label of 6 and become "File  : C:\a" and "Target: b".
    std::size_t longest = 0;
    for (const std::string& line : lines) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) longest = std::max(longest, colon);
    }
    std::string pane;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) pane += "\r\n";
        const std::string& line = lines[i];
        const std::size_t colon = line.find(':');
        if (!CV_CHECK(colon != std::string::npos)) {
            pane += line;
            continue;
        }
        pane += line.substr(0, colon);
        pane.append(longest - colon, ' ');
        pane += ": ";
        pane += line.substr(colon + 1);
    }
    return pane;
}

SharedCount ParseSharedCount(std::uint32_t type, const std::uint8_t* data, std::size_t size) {
    constexpr std::uint32_t kRegBinary = 3, kRegDword = 4;
    SharedCount count;
    // The early return gives the defaults, a count of 0 marked as a DWORD.
    if ((type != kRegDword && type != kRegBinary) || size != 4 || data == nullptr) return count;
    std::uint32_t value = 0;
    std::memcpy(&value, data, 4);  // little-endian, as the registry stores both
    // The bytes FF FF FF FF become -1, which SharedFileStepFor answers with DeleteFile.
    count.count = static_cast<std::int32_t>(value);
    count.storedAsDword = type == kRegDword;
    return count;
}

SharedFileStep SharedFileStepFor(std::int32_t count) {
    // No count, -1 (a file marked as not shared) or a count gone below zero:
    // nothing else holds the file.
    if (count <= 0) return SharedFileStep::DeleteFile;
    return count == 1 ? SharedFileStep::AskThenDecrement : SharedFileStep::Decrement;
}

}  // namespace pellam::installer
