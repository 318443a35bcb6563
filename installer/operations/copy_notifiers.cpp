// What a copy tells between its blocks: window messages are dispatched, and
// a packaged copy moves the progress window's gauge and hears the user's
// cancel request.

#include "installer/operations/copy_engine.h"

#include "core/installer/oplog/text_format.h"
#include "installer/dialogs/message_pump.h"
#include "installer/scriptdialogs/dialog_context.h"
#include "installer/scriptdialogs/progress_window.h"

namespace pellam::installer {

namespace {

// Asking for messages costs a call into the window system; between blocks
// of a fast copy it is enough to ask about as often as a screen redraws.
constexpr DWORD kPumpIntervalMillis = 20;

void PumpNowAndThen() {
    static DWORD last = 0;
    const DWORD now = GetTickCount();
    if (now - last < kPumpIntervalMillis) return;
    last = now;
    Pump().pumpPending();
}

}  // namespace

bool MessageNotifier::progress(int) {
    PumpNowAndThen();
    return true;
}

void ProgressNotifier::begin(const CopyJob& job) {
    if (!window_.shown()) return;
    window_.setAction(decompressing_ ? TextOr(46, "Decompressing:") : TextOr(47, "Copying:"));
    window_.setSource(FormatText(TextOr(48, "From: %s"), {job.source.name()}));
    window_.setDestination(FormatText(TextOr(49, "To: %s"), {job.destPath}));
    window_.setStatus(status_);
}

bool ProgressNotifier::progress(int kb) {
    if (window_.shown() && kb > 0) window_.advance(static_cast<std::uint64_t>(kb));
    PumpNowAndThen();
    return cancelRequested_ == 0;
}

}  // namespace pellam::installer
