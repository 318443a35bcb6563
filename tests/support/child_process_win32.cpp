// Child processes for tests under Wine: CreateProcess with three pipes and a
// collector thread per output stream.

#include "tests/support/child_process.h"

#include "core/cmdline/split_command_line.h"
#include "platform/win32/owned_handle.h"

#include <windows.h>

#include <map>

using pellam::win32::OwnedHandle;

namespace pellam::test {

namespace {

// One stream's text and the pipe it comes from. The lock guards the text; the two counters are
// changed through Interlocked calls once the thread runs.
struct Collected {
    CRITICAL_SECTION lock;
    std::string text;
    HANDLE pipe;
    LONG references = 2;  // the child object and the collector thread
    volatile LONG open = 1;
    Collected() { InitializeCriticalSection(&lock); }
    ~Collected() { DeleteCriticalSection(&lock); }
};

void Release(Collected* c) {
    // Whichever side lets go last deletes the object, so neither may touch it after its own
    // Release.
    if (InterlockedDecrement(&c->references) == 0) delete c;
}

DWORD WINAPI CollectThread(void* parameter) {
    auto* c = static_cast<Collected*>(parameter);
    char buffer[4096];
    DWORD got = 0;
    // ReadFile fails once the last write handle of the pipe is closed, which is the normal end of
    // the loop. The lock is taken only for the append, so a reader never waits on a quiet pipe.
    while (ReadFile(c->pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        EnterCriticalSection(&c->lock);
        c->text.append(buffer, got);
        LeaveCriticalSection(&c->lock);
    }
    CloseHandle(c->pipe);
    // The flag falls after the last append, so a reader that sees 0 finds the whole text. It must
    // come before Release, after which c may be gone.
    InterlockedExchange(&c->open, 0);
    Release(c);
    return 0;
}

// The environment block: the test's own, with the options' changes.
std::string BuildEnvironment(const ChildOptions& options) {
    // Names compare without regard to case, as Windows treats them: "Path" in the options replaces
    // an inherited "PATH" instead of adding a second variable.
    std::map<std::string, std::string, bool (*)(const std::string&, const std::string&)> vars(
        [](const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) < 0; });
    char* block = GetEnvironmentStringsA();
    for (char* p = block; *p; p += strlen(p) + 1) {
        std::string entry = p;
        // For "=C:=C:\dir" the search from index 1 finds the '=' at 3, giving the name "=C:" and
        // the value "C:\dir". From index 0 the name would be empty.
        size_t eq = entry.find('=', 1);  // entries like "=C:=C:\" start with '='
        if (eq == std::string::npos) continue;
        vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    FreeEnvironmentStringsA(block);
    // Removals come first, so a name that is both unset and given a value ends up set.
    for (const auto& name : options.unsetEnv) vars.erase(name);
    for (const auto& [name, value] : options.env) vars[name] = value;
    std::string result;
    for (const auto& [name, value] : vars) {
        result += name + "=" + value;
        // push_back is needed because appending the literal "\0" would add nothing. A=1 and B=2
        // become "A=1", NUL, "B=2", NUL, and the NUL after the loop ends the block.
        result.push_back('\0');
    }
    result.push_back('\0');
    return result;
}

// A real console for the test process (Wine gives a program started from
// Unix a console that cannot deliver control events), keeping the standard
// handles on the pipes ctest reads.
void EnsureConsole() {
    static bool done = false;
    if (done) return;
    done = true;
    // AllocConsole can point the standard handles at the new console, so they are saved first and
    // put back afterwards.
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE),
           err = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    AllocConsole();
    SetStdHandle(STD_INPUT_HANDLE, in);
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    SetStdHandle(STD_ERROR_HANDLE, err);
}

class Win32Child final : public ChildProcess {
public:
    ~Win32Child() override {
        closeInput();
        // Released, not deleted: the collector may still be reading. Both pointers are null when
        // start() failed before the collectors were made.
        if (output_) Release(output_);
        if (errors_) Release(errors_);
    }

    bool start(const ChildOptions& options) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        OwnedHandle inRead, outWrite, errWrite;
        // outRead and errRead stay plain handles because the collectors take them over and close
        // them. Until then each failing path has to close those already made.
        HANDLE inWrite = nullptr, outRead = nullptr, errRead = nullptr;
        if (!CreatePipe(inRead.receive(), &inWrite, &inherit, 0)) return false;
        input_.reset(inWrite);
        if (!CreatePipe(&outRead, outWrite.receive(), &inherit, 0)) return false;
        if (!CreatePipe(&errRead, errWrite.receive(), &inherit, 0)) {
            CloseHandle(outRead);
            return false;
        }
        // CreatePipe made both ends inheritable, but the child may have only its own. With a copy
        // of inWrite it would keep its input open and never see end of file after closeInput().
        SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

        if (options.newConsole) EnsureConsole();

        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inRead.get();
        startup.hStdOutput = outWrite.get();
        startup.hStdError = errWrite.get();

        std::string commandLine =
            options.rawCommandLine.empty() ? JoinCommandLine(options.argv) : options.rawCommandLine;
        std::string environment = BuildEnvironment(options);
        PROCESS_INFORMATION info{};
        // With argv[0] as the application name Windows does not search PATH, and a raw command
        // line may start with any word. CreateProcessA needs a writable command line. Handle
        // inheritance must be on for the three pipe ends in startup to reach the child.
        BOOL ok = CreateProcessA(options.argv.empty() ? nullptr : options.argv[0].c_str(), &commandLine[0],
                                 nullptr, nullptr, TRUE,
                                 options.newConsole ? CREATE_NEW_PROCESS_GROUP : 0,
                                 &environment[0],
                                 options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(),
                                 &startup, &info);
        if (!ok) {
            CloseHandle(outRead);
            CloseHandle(errRead);
            return false;
        }
        process_.reset(info.hProcess);
        // Only the process handle is needed later; closing this one does not stop the child's
        // thread.
        CloseHandle(info.hThread);
        pid_ = info.dwProcessId;
        output_ = startCollector(outRead);
        errors_ = startCollector(errRead);
        return true;
    }

    bool writeInput(const std::string& data) override {
        size_t done = 0;
        while (done < data.size()) {
            DWORD written = 0;
            if (!WriteFile(input_.get(), data.data() + done, static_cast<DWORD>(data.size() - done), &written,
                           nullptr))
                return false;
            done += written;
        }
        return true;
    }

    void closeInput() override { input_.close(); }

    std::optional<int> waitForExit(std::chrono::milliseconds timeout) override {
        // The exit code is read only after the wait succeeds, since a running process would report
        // STILL_ACTIVE. Draining may add about a second to the timeout.
        if (WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        drainStreams();
        return static_cast<int>(code);
    }

    bool running() override { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

    void kill() override {
        if (running()) {
            TerminateProcess(process_.get(), 1);
            // TerminateProcess returns before the process is gone, so this waits for the end, for
            // 5 seconds at most. The child's exit code is then 1.
            WaitForSingleObject(process_.get(), 5000);
        }
    }

    // The child shares the test's console in a group of its own, so the
    // event reaches it alone; the test itself ignores Ctrl+C.
    bool interrupt() override {
        SetConsoleCtrlHandler(nullptr, TRUE);
        return GenerateConsoleCtrlEvent(CTRL_C_EVENT, pid_) != 0;
    }

    long pid() const override { return static_cast<long>(pid_); }

    std::string output() override { return read(output_); }
    std::string errors() override { return read(errors_); }

private:
    // After the exit, what the program wrote may still be on its way; give
    // the collectors a moment (a grandchild may hold a stream open for good).
    void drainStreams() {
        for (int i = 0; i < 200; ++i) {
            // Exchanging 0 for 0 changes nothing and returns the current value, which makes it an
            // atomic read. The 200 rounds of 5 ms bound the wait to roughly a second.
            bool outOpen = output_ && InterlockedCompareExchange(&output_->open, 0, 0);
            bool errOpen = errors_ && InterlockedCompareExchange(&errors_->open, 0, 0);
            if (!outOpen && !errOpen) return;
            Sleep(5);
        }
    }

    static Collected* startCollector(HANDLE pipe) {
        auto* c = new Collected;
        c->pipe = pipe;
        HANDLE thread = CreateThread(nullptr, 0, CollectThread, c, 0, nullptr);
        if (thread) {
            CloseHandle(thread);
        } else {
            // Without a thread this does the thread's part: it closes the pipe, clears open so
            // that drainStreams() does not wait, and drops the thread's reference. The count goes
            // from 2 to 1, so c is still valid for the caller.
            CloseHandle(pipe);
            c->open = 0;
            Release(c);
        }
        return c;
    }

    static std::string read(Collected* c) {
        if (!c) return std::string();
        EnterCriticalSection(&c->lock);
        // Copied under the lock, because the collector may be appending and could move the text.
        std::string copy = c->text;
        LeaveCriticalSection(&c->lock);
        return copy;
    }

    OwnedHandle process_, input_;
    DWORD pid_ = 0;
    // Each pointer stands for one of the two references of its object.
    Collected* output_ = nullptr;
    Collected* errors_ = nullptr;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const ChildOptions& options) {
    auto child = std::make_unique<Win32Child>();
    if (!child->start(options)) return nullptr;
    return child;
}

}  // namespace pellam::test
