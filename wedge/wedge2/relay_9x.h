#pragma once
// Pipe mode on the Windows 9x family: the target inherits this program's
// standard handles rather than receiving them, so they are replaced by pipes
// before creation, and a relay thread copies the target's output into the
// IDE's stream.

#include "wedge/wedge2/run_state.h"

#include <windows.h>

namespace pellam::wedge2 {

// The pipe ends made inheritable for the target and this program's own
// standard handles they replaced. Closed (and the standard handles put back)
// when it goes, right after process creation: the target holds its copies.
class InheritedEnds {
public:
    InheritedEnds() = default;
    ~InheritedEnds();
    InheritedEnds(const InheritedEnds&) = delete;
    InheritedEnds& operator=(const InheritedEnds&) = delete;

    // The output pipe, and with NEWLINE_ON_STOP the input pipe; false after
    // reporting.
    bool redirect(RunState& run);

private:
    bool redirectOutput(RunState& run);
    bool redirectInput(RunState& run);

    wedge::ReportedHandle outputWrite_{"inheritable output pipe write handle"};
    wedge::ReportedHandle inputRead_{"inheritable input pipe read handle"};
    HANDLE savedOutput_ = nullptr;
    HANDLE savedInput_ = nullptr;
};

// Copies the target's output pipe to standard error until it breaks.
DWORD WINAPI OutputRelayThread(void* runState);

}  // namespace pellam::wedge2
