#pragma once
// The console connections: the console handles, the MSDOS window's prompts,
// and the IDE's input fed into the console as key strokes.

#include "wedge/wedge2/run_state.h"

#include <windows.h>

namespace pellam::wedge2 {

// Opens the console handles the mode needs (inheritable). On failure it
// reports, closes what it opened and the parent handle, and returns false:
// the program then ends.
bool OpenConsoleHandles(RunState& run);

// The IDE's process is gone (or cannot be asked); reports with `warning`
// when asking fails.
bool ParentGone(RunState& run, const char* warning);

// MSDOS window: waits for a key in the console before the target starts.
// True when the IDE went away meanwhile (the start is then abandoned).
bool StartPrompt(RunState& run);

// MSDOS window, after the target's end: the prompt text (before the console
// output handles are closed) and then the wait for a key.
void EndPromptText(RunState& run);
void EndPromptWait(RunState& run);

// The two input records of one key stroke for `ch` by the keyboard layout.
void BuildKeyPair(char ch, INPUT_RECORD (&pair)[2]);

// Writes an Enter key press and release into the console input.
bool WriteEnterKey(RunState& run);

// Copies the IDE's input into the console as key strokes, one byte at a time.
DWORD WINAPI InputThread(void* runState);

}  // namespace pellam::wedge2
