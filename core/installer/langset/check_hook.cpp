/*
 * Formats a failed check's line and file stem into one message for the installed handler, which
 * sits in a single program-wide slot that starts empty.
 */
#include "installer/langset/check_hook.h"

#include <cstdio>
#include <utility>

namespace pellam::installer {

namespace {
LanguageCheckHandler& Handler() {
    static LanguageCheckHandler handler;
    return handler;
}
}  // namespace

LanguageCheckHandler SetLanguageCheckHandler(LanguageCheckHandler handler) {
    LanguageCheckHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void LanguageCheckFailed(int line, const char* fileStem) {
    char message[128];
    std::snprintf(message, sizeof message, "Check failed at line %d in file %s", line, fileStem);
    // An empty std::function would throw when called, so the message is dropped instead.
    if (Handler()) {
        Handler()(message);
    }
}

}  // namespace pellam::installer
