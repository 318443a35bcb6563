#pragma once
// Where the bootstrap's messages go. Attended: to standard error when the
// program has one, else into a message box captioned "Setup". Unattended,
// nothing may wait for a person: to standard error when there is one, and
// in every case appended to the unattended log as "error: setup: <text>"
// lines, the log cvmain writes into as well.

#include <string>

namespace pellam::bootstrap {

constexpr const char* kCaption = "Setup";

class SetupReport {
public:
    // Attended until told otherwise.
    void beUnattended(const std::string& logPath);
    bool unattended() const { return unattended_; }
    const std::string& logPath() const { return logPath_; }

    void message(const std::string& text) const;
    // What the user is told before the bootstrap acts, not a failure:
    // attended on standard error or in an information box; unattended
    // appended to the log as "setup: <text>".
    void note(const std::string& text) const;
    // The usage text, as it is: standard error, else a message box (attended
    // only).
    void usage(const std::string& text) const;

private:
    bool unattended_ = false;
    std::string logPath_;
};

}  // namespace pellam::bootstrap
