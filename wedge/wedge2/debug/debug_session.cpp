#include "wedge/wedge2/debug/debug_session.h"

#include "wedge/common/error_stream.h"
#include "wedge/wedge2/debug/console_hooks.h"
#include "wedge/wedge2/debug/export_lookup.h"
#include "wedge/wedge2/debug/injection.h"
#include "wedge/wedge2/debug/interception.h"
#include "wedge/wedge2/debug/target_memory.h"

#include "platform/win32/open_thread.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace pellam::wedge2::debug {

namespace {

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

// The console host Wine starts, as a child of the debugged program, for a
// console that program asks for: it is debugged too, but it is not the
// user's program and runs on untouched, without a record.
bool IsConsoleHost(HANDLE process) {
    using QueryImageName = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
    // Looked up, not imported: older systems have neither it nor a console host.
    auto query = reinterpret_cast<QueryImageName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA")));
    char path[MAX_PATH] = "";
    DWORD size = MAX_PATH;
    return query && query(process, 0, path, &size) && IsConsoleHostImage(path);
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
    if (IsConsoleHost(process->processHandle.get())) return;
    AddThread(*process, event.dwThreadId, info.hThread);
    auto& list = TheSession().processes;
    list.insert(list.begin(), std::move(process));
}

void OnProcessEnded(DWORD pid) {
    auto& list = TheSession().processes;
    list.erase(std::remove_if(list.begin(), list.end(), [pid](const auto& p) { return p->processId == pid; }),
               list.end());
}

ThreadRecord* ThreadOf(ProcessRecord& process, const DEBUG_EVENT& event) {
    ThreadRecord* thread = process.thread(event.dwThreadId);
    if (thread) return thread;
    // A thread whose creation was not reported: opened on demand.
    HANDLE handle =
        win32::OpenThreadById(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_SUSPEND_RESUME, event.dwThreadId);
    if (!handle) return nullptr;
    auto record = std::make_unique<ThreadRecord>();
    record->threadId = event.dwThreadId;
    record->threadHandle.reset(handle);
    process.threads.insert(process.threads.begin(), std::move(record));
    return process.threads.front().get();
}

// Where the system loader stops a debugged process before its own code runs.
// A program's DLL initialisation and TLS callbacks run before that and may
// have breakpoints of their own, so the loader's is known by its place, not
// only by coming first.
bool IsLoaderBreakpoint(ULONG_PTR address) {
    static const ULONG_PTR loaderStop = reinterpret_cast<ULONG_PTR>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "DbgBreakPoint")));
    return loaderStop == 0 || address == loaderStop;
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
    if (!process->loaderBreakpointSeen && IsLoaderBreakpoint(address)) {
        process->loaderBreakpointSeen = true;
        if (thread) FirstBreakpoint(*process, *thread);
        return DBG_CONTINUE;
    }
    if (IsInjectionBreakpoint(*process, event.dwThreadId, address)) {
        if (thread) SecondBreakpoint(*process, *thread);
        return DBG_CONTINUE;
    }
    if (!thread) return DBG_EXCEPTION_NOT_HANDLED;
    return InterceptBreakpoint(run, *process, *thread, address);
}

}  // namespace

bool IsConsoleHostImage(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name == "conhost.exe";
}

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
        if (code == EXCEPTION_SINGLE_STEP && process) status = EndStep(*process, event.dwThreadId);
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
            EndStep(*process, event.dwThreadId);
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
