#pragma once
// What wedge2 keeps of each debugged process: its threads, the breakpoints
// it planted, the addresses found in its system library and the state of
// the injected allocation.

#include "wedge/common/reported_handle.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace pellam::wedge2::debug {

constexpr int kMaxHooks = 10;
constexpr size_t kMaxArguments = 16;
constexpr size_t kReturnPageSize = 2048;
constexpr size_t kInjectedCodeSize = 29;

struct ConsoleHook;

struct ThreadRecord {
    DWORD threadId = 0;
    wedge::ReportedHandle threadHandle{"debugged thread handle"};
    size_t argumentCount = 0;
    DWORD arguments[kMaxArguments] = {};
    CONTEXT context{};
    bool heldByUs = false;  // suspended while another thread steps over an entry
};

struct Breakpoint {
    enum class Kind { Entry, Return } kind = Kind::Entry;
    BYTE savedByte = 0;
    ULONG_PTR address = 0;
    ULONG_PTR slot = 0;           // entry: the return slot in the return page
    ULONG_PTR returnAddress = 0;  // return: the caller's real return address
    const ConsoleHook* hook = nullptr;
    DWORD threadId = 0;           // return: whose call this is; 0 for entries
};

struct ProcessRecord {
    DWORD processId = 0;
    wedge::ReportedHandle processHandle{"debugged process handle"};
    int breakpointCount = 0;  // counts to 1000 and stays
    std::vector<std::unique_ptr<ThreadRecord>> threads;
    std::vector<std::unique_ptr<Breakpoint>> breakpoints;
    ULONG_PTR virtualAllocAddress = 0;
    ULONG_PTR hookAddresses[kMaxHooks] = {};
    ULONG_PTR returnPage = 0;
    size_t nextSlotOffset = 0;

    // The injection: the loader's breakpoint has been seen, the allocation
    // runs in `injectionThread` from `injectionAddress`.
    bool loaderBreakpointSeen = false;
    bool injecting = false;
    DWORD injectionThread = 0;
    ULONG_PTR injectionAddress = 0;
    CONTEXT savedContext{};
    BYTE savedCode[kInjectedCodeSize] = {};

    // The entry breakpoint being stepped over, and the thread stepping.
    Breakpoint* rearm = nullptr;
    DWORD steppingThread = 0;

    ThreadRecord* thread(DWORD id);
    void removeThread(DWORD id);
};

// A stopped thread's registers; a failure is reported with `failure`.
bool ReadThreadContext(ThreadRecord& thread, CONTEXT& context, const char* failure);
void WriteThreadContext(ThreadRecord& thread, const CONTEXT& context, const char* failure);

}  // namespace pellam::wedge2::debug
