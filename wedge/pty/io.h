#pragma once
// Small I/O helpers of the pseudo-terminal wedges. Every call is retried
// while a signal interrupts it, so a stray signal never costs relayed bytes.

#include <sys/types.h>

#include <cstddef>

namespace pellam::wedge::pty {

// read() retried on EINTR; returns what read() returns otherwise.
ssize_t ReadRetrying(int fd, void* buffer, size_t size);

// Writes all of `data`, retrying on EINTR and waiting for the descriptor
// when it happens to be non-blocking (stdin and stderr may share one open
// file when both are the same terminal). False on any other failure, with
// errno set.
bool WriteAll(int fd, const void* data, size_t size);

// Writes a text to standard error; failures are ignored (there is no other
// place to report them).
void Print(const char* text);
// printf-style, formatted into a buffer first so the line leaves in one write.
void PrintFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// close() retried on EINTR. Linux releases the descriptor even then, so a
// retry that finds it gone counts as success.
bool CloseRetrying(int fd);

// Turns on O_NONBLOCK; false when the descriptor is not usable.
bool MakeNonBlocking(int fd);

// Sleeps, resuming after signals, for the whole time.
void SleepMilliseconds(unsigned ms);

}  // namespace pellam::wedge::pty
