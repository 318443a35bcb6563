#pragma once
// What the tests of setup.exe share: a first disk with the bootstrap, the
// stand-in cvmain.exe and the installer's other files, a temporary directory
// of the test's own for the bootstrap's, and ways to run it: with its
// streams on pipes, or with none and its windows watched.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace pellam::test {

std::string BuildFile(const std::string& relative);
std::string SetupProgram();
std::string StandInCvmain();
std::string WindowsFile(const char* name);

// An entry of the rollback order in "cvmove.ini"; nothing when it is absent.
std::optional<std::string> OrderEntry(const char* key);

// What the stand-in wrote (name=value lines), by name.
std::map<std::string, std::string> ReadReport(const std::string& path);

bool Empty(const std::string& directory);

struct SetupRun {
    std::unique_ptr<ChildProcess> child;
    std::optional<int> status;
    std::string errors() { return child ? child->errors() : std::string(); }
};

// A run without standard streams, so that every message would need a
// window: its exit status (none when it had to be ended after 20 s) and the
// titles of the windows of its process that became visible while it ran.
struct SilentRun {
    std::optional<int> status;
    std::vector<std::string> shownWindows;
    std::string boxText;  // the first message box's text, when closeBoxes
    std::chrono::milliseconds took{};
};

class Bootstrap : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // setup.exe from the disk (or `program`) with its streams on pipes, in
    // `workingDirectory` (empty: the test's own).
    SetupRun run(const std::string& arguments, const std::string& workingDirectory = std::string(),
                 const std::string& program = std::string());
    // With `closeBoxes` each message box it shows is answered OK.
    SilentRun runSilently(const std::string& arguments, bool closeBoxes = false);

    // The bootstrap's temporary directory went: nothing is left but the
    // default unattended log.
    bool temporaryDirectoryGone() const;

    // The distribution the authoring tool makes of `project` (a project
    // file's text, its paths from the scratch directory) in the scratch
    // directory's "out": the path of its bootstrap, empty when the tool
    // failed (the failure is reported).
    std::string authorDistribution(const std::string& project);

    ScratchDirectory scratch;
    std::string disk;
    std::string temp;
    std::string report;
};

// A table of cases run over the fixture, one test a case.
template <class Case>
class BootstrapCases : public Bootstrap, public ::testing::WithParamInterface<Case> {};

// Names each case's test after the case's `name`.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

}  // namespace pellam::test
