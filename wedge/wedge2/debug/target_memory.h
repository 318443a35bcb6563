#pragma once
// Reading and writing a debugged process's memory, with the protection
// changes that code pages need and the messages of a failed access.

#include <windows.h>

#include <cstddef>
#include <string>

namespace pellam::wedge2::debug {

// Whether a failed read says so when the caller did not ask for it.
void SetVerboseMemoryReports(bool verbose);

// `size` bytes at `address` into `data`. Messages are printed when
// `alwaysReport` is set or reports are verbose; `label` names the item.
bool ReadTarget(HANDLE process, ULONG_PTR address, void* data, size_t size, const char* label, bool alwaysReport);

// `size` bytes from `data` to `address`; failures are always reported.
bool WriteTarget(HANDLE process, ULONG_PTR address, const void* data, size_t size, const char* label);

// The same for memory known to be committed (the stack of a stopped
// thread, a planted breakpoint, a buffer a successful call has read): the
// plain access first, which the system lets a debugger make on code pages
// too, and only when it fails the checked one with its messages. (Under Wine
// a plain read of memory that is only reserved gives zeros, which is why
// the checked access is the rule.)
bool ReadKnownTarget(HANDLE process, ULONG_PTR address, void* data, size_t size, const char* label,
                     bool alwaysReport);
bool WriteKnownTarget(HANDLE process, ULONG_PTR address, const void* data, size_t size, const char* label);

// A zero-terminated text of at most `maxSize` characters. It is read in
// pieces as large as the memory region allows, each piece with the same
// checks and messages as ReadTarget, instead of one byte at a time.
bool ReadTargetString(HANDLE process, ULONG_PTR address, size_t maxSize, std::string& text, const char* label,
                      bool alwaysReport);

}  // namespace pellam::wedge2::debug
