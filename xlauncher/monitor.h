#pragma once
// The monitor process: the small iconified window, the requests it forwards
// to the JVM, and the JVM's end.

#include <sys/types.h>

#include "xlauncher/x_link.h"

namespace pellam::xlauncher {

// Runs until the JVM is gone or the window was closed; never returns.
[[noreturn]] void RunMonitor(XLink& link, pid_t jvm, int jvmInput);

}  // namespace pellam::xlauncher
