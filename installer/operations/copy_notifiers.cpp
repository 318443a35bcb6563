// What a copy tells between its blocks: window messages are dispatched, and
// a packaged copy moves the progress window's gauge and hears the user's
// cancel request.

#include "operations/copy_engine.h"

#include "dialogs/message_pump.h"
#include "installer/oplog/text_format.h"
#include "scriptdialogs/dialog_context.h"
#include "scriptdialogs/progress_window.h"

namespace pellam::installer {

bool MessageNotifier::progress(int) {
    Pump().pumpPending();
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
    Pump().pumpPending();
    return cancelRequested_ == 0;
}

}  // namespace pellam::installer
