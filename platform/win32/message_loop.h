#pragma once
// The thread's message loops: until WM_QUIT, until a condition holds, the
// messages waiting now (and then a short wait for more), and a wait on a
// handle that keeps the thread's windows answering meanwhile.
// TranslateMessage turns key strokes into WM_CHAR; a window that reads only
// mouse and timer messages does without it.
// A filter sees each message before it is translated and dispatched and
// answers true when it has taken the message itself (a modeless dialog's
// keyboard navigation, an accelerator); the loop then leaves it alone.
// The loops that serve inside another one (until a condition, the waiting
// messages with a filter) stop at a WM_QUIT and post it again, so that the
// loop which owns it still ends.

#include <windows.h>

#include <functional>
#include <optional>

namespace pellam::win32 {

enum class KeyTranslation { Off, On };

using MessageFilter = std::function<bool(MSG& message)>;

// GetMessage until WM_QUIT; answers the quit's exit code, or nothing when
// GetMessage fails.
std::optional<int> RunMessageLoop(KeyTranslation keys = KeyTranslation::On);
std::optional<int> RunMessageLoop(const MessageFilter& filter, KeyTranslation keys = KeyTranslation::On);

// GetMessage until `done` answers true (asked before each wait), a WM_QUIT
// arrives or GetMessage fails; answers whether `done` ended it.
bool RunMessageLoopUntil(const std::function<bool()>& done, const MessageFilter& filter,
                         KeyTranslation keys = KeyTranslation::On);

// Every message waiting now; a WM_QUIT among them is dispatched like the rest.
void DispatchWaitingMessages(KeyTranslation keys = KeyTranslation::On);

// The messages waiting now, through `filter`, up to a WM_QUIT; answers false
// when it met one.
bool DispatchWaitingMessagesBeforeQuit(const MessageFilter& filter, KeyTranslation keys = KeyTranslation::On);

// The messages waiting now as above, then a wait of at most `milliseconds`
// for the next one, which is left for the next call: a caller pumping in
// steps checks its own clock and state after each arrival. Answers false
// when it met a WM_QUIT (and still waits: a quit posted again may not end it).
bool DispatchWaitingMessagesThenWait(DWORD milliseconds, const MessageFilter& filter,
                                     KeyTranslation keys = KeyTranslation::On);

// Until `handle` is signalled (a process or thread gone), dispatching the
// messages that arrive meanwhile.
void WaitDispatchingMessages(HANDLE handle, KeyTranslation keys = KeyTranslation::On);

}  // namespace pellam::win32
