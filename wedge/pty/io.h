#pragma once
// Small I/O helpers of the pseudo-terminal wedges: the descriptor calls of
// the POSIX layer, retried while a signal interrupts them so that a stray
// signal never costs relayed bytes, and their messages on standard error.

#include "platform/posix/descriptor_io.h"

namespace pellam::wedge::pty {

using posix::CloseRetrying;
using posix::MakeNonBlocking;
using posix::ReadRetrying;
using posix::SleepMilliseconds;
using posix::WriteAll;

// Writes a text to standard error; failures are ignored (there is no other
// place to report them).
void Print(const char* text);
// printf-style, formatted into a buffer first so the line leaves in one write.
void PrintFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pellam::wedge::pty
