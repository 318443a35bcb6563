/*
 * Flushes stdout and stderr before ending the process through TerminateProcess, which would drop
 * their buffered text.
 */
#include "test_exit.h"

#include <windows.h>

#include <cstdio>

namespace pellam::test {

void EndTestProgram(int result) {
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    ExitProcess(static_cast<UINT>(result));  // not reached
}

}  // namespace pellam::test
