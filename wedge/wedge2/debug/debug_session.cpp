#include "debug/debug_session.h"

#include "common/error_stream.h"
#include "debug/console_hooks.h"
#include "debug/export_lookup.h"
#include "debug/target_memory.h"

#include <algorithm>
#include <cstring>

namespace pellam::wedge2::debug {

ThreadRecord* ProcessRecord::thread(DWORD id) {
    for (auto& t : threads)
        if (t->threadId == id) return t.get();
    return nullptr;
}

void ProcessRecord::removeThread(DWORD id) {
    threads.erase(std::remove_if(threads.begin(), threads.end(), [id](const auto& t) { return t->threadId == id; }),
                  threads.end());
}

namespace {

constexpr DWORD kTrapFlag = 0x100;
constexpr BYTE kBreakpointInstruction = 0xCC;

struct Session {
    std::vector<std::unique_ptr<ProcessRecord>> processes;  // newest first
    // Processes without a record whose loader breakpoint has passed.
    std::vector<DWORD> untrackedPastLoader;
    bool seenAny = false;
    bool memoryReportsSet = false;
};

Session& TheSession() {
    static Session* session = new Session;
    return *session;
}

ProcessRecord* FindProcess(DWORD pid) {
    for (auto& p : TheSession().processes)
        if (p->processId == pid) return p.get();
    return nullptr;
}

HANDLE Duplicate(HANDLE handle) {
    HANDLE copy = nullptr;
    HANDLE self = GetCurrentProcess();
    if (!DuplicateHandle(self, handle, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return nullptr;
    return copy;
}

void AddThread(ProcessRecord& process, DWORD threadId, HANDLE eventHandle) {
    auto thread = std::make_unique<ThreadRecord>();
    thread->threadId = threadId;
    thread->threadHandle.reset(Duplicate(eventHandle));
    process.threads.insert(process.threads.begin(), std::move(thread));
}

void OnProcessCreated(const DEBUG_EVENT& event) {
    const CREATE_PROCESS_DEBUG_INFO& info = event.u.CreateProcessInfo;
    if (info.hFile) CloseHandle(info.hFile);
    TheSession().seenAny = true;
    if (FindProcess(event.dwProcessId)) return;
    auto process = std::make_unique<ProcessRecord>();
    process->processId = event.dwProcessId;
    HANDLE self = GetCurrentProcess();
    if (!DuplicateHandle(self, info.hProcess, self, process->processHandle.receive(), PROCESS_ALL_ACCESS, FALSE, 0)) {
        process->processHandle.release();
        wedge::Report(" error: could not duplicate process handle.", GetLastError());
        return;
    }
    AddThread(*process, event.dwThreadId, info.hThread);
    auto& list = TheSession().processes;
    list.insert(list.begin(), std::move(process));
}

void OnProcessEnded(DWORD pid) {
    auto& list = TheSession().processes;
    list.erase(std::remove_if(list.begin(), list.end(), [pid](const auto& p) { return p->processId == pid; }),
               list.end());
}

bool GetContext(ThreadRecord& thread, CONTEXT& context, const char* failure) {
    context = CONTEXT{};
    context.ContextFlags = CONTEXT_FULL;
    if (GetThreadContext(thread.threadHandle.get(), &context)) return true;
    wedge::Report(failure, GetLastError());
    return false;
}

void SetContext(ThreadRecord& thread, const CONTEXT& context, const char* failure) {
    if (!SetThreadContext(thread.threadHandle.get(), &context)) wedge::Report(failure, GetLastError());
}

// ---- the injected allocation ----

void FirstBreakpoint(ProcessRecord& process, ThreadRecord& thread) {
    process.injectionThread = thread.threadId;
    GetContext(thread, process.savedContext, " error: failed to get thread context.");
    if (process.virtualAllocAddress == 0) {
        wedge::Print("\n ----Pellam wedge2 error: did not get virtual alloc address.\n");
        return;
    }
    ULONG_PTR e = process.savedContext.Eip;
    HANDLE target = process.processHandle.get();
    if (!ReadTarget(target, e, process.savedCode, kInjectedCodeSize, "BP FIRST PAGE", true)) return;
    BYTE code[kInjectedCodeSize] = {0x68, 0x40, 0, 0, 0,     // push PAGE_EXECUTE_READWRITE
                                    0x68, 0, 0x10, 0, 0,     // push MEM_COMMIT
                                    0x68, 0, 0x08, 0, 0,     // push 2048
                                    0x68, 0, 0, 0, 0,        // push 0
                                    0xE8, 0, 0, 0, 0,        // call VirtualAlloc
                                    0xCC, 0, 0, 0};          // breakpoint
    DWORD relative = static_cast<DWORD>(process.virtualAllocAddress - (e + 25));
    memcpy(code + 21, &relative, 4);
    if (!WriteTarget(target, e, code, kInjectedCodeSize, "INJECT CODE")) return;
    process.injecting = true;
    process.injectionAddress = e;
}

void PlantEntryBreakpoints(ProcessRecord& process) {
    HANDLE target = process.processHandle.get();
    for (int i = 0; i < kConsoleHookCount; ++i) {
        if (process.hookAddresses[i] == 0 || process.nextSlotOffset + 2 > kReturnPageSize) continue;
        auto bp = std::make_unique<Breakpoint>();
        bp->kind = Breakpoint::Kind::Entry;
        bp->address = process.hookAddresses[i];
        bp->slot = process.returnPage + process.nextSlotOffset;
        bp->hook = &kConsoleHooks[i];
        process.nextSlotOffset += 2;
        if (!ReadTarget(target, bp->address, &bp->savedByte, 1, "BREAKPOINT CODE", true)) continue;
        if (!WriteTarget(target, bp->address, &kBreakpointInstruction, 1, "BREAKPOINT")) continue;
        process.breakpoints.insert(process.breakpoints.begin(), std::move(bp));
    }
}

void SecondBreakpoint(ProcessRecord& process, ThreadRecord& thread) {
    process.injecting = false;
    CONTEXT context;
    if (GetContext(thread, context, " error: failed to get thread context (2).")) process.returnPage = context.Eax;
    HANDLE target = process.processHandle.get();
    if (process.returnPage != 0) {
        BYTE page[kReturnPageSize];
        memset(page, kBreakpointInstruction, sizeof page);
        WriteTarget(target, process.returnPage, page, sizeof page, "BREAKPOINT");
    }
    WriteTarget(target, process.injectionAddress, process.savedCode, kInjectedCodeSize, "INJECT CODE");
    SetContext(thread, process.savedContext, " error: failed to set thread context.");
    if (process.returnPage != 0) PlantEntryBreakpoints(process);
}

// ---- the interception ----

// The process's other threads stand still while one steps over a restored
// entry: a call they made meanwhile would run unseen, or be seen twice.
void HoldOthers(ProcessRecord& process, DWORD stepping) {
    for (auto& t : process.threads)
        if (t->threadId != stepping && !t->heldByUs && SuspendThread(t->threadHandle.get()) != static_cast<DWORD>(-1))
            t->heldByUs = true;
}

void ReleaseOthers(ProcessRecord& process) {
    for (auto& t : process.threads)
        if (t->heldByUs) {
            ResumeThread(t->threadHandle.get());
            t->heldByUs = false;
        }
}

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
    if (ReadKnownTarget(target, stack, frame, 4 * (count + 1), "FUNCTION ARGUMENTS", false)) {
        returnAddress = frame[0];
        memcpy(thread.arguments, frame + 1, 4 * count);
        return true;
    }
    for (size_t i = 0; i < count; ++i)
        if (!ReadTarget(target, stack + 4 * (i + 1), &thread.arguments[i], 4, "FUNCTION ARGUMENTS", true)) {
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
            if (WriteKnownTarget(target, context.Esp, &slot, 4, "RETURN BREAKPOINT"))
                process.breakpoints.insert(process.breakpoints.begin(), std::move(back));
        }
    }
    WriteKnownTarget(target, bp.address, &bp.savedByte, 1, "RESTORE CODE");
    context.EFlags |= kTrapFlag;
    context.Eip = static_cast<DWORD>(bp.address);
    process.rearm = &bp;
    process.steppingThread = thread.threadId;
    HoldOthers(process, thread.threadId);
}

void Return(RunState& run, ProcessRecord& process, ThreadRecord& thread, Breakpoint& bp, CONTEXT& context) {
    if (bp.hook->notify & kNotifyReturn) bp.hook->action(run, process, thread, context.Eax, Phase::AfterReturn);
    context.Eip = static_cast<DWORD>(bp.returnAddress);
    auto& list = process.breakpoints;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& b) { return b.get() == &bp; }), list.end());
}

ThreadRecord* ThreadOf(ProcessRecord& process, const DEBUG_EVENT& event) {
    ThreadRecord* thread = process.thread(event.dwThreadId);
    if (thread) return thread;
    // A thread whose creation was not reported: opened on demand.
    HANDLE handle =
        OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_SUSPEND_RESUME, FALSE, event.dwThreadId);
    if (!handle) return nullptr;
    auto record = std::make_unique<ThreadRecord>();
    record->threadId = event.dwThreadId;
    record->threadHandle.reset(handle);
    process.threads.insert(process.threads.begin(), std::move(record));
    return process.threads.front().get();
}

DWORD OnBreakpoint(RunState& run, ProcessRecord* process, const DEBUG_EVENT& event) {
    if (!process) {
        // Untouched: its loader's breakpoint is let pass, later ones are its own.
        auto& past = TheSession().untrackedPastLoader;
        if (std::find(past.begin(), past.end(), event.dwProcessId) != past.end()) return DBG_EXCEPTION_NOT_HANDLED;
        past.push_back(event.dwProcessId);
        return DBG_CONTINUE;
    }
    if (process->breakpointCount < 1000) ++process->breakpointCount;
    ThreadRecord* thread = ThreadOf(*process, event);
    auto address = reinterpret_cast<ULONG_PTR>(event.u.Exception.ExceptionRecord.ExceptionAddress);
    if (!process->loaderBreakpointSeen) {
        process->loaderBreakpointSeen = true;
        if (thread) FirstBreakpoint(*process, *thread);
        return DBG_CONTINUE;
    }
    if (process->injecting && event.dwThreadId == process->injectionThread &&
        address == process->injectionAddress + 25) {
        if (thread) SecondBreakpoint(*process, *thread);
        return DBG_CONTINUE;
    }
    Breakpoint* bp = FindBreakpoint(*process, address, event.dwThreadId);
    if (!bp || !thread) return DBG_EXCEPTION_NOT_HANDLED;  // the program's own

    CONTEXT context;
    if (!GetContext(*thread, context, " error: failed to get thread context (3).")) return DBG_CONTINUE;
    if (bp->kind == Breakpoint::Kind::Entry && process->rearm) {
        // Another thread is stepping over a restored entry: this one goes
        // back before the breakpoint and waits, held, to hit it again.
        context.Eip = static_cast<DWORD>(address);
        if (!thread->heldByUs && SuspendThread(thread->threadHandle.get()) != static_cast<DWORD>(-1))
            thread->heldByUs = true;
    } else if (bp->kind == Breakpoint::Kind::Entry) {
        Entry(run, *process, *thread, *bp, context);
    } else {
        Return(run, *process, *thread, *bp, context);
    }
    SetContext(*thread, context, " error: failed to set thread context (2).");
    return DBG_CONTINUE;
}

DWORD OnSingleStep(ProcessRecord* process, const DEBUG_EVENT& event) {
    if (!process || !process->rearm || process->steppingThread != event.dwThreadId) return DBG_EXCEPTION_NOT_HANDLED;
    WriteKnownTarget(process->processHandle.get(), process->rearm->address, &kBreakpointInstruction, 1,
                     "RESTORE BREAKPOINT");
    process->rearm = nullptr;
    process->steppingThread = 0;
    ReleaseOthers(*process);
    return DBG_CONTINUE;
}

}  // namespace

DWORD HandleDebugEvent(RunState& run, const DEBUG_EVENT& event) {
    Session& session = TheSession();
    if (!session.memoryReportsSet) {
        SetVerboseMemoryReports(run.verbose);
        session.memoryReportsSet = true;
    }
    ProcessRecord* process = FindProcess(event.dwProcessId);
    switch (event.dwDebugEventCode) {
    case EXCEPTION_DEBUG_EVENT: {
        DWORD code = event.u.Exception.ExceptionRecord.ExceptionCode;
        DWORD status = DBG_EXCEPTION_NOT_HANDLED;
        if (code == EXCEPTION_BREAKPOINT) status = OnBreakpoint(run, process, event);
        if (code == EXCEPTION_SINGLE_STEP) status = OnSingleStep(process, event);
        return status;
    }
    case CREATE_PROCESS_DEBUG_EVENT:
        OnProcessCreated(event);
        return DBG_CONTINUE;
    case CREATE_THREAD_DEBUG_EVENT:
        if (process) {
            AddThread(*process, event.dwThreadId, event.u.CreateThread.hThread);
            // Born while another thread steps over an entry: held as well.
            if (process->rearm) HoldOthers(*process, process->steppingThread);
        }
        return DBG_CONTINUE;
    case EXIT_THREAD_DEBUG_EVENT:
        if (process && process->rearm && process->steppingThread == event.dwThreadId) {
            // Gone in the middle of its step: the entry is armed again for the others.
            OnSingleStep(process, event);
        }
        if (process) process->removeThread(event.dwThreadId);
        return DBG_CONTINUE;
    case EXIT_PROCESS_DEBUG_EVENT:
        OnProcessEnded(event.dwProcessId);
        return DBG_CONTINUE;
    case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        if (process && process->virtualAllocAddress == 0)
            LookUpExports(*process, reinterpret_cast<ULONG_PTR>(event.u.LoadDll.lpBaseOfDll));
        return DBG_CONTINUE;
    default:
        return DBG_CONTINUE;
    }
}

bool NoDebuggeeLeft() { return TheSession().seenAny && TheSession().processes.empty(); }

bool AnyDebuggee() { return !TheSession().processes.empty(); }

}  // namespace pellam::wedge2::debug
