#include "wedge/wedge2/relay_9x.h"

#include "wedge/common/error_stream.h"

namespace pellam::wedge2 {

namespace {

constexpr DWORD kPipeBuffer = 16384;
constexpr DWORD kRelayChunk = 4096;

// The TRUE in the attributes makes both ends inheritable, so the end this program keeps has to go
// through KeepPrivateCopy.
bool MakePipe(wedge::ReportedHandle& read, wedge::ReportedHandle& write) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreatePipe(read.receive(), write.receive(), &inherit, kPipeBuffer) != 0;
}

// A non-inheritable copy of `end` into `copy`; the inheritable one is closed.
bool KeepPrivateCopy(wedge::ReportedHandle& end, wedge::ReportedHandle& copy) {
    // If the target inherited this program's end too, the pipe would stay open from the target's
    // own side: holding the write end of its input, it would never read an end of file.
    HANDLE self = GetCurrentProcess();
    BOOL duplicated = DuplicateHandle(self, end.get(), self, copy.receive(), 0, FALSE, DUPLICATE_SAME_ACCESS);
    // Closing the old end may change the last error, so the result of the duplication is saved
    // here and put back for the caller's report.
    DWORD error = GetLastError();
    end.close();
    if (!duplicated) copy.release();
    SetLastError(error);
    return duplicated != 0;
}

}  // namespace

// This body runs before the members are destroyed, so the standard handles are put back before the
// pipe ends they pointed to are closed. A null saved handle means there is nothing to put back.
InheritedEnds::~InheritedEnds() {
    if (savedOutput_) SetStdHandle(STD_OUTPUT_HANDLE, savedOutput_);
    if (savedInput_) SetStdHandle(STD_INPUT_HANDLE, savedInput_);
}

bool InheritedEnds::redirect(RunState& run) { return redirectOutput(run) && (!run.newlineOnStop() || redirectInput(run)); }

bool InheritedEnds::redirectOutput(RunState& run) {
    wedge::ReportedHandle read("inheritable output pipe read handle");
    if (!MakePipe(read, outputWrite_)) {
        wedge::Report(" error: could not create redirection pipe.", GetLastError());
        return false;
    }
    savedOutput_ = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!SetStdHandle(STD_OUTPUT_HANDLE, outputWrite_.get())) {
        wedge::Report(" error: could not redirect stdout.", GetLastError());
        // Nothing was replaced, so the destructor must not restore anything.
        savedOutput_ = nullptr;
        return false;
    }
    if (!KeepPrivateCopy(read, run.outputPipeRead)) {
        wedge::Report(" error: could not duplicate read handle.", GetLastError());
        return false;
    }
    return true;
}

bool InheritedEnds::redirectInput(RunState& run) {
    wedge::ReportedHandle write("inheritable input pipe write handle");
    if (!MakePipe(inputRead_, write)) {
        wedge::Report(" error: could not create input redirection pipe.", GetLastError());
        return false;
    }
    savedInput_ = GetStdHandle(STD_INPUT_HANDLE);
    if (!SetStdHandle(STD_INPUT_HANDLE, inputRead_.get())) {
        wedge::Report(" error: could not redirect stdin.", GetLastError());
        savedInput_ = nullptr;
        return false;
    }
    if (!KeepPrivateCopy(write, run.inputPipeWrite)) {
        wedge::Report(" error: could not duplicate write handle.", GetLastError());
        return false;
    }
    return true;
}

DWORD WINAPI OutputRelayThread(void* runState) {
    RunState& run = *static_cast<RunState*>(runState);
    // Standard error is not among the redirected handles, so it still leads to the original
    // stream.
    HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) {
        wedge::Report(" error: failed to get stderr handle for pass-through.", GetLastError());
        return 0;
    }
    char buffer[kRelayChunk];
    for (;;) {
        DWORD got = 0;
        // The read blocks until there is data or the pipe breaks. ERROR_BROKEN_PIPE is the normal
        // end and goes unreported.
        if (!ReadFile(run.outputPipeRead.get(), buffer, sizeof buffer, &got, nullptr)) {
            DWORD error = GetLastError();
            if (error != ERROR_BROKEN_PIPE) wedge::Report(" warning: output redirect read failed.", error);
            return 0;
        }
        // A zero-byte write by the target can make a read succeed with nothing; that is not the
        // end, so the loop goes on.
        if (got > 0) wedge::WriteRelayed(stream, buffer, got);
    }
}

}  // namespace pellam::wedge2
