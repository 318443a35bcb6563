// ptywedge: runs the user's program for the IDE on a pseudo terminal.
//
//   ptywedge <environment block> <flags> <working directory> <command> [args...]
//
// Three processes: this first one checks the arguments, prepares the
// environment and the terminal and then only waits; the second relays
// (relay.cpp); the third becomes the command (target.cpp). Everything the
// IDE sees arrives on standard error.

#include "wedge/common/environment_block.h"
#include "wedge/common/wedge_flags.h"
#include "wedge/pty/io.h"
#include "wedge/pty/terminal_settings.h"
#include "wedge/unix/pty_open.h"
#include "wedge/unix/wedge_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using namespace ptywedge;
using namespace pellam::wedge::pty;

// The wedge's own environment, which the relay and the target inherit.
class ProcessEnvironment final : public pellam::wedge::EnvironmentAccess {
public:
    std::optional<std::string> get(const std::string& name) override {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    }
    bool set(const std::string& name, const std::string& value) override {
        return ::setenv(name.c_str(), value.c_str(), 1) == 0;
    }
};

void ApplyEnvironment(const char* block) {
    using pellam::wedge::BlockVariant;
    ProcessEnvironment environment;
    // Failures are not reported on Unix: the run goes on with what could be set.
    pellam::wedge::ApplyEnvironmentBlock(pellam::wedge::DecodeEnvironmentBlock(block, BlockVariant::Unix),
                                         environment, BlockVariant::Unix);
}

// Polls the relay every 10 ms until it has ended.
void WaitForRelay(pid_t relay) {
    for (;;) {
        int status;
        pid_t r = ::waitpid(relay, &status, WNOHANG);
        if (r == relay) return;
        if (r < 0 && errno != EINTR) {
            int error = errno;
            PrintFormatted("\n ----Pellam wedge: error waiting for second half of wedge.\n"
                           " ----   Target may remain running.\n"
                           " ----   error no %d \"%s\".\n",
                           error, std::strerror(error));
            return;
        }
        SleepMilliseconds(10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        Print(" ----Pellam wedge: Wrong number of arguments.\n");
        return 1;
    }
    // Flags before the directory: a bad flags word is reported even when the
    // directory is bad too.
    auto flags = pellam::wedge::ReadDecimal(argv[2], nullptr, true);
    if (!flags) {
        Print(" ----Pellam wedge internal error: bad flags argument to wedge.\n");
        return 4;
    }
    if (::chdir(argv[3]) != 0) {
        PrintFormatted(" ----Pellam wedge: Unable to change working directory to \"%s\".\n", argv[3]);
        return 2;
    }
    ApplyEnvironment(argv[1]);

    WedgeRun run;
    if (!OpenPseudoTerminal(run.pty)) {
        Print(" ----Pellam wedge: Unable to open pty.\n");
        return 3;
    }
    MakeNonBlocking(run.pty.master);
    ApplyWedgeTerminalSettings(run.pty.master);
    SleepMilliseconds(100);

    run.verbose = pellam::wedge::HasFlag(static_cast<std::int32_t>(*flags), pellam::wedge::VERBOSE);
    run.workingDirectory = argv[3];
    run.command = argv + 4;
    run.firstPid = ::getpid();
    run.idePid = ::getppid();

    pid_t relay = ::fork();
    if (relay == 0) RunRelay(run);
    if (relay < 0) {
        // Nothing was started: nothing to wait for.
        int error = errno;
        PrintFormatted("\n ----Pellam wedge: could not start second half of wedge.\n"
                       " ----   error no %d \"%s\".\n",
                       error, std::strerror(error));
        return 0;
    }
    WaitForRelay(relay);
    return 0;
}
