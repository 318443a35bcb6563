#pragma once
// The descriptor calls every POSIX program of the project makes the same
// way: each is retried while a signal interrupts it, so a stray signal
// never costs bytes or leaves a descriptor open.

#include <sys/types.h>

#include <cstddef>

namespace pellam::posix {

// read() retried on EINTR; returns what read() returns otherwise.
ssize_t ReadRetrying(int fd, void* buffer, size_t size);

// Writes all of `data`, retrying on EINTR and waiting for the descriptor
// when it happens to be non-blocking (stdin and stderr may share one open
// file when both are the same terminal). False on any other failure, with
// errno set.
bool WriteAll(int fd, const void* data, size_t size);

// close() retried on EINTR. Linux releases the descriptor even then, so a
// retry that finds it gone counts as success.
bool CloseRetrying(int fd);

// Turns on O_NONBLOCK; false when the descriptor is not usable.
bool MakeNonBlocking(int fd);

// Sleeps, resuming after signals, for the whole time.
void SleepMilliseconds(unsigned ms);

}  // namespace pellam::posix
