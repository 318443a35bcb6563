#pragma once
// Running wedge.exe through the IDE stand-in, for the end-to-end tests.

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "wedge/common/wedge_flags.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pellam::wedge::test {

using pellam::test::CopyWholeFile;
using pellam::test::ReadWholeFile;
using pellam::test::ScratchDirectory;
using pellam::test::SleepMilliseconds;
using pellam::test::WaitForFileContaining;

struct IdeResult {
    std::string stream;       // wedge's standard error: everything the IDE sees
    std::string wedgeStdout;  // should stay empty
    std::optional<int> status;
};

std::string WedgePath();
std::string TargetPath();
std::string IdePath();
std::string KeysPath();

std::string Quote(const std::string& argument);
// "<block> <flags> <cwd> <command> <steps...>", each field quoted as needed.
std::string Line(const std::string& block, std::int32_t flags, const std::string& cwd, const std::string& command,
                 const std::vector<std::string>& steps);

IdeResult RunIdeWith(const std::string& front, const std::string& line, const std::vector<std::string>& ideOptions = {},
                     const std::map<std::string, std::string>& env = {});
inline IdeResult RunIde(const std::string& line, const std::vector<std::string>& ideOptions = {},
                        const std::map<std::string, std::string>& env = {}) {
    return RunIdeWith(WedgePath(), line, ideOptions, env);
}

// The IDE stand-in running in the background, for tests that act during the
// run; output() is the stream so far.
// With `streamFile`, the whole stream is there once the stand-in has ended.
std::unique_ptr<pellam::test::ChildProcess> StartIde(const std::string& line,
                                                     const std::vector<std::string>& ideOptions = {},
                                                     const std::string& streamFile = "");

// wedgekeys against the console of process `pid`: "keys" TEXT, "mouse",
// "title" (whose output is returned). Fails the test when it fails.
std::string AtConsole(DWORD pid, const std::string& action, const std::string& text = "");

std::string EnvironmentValue(const char* name);
std::string RegexEscape(const std::string& text);
// The bytes wedgetarget's "bytes:N" step writes.
std::string TargetBytes(size_t count);

// The target's process id from its record file ("started pid=N"), waiting
// for it a little; 0 when it never came.
DWORD PidFromRecord(const std::string& record);
// The number after `marker` in `text`; 0 when absent.
DWORD PidAfter(const std::string& text, const std::string& marker);

// A process watched for its end. It is opened at once, while the test knows
// it runs, so that a later wait looks at that very process and not at an id
// that has gone or been given to another; an id of 0 or a process that cannot
// be opened fails the test instead of passing for ended.
class ProcessWatch {
public:
    ProcessWatch(DWORD pid, const char* what);
    ~ProcessWatch();
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;
    bool watching() const { return process_ != nullptr; }
    // False also when nothing is watched.
    bool endsWithin(DWORD timeoutMs);
    bool running();

private:
    HANDLE process_ = nullptr;
    std::string what_;
};

class WedgeRun : public ::testing::Test {};

// Copies of wedge.exe and wedge2.exe with their own names, which Wine runs
// as Windows 98 (platform id 1); the names are unique per test.
struct Win98Copies {
    Win98Copies(WedgeRun&, const std::string& prefix);
    ~Win98Copies();
    ScratchDirectory dir;
    std::string front, second;
    std::vector<std::string> names;
};

}  // namespace pellam::wedge::test
