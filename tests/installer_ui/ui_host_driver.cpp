/*
 * Starts ui_host.exe from the build tree as a child process and reads its answers as `key=value`
 * text on the child's output. The constructor launches it, window lookups go by its pid, and the
 * destructor kills it if it still runs. started() has to be checked first, since the other methods
 * use child_ without a null test.
 */
#include "tests/installer_ui/ui_host_driver.h"

#include <cstdlib>

#include "tests/settings/dialog_driver.h"
#include "tests/support/test_files.h"
#include "tests/support/window_driver.h"

namespace pellam::test {

std::string LanguagesDirectory() { return BuildDirectory() + "\\languages"; }

UiHost::UiHost(std::vector<std::string> arguments) {
    ChildOptions options;
    options.argv.push_back(BuildDirectory() + "\\tests\\installer_ui\\ui_host.exe");
    for (auto& a : arguments) options.argv.push_back(a);
    child_ = ChildProcess::Start(options);
}

UiHost::~UiHost() {
    if (child_ && child_->running()) child_->kill();
}

HWND UiHost::dialog(const std::string& caption, std::chrono::milliseconds timeout) {
    return WaitForDialog(pid(), caption, timeout);
}

HWND UiHost::dialogWithText(const std::string& text, std::chrono::milliseconds timeout) {
    return WaitForWindowWithControlText(pid(), text, timeout);
}

bool UiHost::waitFor(const std::string& line, std::chrono::milliseconds timeout) {
    return child_->waitForOutput(line, timeout);
}

std::optional<std::string> UiHost::value(const std::string& key, std::chrono::milliseconds timeout) {
    const std::string marker = key + "=";
    if (!child_->waitForOutput(marker, timeout)) return std::nullopt;
    // The whole line, once its end has arrived.
    for (int i = 0; i < 100; ++i) {
        const std::string out = child_->output();
        // The first occurrence counts: for the key "result", output holding `result=3\r\n` gives
        // "3", and a later `result=` is not looked at.
        const std::size_t start = out.find(marker) + marker.size();
        const std::size_t end = out.find('\n', start);
        if (end != std::string::npos) {
            std::string value = out.substr(start, end - start);
            if (!value.empty() && value.back() == '\r') value.pop_back();
            return value;
        }
        // Up to 100 rounds of 20 ms, so an unfinished line can add about two seconds to the
        // timeout.
        SleepMilliseconds(20);
    }
    return std::nullopt;
}

std::optional<int> UiHost::result() {
    const auto text = value("result");
    if (!text) return std::nullopt;
    child_->waitForExit(std::chrono::seconds(5));
    return std::atoi(text->c_str());
}

}  // namespace pellam::test
