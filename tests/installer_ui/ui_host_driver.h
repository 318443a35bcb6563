#pragma once
// Runs ui_host (one installer dialog in a process of its own) and reads
// what it answered.

#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace pellam::test {

class UiHost {
public:
    explicit UiHost(std::vector<std::string> arguments);
    ~UiHost();
    UiHost(const UiHost&) = delete;
    UiHost& operator=(const UiHost&) = delete;

    bool started() const { return child_ != nullptr; }
    DWORD pid() const { return static_cast<DWORD>(child_->pid()); }
    // A dialog of the host with this caption, once it shows.
    HWND dialog(const std::string& caption, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // A dialog without a caption that holds a control with this text.
    HWND dialogWithText(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The value after "<key>=" on its output, once the line is there.
    std::optional<std::string> value(const std::string& key,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The numeric "result=".
    std::optional<int> result();
    std::string output() { return child_->output(); }
    // Waits for the line `key=value`.
    bool waitFor(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    std::unique_ptr<ChildProcess> child_;
};

// The language modules of the build tree.
std::string LanguagesDirectory();

}  // namespace pellam::test
