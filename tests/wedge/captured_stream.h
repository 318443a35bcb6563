#pragma once
// A wedge's stream (its standard error) on a pipe for the length of a test,
// for the units that report.

#include <windows.h>

#include <string>

namespace pellam::wedge::test {

// wedge2's stream (its standard error) on a pipe for the length of a test.
class CapturedStream {
public:
    CapturedStream() {
        CreatePipe(&read_, &write_, nullptr, 65536);
        saved_ = GetStdHandle(STD_ERROR_HANDLE);
        SetStdHandle(STD_ERROR_HANDLE, write_);
    }
    ~CapturedStream() {
        SetStdHandle(STD_ERROR_HANDLE, saved_);
        CloseHandle(write_);
        CloseHandle(read_);
    }
    // What was written so far.
    std::string taken() {
        std::string text;
        DWORD available = 0;
        while (PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buffer[4096];
            DWORD got = 0;
            if (!ReadFile(read_, buffer, sizeof buffer, &got, nullptr)) break;
            text.append(buffer, got);
        }
        return text;
    }

private:
    HANDLE read_ = nullptr, write_ = nullptr, saved_ = nullptr;
};

}  // namespace pellam::wedge::test
