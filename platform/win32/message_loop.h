#pragma once
// The thread's message loops: until WM_QUIT, the messages waiting now, and
// a wait on a handle that keeps the thread's windows answering meanwhile.
// TranslateMessage turns key strokes into WM_CHAR; a window that reads only
// mouse and timer messages does without it.

#include <windows.h>

namespace pellam::win32 {

enum class KeyTranslation { Off, On };

// GetMessage until WM_QUIT (or an error); answers the quit's exit code.
int RunMessageLoop(KeyTranslation keys = KeyTranslation::On);

// Every message waiting now; a WM_QUIT among them is dispatched like the rest.
void DispatchWaitingMessages(KeyTranslation keys = KeyTranslation::On);

// Until `handle` is signalled (a process or thread gone), dispatching the
// messages that arrive meanwhile.
void WaitDispatchingMessages(HANDLE handle, KeyTranslation keys = KeyTranslation::On);

}  // namespace pellam::win32
