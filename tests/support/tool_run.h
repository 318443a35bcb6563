#pragma once
// A command-line tool of the build tree run as people run it: its arguments,
// no input, its exit status, and its streams as they arrive (the collection
// runs in the background and may still be reading after the exit).

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace pellam::test {

// A program of the build tree by its directory below it and its file name.
std::string BuildProgram(const std::string& directory, const std::string& fileName);

struct ToolRun {
    std::unique_ptr<ChildProcess> child;
    int status = -1;  // -1: it did not start or did not end in time
    // Whether the stream shows `text` within a few seconds.
    bool output(const std::string& text);
    bool errors(const std::string& text);
    // Standard error so far as text lines, without Windows' carriage returns.
    std::string errorLines() const;
};

ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace pellam::test
