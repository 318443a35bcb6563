#include "wedge/wedge2/debug/interception.h"

#include "wedge/common/error_stream.h"
#include "wedge/wedge2/debug/console_hooks.h"
#include "wedge/wedge2/debug/target_memory.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace pellam::wedge2::debug {

constexpr DWORD kTrapFlag = 0x100;
constexpr BYTE kBreakpointByte = 0xCC;

// The process's other threads stand still while one steps over a restored
// entry: a call they made meanwhile would run unseen, or be seen twice.
void HoldOthers(ProcessRecord& process, DWORD stepping) {
    // heldByUs allows one suspension per thread, which the single ResumeThread in ReleaseOthers
    // undoes; a suspension made by the program itself stays in force.
    for (auto& t : process.threads)
        if (t->threadId != stepping && !t->heldByUs && SuspendThread(t->threadHandle.get()) != static_cast<DWORD>(-1))
            t->heldByUs = true;
}

namespace {

void ReleaseOthers(ProcessRecord& process) {
    for (auto& t : process.threads)
        if (t->heldByUs) {
            ResumeThread(t->threadHandle.get());
            t->heldByUs = false;
        }
}

// Return records for one slot may exist for several threads, so the thread must match too; entries
// carry 0 and match any thread. Newer records are inserted in front, so with nested calls in one
// thread the latest return is found first.
Breakpoint* FindBreakpoint(ProcessRecord& process, ULONG_PTR address, DWORD threadId) {
    for (auto& bp : process.breakpoints)
        if (bp->address == address && (bp->threadId == 0 || bp->threadId == threadId)) return bp.get();
    return nullptr;
}

// The return address and the call's arguments above it, in one read when
// that works, else one item at a time with their own messages. False when
// the return address could not be read.
bool ReadCallFrame(ProcessRecord& process, ThreadRecord& thread, const ConsoleHook& hook, ULONG_PTR stack,
                   DWORD& returnAddress) {
    HANDLE target = process.processHandle.get();
    size_t count = std::min(hook.argumentCount, kMaxArguments);
    thread.argumentCount = count;
    DWORD frame[kMaxArguments + 1];
    // On entry the return address is on top of the stack and the arguments follow: for 5 arguments
    // 24 bytes are read, frame[0] being the return address.
    if (ReadKnownTarget(target, stack, frame, 4 * (count + 1), "FUNCTION ARGUMENTS", false)) {
        returnAddress = frame[0];
        memcpy(thread.arguments, frame + 1, 4 * count);
        return true;
    }
    for (size_t i = 0; i < count; ++i)
        if (!ReadTarget(target, stack + 4 * (i + 1), &thread.arguments[i], 4, "FUNCTION ARGUMENTS", true)) {
            // Only the arguments before the failed one are counted as valid.
            thread.argumentCount = i;
            break;
        }
    return ReadTarget(target, stack, &returnAddress, 4, "BREAKPOINT RETURN ADDRESS", true);
}

void Entry(RunState& run, ProcessRecord& process, ThreadRecord& thread, Breakpoint& bp, CONTEXT& context) {
    HANDLE target = process.processHandle.get();
    DWORD returnAddress = 0;
    bool haveReturn = ReadCallFrame(process, thread, *bp.hook, context.Esp, returnAddress);
    thread.context = context;
    if (bp.hook->notify & kNotifyEntry) bp.hook->action(run, process, thread, context.Eax, Phase::Entry);
    if (bp.hook->notify & kNotifyReturn) {
        auto back = std::make_unique<Breakpoint>();
        back->kind = Breakpoint::Kind::Return;
        back->address = bp.slot;
        back->threadId = thread.threadId;
        back->hook = bp.hook;
        if (haveReturn) {
            back->returnAddress = returnAddress;
            DWORD slot = static_cast<DWORD>(bp.slot);
            // The record is kept only if the stack was changed; otherwise the call returns
            // straight to its caller. Inserting moves the pointers in the vector, not the
            // breakpoints themselves, so `bp` stays valid.
            if (WriteKnownTarget(target, context.Esp, &slot, 4, "RETURN BREAKPOINT"))
                process.breakpoints.insert(process.breakpoints.begin(), std::move(back));
        }
    }
    WriteKnownTarget(target, bp.address, &bp.savedByte, 1, "RESTORE CODE");
    context.EFlags |= kTrapFlag;
    // The breakpoint instruction has already run and left Eip one byte past it, so Eip goes back
    // to run the restored instruction.
    context.Eip = static_cast<DWORD>(bp.address);
    process.rearm = &bp;
    process.steppingThread = thread.threadId;
    HoldOthers(process, thread.threadId);
}

void Return(RunState& run, ProcessRecord& process, ThreadRecord& thread, Breakpoint& bp, CONTEXT& context) {
    if (bp.hook->notify & kNotifyReturn) bp.hook->action(run, process, thread, context.Eax, Phase::AfterReturn);
    // The address must be taken before the erase below destroys `bp`.
    context.Eip = static_cast<DWORD>(bp.returnAddress);
    auto& list = process.breakpoints;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& b) { return b.get() == &bp; }), list.end());
}

}  // namespace

DWORD InterceptBreakpoint(RunState& run, ProcessRecord& process, ThreadRecord& thread, ULONG_PTR address) {
    Breakpoint* bp = FindBreakpoint(process, address, thread.threadId);
    if (!bp) return DBG_EXCEPTION_NOT_HANDLED;  // the program's own

    CONTEXT context;
    if (!ReadThreadContext(thread, context, " error: failed to get thread context (3).")) return DBG_CONTINUE;
    if (bp->kind == Breakpoint::Kind::Entry && process.rearm) {
        // Another thread is stepping over a restored entry: this one goes
        // back before the breakpoint and waits, held, to hit it again.
        context.Eip = static_cast<DWORD>(address);
        if (!thread.heldByUs && SuspendThread(thread.threadHandle.get()) != static_cast<DWORD>(-1))
            thread.heldByUs = true;
    } else if (bp->kind == Breakpoint::Kind::Entry) {
        Entry(run, process, thread, *bp, context);
    } else {
        Return(run, process, thread, *bp, context);
    }
    WriteThreadContext(thread, context, " error: failed to set thread context (2).");
    return DBG_CONTINUE;
}

DWORD EndStep(ProcessRecord& process, DWORD threadId) {
    if (!process.rearm || process.steppingThread != threadId) return DBG_EXCEPTION_NOT_HANDLED;
    // This comes before ReleaseOthers, so that the threads let go find the breakpoint in place.
    WriteKnownTarget(process.processHandle.get(), process.rearm->address, &kBreakpointByte, 1,
                     "RESTORE BREAKPOINT");
    process.rearm = nullptr;
    process.steppingThread = 0;
    ReleaseOthers(process);
    return DBG_CONTINUE;
}

}  // namespace pellam::wedge2::debug
