/*
 * Runs a tool of the build tree to its end and keeps the child for checks on its streams. RunTool
 * closes the input at once, so a tool that reads it sees end of file. The stream checks then wait
 * up to 10 seconds for text that is still arriving.
 */
#include "tests/support/tool_run.h"

#include <chrono>

#include "tests/support/test_files.h"

namespace pellam::test {

using namespace std::chrono_literals;

std::string BuildProgram(const std::string& directory, const std::string& fileName) {
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    std::string path = BuildDirectory() + separator;
    // Callers write '/' on both platforms: "tools/pack" becomes "tools\pack" on Windows.
    for (const char c : directory) path += c == '/' ? separator : c;
    return path + separator + fileName;
}

bool ToolRun::output(const std::string& text) { return child && child->waitForOutput(text, 10s); }

bool ToolRun::errors(const std::string& text) { return child && child->waitForErrors(text, 10s); }

std::string ToolRun::errorLines() const {
    std::string lines;
    if (!child) return lines;
    for (const char c : child->errors())
        if (c != '\r') lines += c;
    return lines;
}

ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments) {
    ChildOptions options;
    options.argv.push_back(program);
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    ToolRun run;
    run.child = ChildProcess::Start(options);
    if (!run.child) return run;
    run.child->closeInput();
    const auto status = run.child->waitForExit(20s);
    // After a timeout the status is -1 but child stays set, which tells it from a failed start.
    run.status = status ? *status : -1;
    return run;
}

}  // namespace pellam::test
