#pragma once
// Scratch directories and small file helpers for tests.

#include <chrono>
#include <functional>
#include <string>

namespace pellam::test {

// A fresh directory removed (with its contents) at the end of the test.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with a relative name by the platform's separator.
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& content);
bool CopyWholeFile(const std::string& from, const std::string& to);
// A file or a directory by this name.
bool PathExists(const std::string& path);

// Polls `condition` until it holds; false when it still does not after `timeout`.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Waits until the file exists and holds `text`.
bool WaitForFileContaining(const std::string& path, const std::string& text, std::chrono::milliseconds timeout);

void SleepMilliseconds(unsigned ms);

// The build tree and source tree, as ctest passes them.
std::string BuildDirectory();
std::string SourceDirectory();

}  // namespace pellam::test
