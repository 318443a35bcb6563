#include "wedge/wedge2/debug/debuggee.h"

#include "wedge/common/error_stream.h"

#include <algorithm>

namespace pellam::wedge2::debug {

ThreadRecord* ProcessRecord::thread(DWORD id) {
    for (auto& t : threads)
        if (t->threadId == id) return t.get();
    return nullptr;
}

// Destroys the record, so a pointer obtained from thread() must not be used afterwards.
void ProcessRecord::removeThread(DWORD id) {
    threads.erase(std::remove_if(threads.begin(), threads.end(), [id](const auto& t) { return t->threadId == id; }),
                  threads.end());
}

bool ReadThreadContext(ThreadRecord& thread, CONTEXT& context, const char* failure) {
    context = CONTEXT{};
    // CONTEXT_FULL covers the control and integer registers, so Eip, Esp, EFlags and Eax are
    // included.
    context.ContextFlags = CONTEXT_FULL;
    if (GetThreadContext(thread.threadHandle.get(), &context)) return true;
    wedge::Report(failure, GetLastError());
    return false;
}

void WriteThreadContext(ThreadRecord& thread, const CONTEXT& context, const char* failure) {
    if (!SetThreadContext(thread.threadHandle.get(), &context)) wedge::Report(failure, GetLastError());
}

}  // namespace pellam::wedge2::debug
