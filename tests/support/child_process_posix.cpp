// Child processes for native tests: posix_spawn with three pipes and a
// collector thread per output stream.

#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace pellam::test {

namespace {

// pid_ stays -1 until a spawn succeeds. After that reap() alone decides whether the child has
// ended, and running(), kill() and waitForExit() all go through it.
class PosixChild final : public ChildProcess {
public:
    // running() also reaps a child that has already ended, so no zombie is left. After a failed
    // start() pid_ is -1 and kill() is skipped, but closeInput() still has the pipe end stored
    // before the spawn result was checked.
    ~PosixChild() override {
        if (running()) kill();
        closeInput();
        // The collectors own what they write to: a grandchild that keeps a
        // pipe open must not hold up the test.
    }

    bool start(const ChildOptions& options) {
        int in[2], out[2], err[2];
        // O_CLOEXEC keeps these descriptors out of the child; the dup2 copies at 0, 1 and 2 do not
        // carry the flag. A child that inherited in[1] would hold its own input open and never
        // read end of file.
        if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        if (!options.workingDirectory.empty())
            posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());

        std::vector<std::string> envStrings;
        // Inherited entries that the options set or unset are dropped before the new ones are
        // added. With PATH=/bin inherited and PATH=/x in options.env, the child gets PATH=/x alone
        // instead of two entries. A name in both env and unsetEnv ends up set.
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            bool replaced = options.env.count(name) > 0;
            for (const auto& u : options.unsetEnv) replaced = replaced || u == name;
            if (!replaced) envStrings.push_back(entry);
        }
        for (const auto& [name, value] : options.env) envStrings.push_back(name + "=" + value);
        // The pointers are taken only once envStrings is complete: a later push_back could move
        // the strings and leave them dangling. Both arrays must end in a null pointer.
        std::vector<char*> envp, argv;
        for (auto& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = options.argv;
        for (auto& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Its own process group, so that kill() reaches what it starts too.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        // posix_spawnp returns the error number instead of setting errno. The child's pipe ends
        // are then closed whatever the result: while the test held out[1] or err[1], the
        // collectors would never see end of file.
        int rc = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        input_ = in[1];
        if (rc != 0) {
            ::close(out[0]);
            ::close(err[0]);
            pid_ = -1;
            return false;
        }
        // Each thread holds its own shared_ptr, so the buffers outlive this object if a stream
        // stays open. From here on the thread owns the descriptor and closes it.
        std::thread([shared = shared_, fd = out[0]] { Collect(fd, *shared, shared->output); }).detach();
        std::thread([shared = shared_, fd = err[0]] { Collect(fd, *shared, shared->errors); }).detach();
        return true;
    }

    bool writeInput(const std::string& data) override {
        size_t done = 0;
        while (done < data.size()) {
            // A write may take only part of the data: if 4096 of 10000 bytes go, the next round
            // offers 5904 from offset 4096.
            ssize_t n = ::write(input_, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    void closeInput() override {
        if (input_ >= 0) ::close(input_);
        // The -1 makes a second call harmless. The destructor calls this again, and by then the
        // old number could belong to another file.
        input_ = -1;
    }

    std::optional<int> waitForExit(std::chrono::milliseconds timeout) override {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // The child is checked before the clock, so a zero timeout still notices one that has
            // ended. Draining comes on top of the timeout, by about a second at most.
            if (reap(false)) {
                drainStreams();
                return status_;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            usleep(2000);
        }
    }

    bool running() override { return !reap(false); }

    void kill() override {
        // Once the child is reaped its pid may be given to another process, hence the check of
        // exited_. The negative pid addresses the group, whose id equals the child's pid.
        if (pid_ > 0 && !exited_) {
            ::kill(-pid_, SIGKILL);
            ::kill(pid_, SIGKILL);
            reap(true);
        }
    }

    bool interrupt() override { return pid_ > 0 && ::kill(pid_, SIGINT) == 0; }

    long pid() const override { return pid_; }

    std::string output() override {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->output;
    }
    std::string errors() override {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->errors;
    }

private:
    // Exit status as a shell reports it: the code, or 128 + the signal.
    bool reap(bool block) {
        // waitpid hands out a status only once, so the first result is kept for later calls. A
        // child that never started counts as ended. A child killed by SIGKILL (9) gets status 137.
        if (exited_) return true;
        if (pid_ <= 0) return true;
        int status = 0;
        pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
        if (r != pid_) return false;
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    struct Collected {
        std::mutex mutex;
        std::string output, errors;
        // One for each collector. It is lowered only after that collector's last append, so 0
        // means the text is complete.
        int openStreams = 2;
    };

    // After the exit, what the program wrote may still be on its way; give
    // the collectors a moment (a grandchild may hold a stream open for good).
    void drainStreams() {
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard<std::mutex> lock(shared_->mutex);
                if (shared_->openStreams == 0) return;
            }
            usleep(5000);
        }
    }

    static void Collect(int fd, Collected& shared, std::string& sink) {
        char buffer[4096];
        for (;;) {
            // The read blocks outside the lock, so output() and errors() never wait for a silent
            // child.
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            std::lock_guard<std::mutex> lock(shared.mutex);
            sink.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        std::lock_guard<std::mutex> lock(shared.mutex);
        --shared.openStreams;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    bool exited_ = false;
    int status_ = -1;
    std::shared_ptr<Collected> shared_ = std::make_shared<Collected>();
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const ChildOptions& options) {
    auto child = std::make_unique<PosixChild>();
    if (!child->start(options)) return nullptr;
    return child;
}

}  // namespace pellam::test
