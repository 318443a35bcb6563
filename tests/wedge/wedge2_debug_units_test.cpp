// The debug mode's memory access and export lookup, on this test's own
// process (a debugger reads and writes its target the same way).

#include "tests/wedge/captured_stream.h"
#include "wedge/wedge2/debug/console_hooks.h"
#include "wedge/wedge2/debug/debug_session.h"
#include "wedge/wedge2/debug/debuggee.h"
#include "wedge/wedge2/debug/export_lookup.h"
#include "wedge/wedge2/debug/injection.h"
#include "wedge/wedge2/debug/target_memory.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace pellam::wedge2::debug {
namespace {

using wedge::test::CapturedStream;

// Exercises reading, writing and export lookup in a target process through handles to the test
// process itself, so plain pointers turned into numbers serve as target addresses. Region supplies
// an accessible page next to one that fails, and CapturedStream collects the error text, which the
// tests compare along with the return values. The tests of exports and of the first breakpoint
// fill a ProcessRecord with such a handle and then look at what the call left in it. The console
// host check works on path strings alone.
HANDLE OwnProcess() { return OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId()); }

ULONG_PTR Address(const void* p) { return reinterpret_cast<ULONG_PTR>(p); }

// A region of two pages: the first committed with `protection`, the second
// only reserved.
class Region {
public:
    explicit Region(DWORD protection) {
        // One reservation keeps the two pages adjacent, so an access that runs past offset 4095
        // lands on the reserved page and not in some other allocation.
        base_ = static_cast<char*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE, PAGE_NOACCESS));
        VirtualAlloc(base_, 4096, MEM_COMMIT, PAGE_READWRITE);
        // VirtualProtect fails when it has nowhere to store the old protection, so this is needed
        // although its value is not used.
        DWORD old = 0;
        VirtualProtect(base_, 4096, protection, &old);
    }
    // MEM_RELEASE takes a size of 0 and the address of the whole reservation; it gives back both
    // pages.
    ~Region() { VirtualFree(base_, 0, MEM_RELEASE); }
    char* committed() const { return base_; }
    char* reserved() const { return base_ + 4096; }
    DWORD protection() const {
        // Protect is the page's protection now, not the one it was allocated with, so a temporary
        // change left behind would show here.
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(base_, &info, sizeof info);
        return info.Protect;
    }

private:
    char* base_ = nullptr;
};

class TargetMemory : public ::testing::Test {
protected:
    // The setting outlives a test and two tests turn it on, so it is put back before each one
    // whatever ran earlier.
    void SetUp() override { SetVerboseMemoryReports(false); }
    wedge::ReportedHandle process_{"test process handle"};
    HANDLE process() {
        // Opened on first use and then shared by the calls of one test; the fixture object, and
        // the handle with it, ends with that test.
        if (!process_.isOpen()) process_.reset(OwnProcess());
        return process_.get();
    }
};

TEST_F(TargetMemory, CodePagesAreWrittenAndKeepTheirProtection) {
    // The page has no write access, so the write has to succeed in spite of that and leave the
    // protection as it found it.
    Region code(PAGE_EXECUTE_READ);
    const BYTE bytes[3] = {0xCC, 0x90, 0xC3};
    CapturedStream stream;
    EXPECT_TRUE(WriteTarget(process(), Address(code.committed()), bytes, 3, "BREAKPOINT"));
    BYTE back[3] = {};
    EXPECT_TRUE(ReadTarget(process(), Address(code.committed()), back, 3, "BREAKPOINT CODE", true));
    EXPECT_EQ(memcmp(back, bytes, 3), 0);
    EXPECT_EQ(code.protection(), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(stream.taken(), "");
}

TEST_F(TargetMemory, MemoryNotCommittedFailsWithItsState) {
    Region region(PAGE_READWRITE);
    char byte = 0;
    {
        CapturedStream stream;
        EXPECT_FALSE(ReadTarget(process(), Address(region.reserved()), &byte, 1, "SIGNATURE", false));
        EXPECT_EQ(stream.taken(), "") << "a quiet read spoke without verbose";
    }
    {
        CapturedStream stream;
        EXPECT_FALSE(ReadTarget(process(), Address(region.reserved()), &byte, 1, "EXPORT NAME", true));
        // 8192 is MEM_RESERVE (0x2000), the state the system gives for the second page, not a
        // size.
        EXPECT_EQ(stream.taken(), "\n ----Pellam wedge2 error: read subprocess memory failed on virtual query "
                                  "(EXPORT NAME)\n        memory state is 8192.\n");
    }
    {
        CapturedStream stream;
        EXPECT_FALSE(WriteTarget(process(), Address(region.reserved()), &byte, 1, "RESTORE CODE"));
        EXPECT_EQ(stream.taken(), "\n ----Pellam wedge2 error: write subprocess memory failed on virtual query "
                                  "(RESTORE CODE)\n        memory state is 8192.\n");
    }
    {
        // With verbose on, the same read that was silent in the first block has to report its
        // failure.
        SetVerboseMemoryReports(true);
        CapturedStream stream;
        EXPECT_FALSE(ReadTarget(process(), Address(region.reserved()), &byte, 1, "SIGNATURE", false));
        EXPECT_NE(stream.taken().find("(SIGNATURE)\n        memory state is 8192.\n"), std::string::npos);
    }
}

TEST_F(TargetMemory, StringsAreReadInPiecesUpToTheirEnd) {
    Region region(PAGE_READWRITE);
    std::string text;
    // Longer than one piece.
    std::string long_(600, 'x');
    // The extra byte copies the terminating zero, which ends the string at 600 characters, well
    // before the limit of 1000.
    memcpy(region.committed(), long_.c_str(), long_.size() + 1);
    EXPECT_TRUE(ReadTargetString(process(), Address(region.committed()), 1000, text, "DLL NAME", true));
    EXPECT_EQ(text, long_);
    // Cut at the most asked for.
    EXPECT_TRUE(ReadTargetString(process(), Address(region.committed()), 255, text, "DLL NAME", true));
    EXPECT_EQ(text, std::string(255, 'x'));
    // Ending right at the end of the committed page: the piece stops there.
    char* last = region.committed() + 4096 - 6;
    memcpy(last, "abcde", 6);
    EXPECT_TRUE(ReadTargetString(process(), Address(last), 255, text, "EXPORT NAME", true));
    EXPECT_EQ(text, "abcde");
    // Running on into memory that is not committed: a failure, reported.
    memset(region.committed() + 4096 - 4, 'y', 4);
    CapturedStream stream;
    EXPECT_FALSE(ReadTargetString(process(), Address(region.committed() + 4096 - 4), 255, text, "EXPORT NAME", true));
    EXPECT_NE(stream.taken().find("(EXPORT NAME)\n        memory state is 8192.\n"), std::string::npos);
}

TEST_F(TargetMemory, ExportsOfKernel32AreFound) {
    ProcessRecord record;
    record.processHandle.reset(OwnProcess());
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    LookUpExports(record, Address(kernel32));
    // A module handle is the address the image is loaded at, and the lookup reads this same
    // process, so GetProcAddress gives the values to expect.
    EXPECT_EQ(record.virtualAllocAddress, Address(reinterpret_cast<void*>(GetProcAddress(kernel32, "VirtualAlloc"))));
    for (int i = 0; i < kConsoleHookCount; ++i)
        EXPECT_EQ(record.hookAddresses[i],
                  Address(reinterpret_cast<void*>(GetProcAddress(kernel32, kConsoleHooks[i].name))))
            << kConsoleHooks[i].name;
    // Any other library changes nothing.
    ProcessRecord other;
    other.processHandle.reset(OwnProcess());
    LookUpExports(other, Address(GetModuleHandleA("user32.dll")));
    EXPECT_EQ(other.virtualAllocAddress, 0u);
}

// An image whose export directory lies in memory that cannot be read: the
// lookup ends without an address, quietly unless verbose.
TEST_F(TargetMemory, AnExportDirectoryThatCannotBeReadGivesNoAddress) {
    Region image(PAGE_READWRITE);
    char* base = image.committed();
    memcpy(base, "MZ", 2);
    // Offset of the PE header, stored at byte 60 of the DOS header, where the format keeps it.
    // Fields not set here stay zero, since fresh pages are zeroed.
    DWORD header = 0x80;
    memcpy(base + 60, &header, 4);
    memcpy(base + header, "PE\0\0", 4);
    WORD optionalSize = 0xE0;
    // The file header follows the 4-byte signature and holds the optional header's size at its
    // offset 16. 0xE0 is 224: 96 bytes of fixed fields and 16 directories of 8 bytes.
    memcpy(base + header + 4 + 16, &optionalSize, 2);
    DWORD directories = 16, exportRva = 4096;  // the reserved page
    // The optional header starts 24 bytes after the signature's start. In its 32-bit form the
    // directory count is at 92 and the export directory's address at 96, here bytes 244 and 248 of
    // the image.
    memcpy(base + header + 24 + 92, &directories, 4);
    memcpy(base + header + 24 + 96, &exportRva, 4);
    ProcessRecord record;
    record.processHandle.reset(OwnProcess());
    // Makes the quiet failure visible; its label shows that the headers were accepted and the
    // lookup stopped at the directory itself.
    SetVerboseMemoryReports(true);
    CapturedStream stream;
    LookUpExports(record, Address(base));
    EXPECT_EQ(record.virtualAllocAddress, 0u);
    EXPECT_EQ(stream.taken(), "\n ----Pellam wedge2 error: read subprocess memory failed on virtual query "
                              "(EXPORT DIRECTORY)\n        memory state is 8192.\n");
}

// Blocks if it is ever run, so the thread cannot end by itself during the test.
DWORD WINAPI Idle(void*) {
    Sleep(INFINITE);
    return 0;
}

// No VirtualAlloc was found (the export directory could not be read): the
// loader's breakpoint says so, writes nothing into the process, and the
// process goes on.
TEST_F(TargetMemory, WithoutVirtualAllocNothingIsInjected) {
    ProcessRecord record;
    record.processHandle.reset(OwnProcess());
    ThreadRecord thread;
    thread.threadHandle.reset(CreateThread(nullptr, 0, Idle, nullptr, CREATE_SUSPENDED, &thread.threadId));
    ASSERT_TRUE(thread.threadHandle.isOpen());
    CapturedStream stream;
    FirstBreakpoint(record, thread);
    EXPECT_EQ(stream.taken(), "\n ----Pellam wedge2 error: did not get virtual alloc address.\n");
    EXPECT_FALSE(record.injecting);
    EXPECT_FALSE(IsInjectionBreakpoint(record, thread.threadId, record.savedContext.Eip + 25));
    // The thread would otherwise stay in the test process for the rest of the run.
    TerminateThread(thread.threadHandle.get(), 0);
}

TEST(ConsoleHost, KnownByItsImageName) {
    EXPECT_TRUE(IsConsoleHostImage("C:\\windows\\system32\\conhost.exe"));
    EXPECT_TRUE(IsConsoleHostImage("C:\\WINDOWS\\SYSTEM32\\CONHOST.EXE"));
    // The whole last path component has to match, ignoring case: a longer name with the same
    // ending fails, and so does the name inside a directory, as in the next check.
    EXPECT_FALSE(IsConsoleHostImage("C:\\work\\myconhost.exe"));
    EXPECT_FALSE(IsConsoleHostImage("C:\\conhost.exe.d\\prog.exe"));
    EXPECT_FALSE(IsConsoleHostImage(""));
}

}  // namespace
}  // namespace pellam::wedge2::debug
