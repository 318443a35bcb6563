#pragma once
// The lines the output readers hand to the monitor window. The readers push
// under a lock and only wake the window; the window takes what waits on its
// own thread. A message never carries a pointer, so a message posted by
// another program finds at most the lines that really wait.

#include "platform/win32/critical_section.h"

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace pellam::launcher {

class OutputQueue {
public:
    struct Piece {
        int which;  // 0 standard output, 1 standard error
        std::string text;
    };

    // Adds a piece; gives the bytes waiting before it was added.
    size_t Push(int which, const char* text, size_t length);
    // Takes every waiting piece, oldest first.
    std::vector<Piece> TakeAll();

private:
    win32::CriticalSection lock_;
    std::deque<Piece> pieces_;
    size_t bytes_ = 0;
};

}  // namespace pellam::launcher
