#include "wedge/wedge2/debug/injection.h"

#include "wedge/common/error_stream.h"
#include "wedge/wedge2/debug/console_hooks.h"
#include "wedge/wedge2/debug/target_memory.h"

#include <cstring>

namespace pellam::wedge2::debug {

constexpr BYTE kBreakpointByte = 0xCC;

void FirstBreakpoint(ProcessRecord& process, ThreadRecord& thread) {
    process.injectionThread = thread.threadId;
    ReadThreadContext(thread, process.savedContext, " error: failed to get thread context.");
    if (process.virtualAllocAddress == 0) {
        wedge::Print("\n ----Pellam wedge2 error: did not get virtual alloc address.\n");
        return;
    }
    ULONG_PTR e = process.savedContext.Eip;
    HANDLE target = process.processHandle.get();
    // The saved bytes are what SecondBreakpoint puts back, so nothing is written unless they were
    // read in full.
    if (!ReadTarget(target, e, process.savedCode, kInjectedCodeSize, "BP FIRST PAGE", true)) return;
    BYTE code[kInjectedCodeSize] = {0x68, 0x40, 0, 0, 0,     // push PAGE_EXECUTE_READWRITE
                                    0x68, 0, 0x10, 0, 0,     // push MEM_COMMIT
                                    0x68, 0, 0x08, 0, 0,     // push 2048
                                    0x68, 0, 0, 0, 0,        // push 0
                                    0xE8, 0, 0, 0, 0,        // call VirtualAlloc
                                    0xCC, 0, 0, 0};          // breakpoint
    // A near call counts from the instruction after it, here e + 25. With e = 0x1000 and
    // VirtualAlloc at 0x5000 the operand is 0x5000 - 0x1019 = 0x3FE7, stored behind the E8 at
    // offset 20.
    DWORD relative = static_cast<DWORD>(process.virtualAllocAddress - (e + 25));
    memcpy(code + 21, &relative, 4);
    if (!WriteTarget(target, e, code, kInjectedCodeSize, "INJECT CODE")) return;
    process.injecting = true;
    process.injectionAddress = e;
}

namespace {

void PlantEntryBreakpoints(ProcessRecord& process) {
    HANDLE target = process.processHandle.get();
    for (int i = 0; i < kConsoleHookCount; ++i) {
        if (process.hookAddresses[i] == 0 || process.nextSlotOffset + 2 > kReturnPageSize) continue;
        auto bp = std::make_unique<Breakpoint>();
        bp->kind = Breakpoint::Kind::Entry;
        bp->address = process.hookAddresses[i];
        bp->slot = process.returnPage + process.nextSlotOffset;
        bp->hook = &kConsoleHooks[i];
        // Each hook takes two bytes, so the first is given returnPage + 0 and the next + 2; a slot
        // stays used up if planting fails.
        process.nextSlotOffset += 2;
        if (!ReadTarget(target, bp->address, &bp->savedByte, 1, "BREAKPOINT CODE", true)) continue;
        if (!WriteTarget(target, bp->address, &kBreakpointByte, 1, "BREAKPOINT")) continue;
        process.breakpoints.insert(process.breakpoints.begin(), std::move(bp));
    }
}

}  // namespace

bool IsInjectionBreakpoint(const ProcessRecord& process, DWORD threadId, ULONG_PTR address) {
    return process.injecting && threadId == process.injectionThread && address == process.injectionAddress + 25;
}

void SecondBreakpoint(ProcessRecord& process, ThreadRecord& thread) {
    process.injecting = false;
    CONTEXT context;
    // VirtualAlloc returns its address in Eax, which must be taken before the saved registers
    // replace it. Zero means there is no page, and then no entry breakpoints are planted.
    if (ReadThreadContext(thread, context, " error: failed to get thread context (2).")) process.returnPage = context.Eax;
    HANDLE target = process.processHandle.get();
    if (process.returnPage != 0) {
        BYTE page[kReturnPageSize];
        memset(page, kBreakpointByte, sizeof page);
        WriteTarget(target, process.returnPage, page, sizeof page, "BREAKPOINT");
    }
    WriteTarget(target, process.injectionAddress, process.savedCode, kInjectedCodeSize, "INJECT CODE");
    WriteThreadContext(thread, process.savedContext, " error: failed to set thread context.");
    if (process.returnPage != 0) PlantEntryBreakpoints(process);
}

}  // namespace pellam::wedge2::debug
