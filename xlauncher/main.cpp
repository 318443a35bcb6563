// xlauncher: starts the IDE's JVM under X11 and keeps one IDE per display.
// A later start hands its request to the running launcher through the X
// selection "_PELLAM_ACTIVE" and ends.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/launch/xlauncher_jvm.h"
#include "core/launch/xlauncher_options.h"
#include "core/launch/xlauncher_request.h"
#include "xlauncher/monitor.h"
#include "xlauncher/posix_system.h"
#include "xlauncher/x_link.h"

namespace pellam::xlauncher {

namespace {

using launch::XLauncherCommandLine;
using launch::XLauncherOptions;

int Fail(const char* text, int status) {
    std::fputs(text, stderr);
    return status;
}

std::string OpenRequest(const XLauncherOptions& options) {
    std::string directory;
    if (!CurrentDirectory(directory)) directory = ".";
    return launch::ComposeXOpenRequest(options, directory);
}

// In the JVM's process: never returns.
[[noreturn]] void ExecuteJvm(const XLauncherOptions& options) {
    const std::string program = launch::JvmProgram(options);
    const std::string classPath = launch::JvmClassPath(options, program, PathExists);
    std::vector<std::string> args = launch::JvmArguments(options, program, classPath);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    do {
        ::execvp(program.c_str(), argv.data());
    } while (errno == EINTR);

    struct stat st;
    const bool bundled = ::stat(launch::kBundledJava, &st) == 0;
    int error = errno;
    if (bundled) {
        std::string fallback = launch::kBundledJava;
        argv[0] = &fallback[0];
        do {
            ::execv(launch::kBundledJava, argv.data());
        } while (errno == EINTR);
        error = errno;
    }
    WriteAll(STDERR_FILENO, launch::JvmStartFailureText(program, bundled, error));
    ::_exit(1);
}

// In the JVM's process, before the JVM runs.
[[noreturn]] void StartJvm(const XLauncherOptions& options, int pipeRead, int pipeWrite) {
    ::dup2(pipeRead, STDIN_FILENO);
    if (pipeRead != STDIN_FILENO) ::close(pipeRead);
    ::close(pipeWrite);
    if (::chdir(options.homeDir->c_str()) != 0) {
        WriteAll(STDERR_FILENO,
                 "\n\nPellam exec error: Unable to change working directory to " + *options.homeDir + ".\n\n");
        ::_exit(1);
    }
    ExecuteJvm(options);
}

int Run(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const XLauncherCommandLine commandLine =
        launch::ParseXLauncherCommandLine(arguments, [](const char* name) { return std::getenv(name); });
    if (commandLine.action != XLauncherCommandLine::Action::Run) {
        std::fputs(commandLine.message.c_str(), stderr);
        return commandLine.exitStatus;
    }
    const XLauncherOptions& options = commandLine.options;

    XLink link;
    if (!link.openDisplay()) return Fail("\n\nPellam exec error: Unable to open display.\n\n", 1);
    if (!link.setupCommunications()) return Fail("\n\nPellam exec error: Unable to setup communications.\n\n", 1);

    if (link.hasRunningLauncher()) {
        const std::string request = options.fileName ? OpenRequest(options) : std::string(launch::kRaiseRequest);
        switch (link.sendRequest(request, 10)) {
        case SendResult::Delivered:
            return 0;
        case SendResult::NoAnswer:
            std::fputs("\n\nPellam exec: No response from pellam session after 10 seconds.\n   Taking over session.\n\n",
                       stderr);
            break;
        case SendResult::NotDelivered:
            break;
        }
    }

    if (!options.homeDir) {
        return Fail("\n\nPellam exec error: The directory where Pellam is installed must be specified\n"
                    "by   -j pellam_home   or by a   PELLAM_HOME   environment variable.\n\n",
                    1);
    }

    link.takeSelection();
    // Our own request goes the same way as a later launcher's: it reaches the
    // JVM once the monitor serves its window.
    if (options.fileName) link.sendRequest(OpenRequest(options), 0);

    int jvmInput[2];
    if (!MakePipe(jvmInput)) return Fail("\n\nPellam exec error: Unable to open pipe.\n\n", 2);
    // How starting the JVM went, from the monitor to this process.
    int started[2];
    if (!MakePipe(started)) return Fail("\n\nPellam exec error: Unable to open pipe.\n\n", 2);

    // Nothing may stay buffered: the connection is shared with the monitor
    // from here on, and only the monitor speaks on it.
    link.sync();
    std::fflush(nullptr);

    // The monitor is the JVM's parent, so that it can reap it and see it end;
    // an orphaned JVM would be left to an init that may never reap it.
    const pid_t monitor = ::fork();
    if (monitor < 0) return Fail("\n\nPellam exec error: Unable to fork second process.\n\n", 1);
    if (monitor > 0) {
        ::close(started[1]);
        char status = 1;
        ssize_t n;
        do {
            n = ::read(started[0], &status, 1);
        } while (n < 0 && errno == EINTR);
        // Leaves the shared X connection alone: the monitor owns it now.
        ::_exit(n == 1 ? status : 1);
    }

    ::close(started[0]);
    const pid_t jvm = ::fork();
    if (jvm < 0) {
        std::fputs("\n\nPellam exec error: Unable to fork process.\n\n", stderr);
        const char status = 1;
        WriteAll(started[1], &status, 1);
        ::_exit(1);
    }
    if (jvm == 0) StartJvm(options, jvmInput[0], jvmInput[1]);

    ::close(jvmInput[0]);
    const char status = 0;
    WriteAll(started[1], &status, 1);
    ::close(started[1]);
    // A JVM that is gone must not take the monitor with it on a write.
    ::signal(SIGPIPE, SIG_IGN);
    RunMonitor(link, jvm, jvmInput[1]);
}

}  // namespace

}  // namespace pellam::xlauncher

int main(int argc, char** argv) { return pellam::xlauncher::Run(argc, argv); }
