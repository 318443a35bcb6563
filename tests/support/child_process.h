#pragma once
// A program started by a test, with its three standard streams on pipes.
// Output and error are collected in the background, so a test can write,
// wait and look at what arrived without deadlocks.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellam::test {

struct ChildOptions {
    std::vector<std::string> argv;             // argv[0] is the program's path
    std::map<std::string, std::string> env;    // set in addition to the test's own environment
    std::vector<std::string> unsetEnv;         // removed from the child's environment
    std::string workingDirectory;              // empty: the test's own
    std::string rawCommandLine;                // Windows: used verbatim when not empty
    bool newConsole = false;                   // Windows: a process group of its own on the test's console
};

class ChildProcess {
public:
    virtual ~ChildProcess() = default;

    // Starts the program; nothing when it could not be started.
    static std::unique_ptr<ChildProcess> Start(const ChildOptions& options);

    virtual bool writeInput(const std::string& data) = 0;
    virtual void closeInput() = 0;

    // The exit status once the program has ended within the time.
    virtual std::optional<int> waitForExit(std::chrono::milliseconds timeout) = 0;
    virtual bool running() = 0;
    virtual void kill() = 0;
    // Ctrl+C: SIGINT on Unix; on Windows a console control event to a child
    // started with newConsole.
    virtual bool interrupt() = 0;
    virtual long pid() const = 0;

    // What arrived so far on standard output and standard error.
    virtual std::string output() = 0;
    virtual std::string errors() = 0;

    // Waits until the collected output (or error) holds `text`.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    bool waitForErrors(const std::string& text, std::chrono::milliseconds timeout);
};

}  // namespace pellam::test
