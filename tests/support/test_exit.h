#pragma once

namespace pellam::test {

// Ends a Windows test program once its results are written: flushes the
// C streams and ends the process with `result` at once. Wine's orderly exit
// runs every loaded module's detach code against the server and the display;
// a test has nothing left to say by then, and a stall there would turn a
// finished run into a timeout.
[[noreturn]] void EndTestProgram(int result);

}  // namespace pellam::test
