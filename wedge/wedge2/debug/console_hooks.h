#pragma once
// The console output calls caught in the debug mode, and what is done with
// each: WriteConsoleA's bytes go to the IDE's stream unchanged, cursor moves
// to column 0 become line feeds, and calls a text stream cannot show leave a
// diagnostic printed at the end.

#include "wedge/wedge2/debug/debuggee.h"
#include "wedge/wedge2/run_state.h"

#include <windows.h>

namespace pellam::wedge2::debug {

enum class Phase { Entry = 1, AfterReturn = 2 };

using HookAction = void (*)(RunState& run, ProcessRecord& process, ThreadRecord& thread, DWORD result, Phase phase);

struct ConsoleHook {
    const char* name;
    size_t argumentCount;
    HookAction action;
    unsigned notify;  // bit 0: on entry, bit 1: after return
};

constexpr unsigned kNotifyEntry = 1;
constexpr unsigned kNotifyReturn = 2;

// In this order; the order also gives each its return slot.
extern const ConsoleHook kConsoleHooks[];
extern const int kConsoleHookCount;

extern const char* const kUnicodeDiagnostic;
extern const char* const kTerminalDiagnostic;
extern const char* const kCursorDiagnostic;

}  // namespace pellam::wedge2::debug
