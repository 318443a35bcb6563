#include "launcher/control_shell_app.h"

#include "core/launch/home_directory.h"
#include "launcher/java_search.h"
#include "launcher/resource.h"
#include "launcherstate/diagram_font.h"
#include "launcherstate/pellam_registry.h"
#include "platform/win32/environment.h"
#include "platform/win32/framework/dialog.h"
#include "platform/win32/framework/message_box.h"

#include <cstdio>
#include <cstring>

namespace pellam::launcher {

namespace {

constexpr UINT_PTR kTimerId = 999;
constexpr UINT kTimerPeriod = 333;
constexpr ULONG_PTR kCopyDataTag = 1111;

ControlShellApp* g_app = nullptr;

void CALLBACK TimerProcedure(HWND, UINT, UINT_PTR, DWORD) {
    if (g_app) g_app->OnTimer();
}

class ArgumentParser : public win32::CommandLineParser {
public:
    explicit ArgumentParser(launch::LaunchOptions& options) : options_(options) {}
    void ParseParam(const std::string& param, bool isFlag, bool isLast) override {
        launch::ParseArgument(options_, param, isFlag, isLast);
    }

private:
    launch::LaunchOptions& options_;
};

// A non-inheritable copy of a handle, replacing it; the JVM must not hold
// the launcher's own ends of its pipes.
bool MakePrivate(win32::OwnedHandle& handle) {
    HANDLE self = GetCurrentProcess();
    HANDLE copy = nullptr;
    if (!DuplicateHandle(self, handle.get(), self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return false;
    handle.reset(copy);
    return true;
}

struct ReaderStart {
    ControlShellApp* app;
    int which;
};

void OutputReader(ControlShellApp& app, int which) {
    HANDLE pipe = which == 0 ? app.stdoutRead : app.stderrRead;
    auto append = [&](const char* text, size_t length) { app.monitor.QueueOutput(which, text, length); };
    char line[1028];
    size_t i = 0;
    unsigned long failures = 0;
    for (;;) {
        char byte = 0;
        DWORD got = 0;
        if (ReadFile(pipe, &byte, 1, &got, nullptr)) {
            if (got != 1) continue;
            line[i++] = byte;
            if (byte == '\n' || i > 1024) {
                if (line[i - 1] == '\n' && (i == 1 || line[i - 2] != '\r')) {
                    line[i - 1] = '\r';
                    line[i++] = '\n';
                }
                append(line, i);
                i = 0;
            }
            continue;
        }
        const DWORD error = GetLastError();
        if (app.jvmExited || app.shutdownRequested || error == ERROR_BROKEN_PIPE) {
            // What the JVM wrote last, without a line feed, still belongs in the pane.
            if (i > 0 && error == ERROR_BROKEN_PIPE) append(line, i);
            return;
        }
        if (++failures > 10000) Sleep(10);
    }
}

// A console control event only reaches processes on the sender's console.
// A JVM started with its own console (-c) is reached by joining that console
// for the moment of sending (leaving any console we were given, and ignoring
// the event ourselves). AttachConsole is looked up at run time: the Windows
// 95 family and NT 4 do not have it, and there the plain call is all we have.
void SendCtrlC(DWORD processGroup, bool ownConsole) {
    using AttachConsoleFunction = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto attach = kernel ? reinterpret_cast<AttachConsoleFunction>(
                               reinterpret_cast<void*>(GetProcAddress(kernel, "AttachConsole")))
                         : nullptr;
    if (ownConsole && attach) {
        FreeConsole();
        if (attach(processGroup)) {
            SetConsoleCtrlHandler(nullptr, TRUE);
            GenerateConsoleCtrlEvent(CTRL_C_EVENT, processGroup);
            FreeConsole();
            return;
        }
    }
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, processGroup);
}

DWORD WINAPI ReaderThread(LPVOID parameter) {
    ReaderStart start = *static_cast<ReaderStart*>(parameter);
    delete static_cast<ReaderStart*>(parameter);
    OutputReader(*start.app, start.which);
    return 0;
}

}  // namespace

ControlShellApp::ControlShellApp() : monitor(*this) { g_app = this; }

void ControlShellApp::Report(const std::string& text) { win32::ShowMessage(monitor.handle(), text); }

void ControlShellApp::EndLauncher(int status) {
    KillTimer(monitor.handle(), kTimerId);
    monitor.Destroy();
    Sleep(100);
    ExitProcess(static_cast<UINT>(status));
}

void ControlShellApp::FailStart() {
    KillTimer(monitor.handle(), kTimerId);
    monitor.Destroy();
    if (classRegistered) UnregisterClassA(kWindowClass, instance());
    Sleep(100);
    ExitProcess(1);
}

bool ControlShellApp::InitInstance() {
    // Steps 1 to 3: stored arguments, then the command line; the first error
    // (or the usage text) ends the launcher before anything starts.
    if (auto stored = ReadStoredArgumentsValue()) launch::ParseStoredArguments(options, *stored);
    ArgumentParser parser(options);
    win32::ParseCommandLine(commandLine(), parser);
    if (!options.errorMessage.empty()) {
        win32::ShowMessage(nullptr, options.errorMessage);
        exitCode_ = 1;
        return false;
    }

    // Step 4, under the start-up mutex, which is held until the monitor
    // window exists so that two launchers started at once cannot both miss
    // each other.
    if (!HandOffToRunningInstance()) {
        exitCode_ = 0;
        return false;
    }
    auto releaseMutex = [this] {
        if (startupMutex_) {
            ReleaseMutex(startupMutex_.get());
            startupMutex_.close();
        }
    };

    // Steps 5 and 6.
    if (!MonitorWindow::RegisterWindowClass(instance())) {
        releaseMutex();
        win32::ShowMessage(nullptr, "Pellam Control Shell error: class registration failed.");
        exitCode_ = 1;
        return false;
    }
    classRegistered = true;
    if (!monitor.CreateMonitor()) {
        releaseMutex();
        FailStart();
    }
    releaseMutex();
    upperPane = monitor.upperPane();
    lowerPane = monitor.lowerPane();
    mainWindow = monitor.handle();
    if (!SetTimer(monitor.handle(), kTimerId, kTimerPeriod, &TimerProcedure)) {
        Report("Failed to start a timer.");
        FailStart();
    }

    // Step 7: where the caller started us, for a relative file name.
    char cwd[MAX_PATH + 1] = {};
    DWORD length = GetCurrentDirectoryA(MAX_PATH, cwd);
    if (length > 0 && length < MAX_PATH) startDirectory_ = cwd;

    // Steps 8 to 10.
    if (!PrepareAndStart()) FailStart();

    // Step 11.
    StartOutputReaders();

    // Step 12: the launcher's own request, whenever it was given anything.
    if (!commandLine().raw.empty()) monitor.WriteToIde(ComposeOpenRequest(options, startDirectory_));
    return true;
}

int ControlShellApp::ExitInstance() {
    // The ends after the window exists leave through EndLauncher.
    return exitCode_;
}

bool ControlShellApp::HandOffToRunningInstance() {
    startupMutex_.reset(CreateMutexA(nullptr, FALSE, kStartupMutexName));
    if (startupMutex_) {
        // A launcher that hangs while holding it must not block us for ever.
        const DWORD wait = WaitForSingleObject(startupMutex_.get(), 30000);
        if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) startupMutex_.close();
    }
    HWND running = FindWindowA(kWindowClass, nullptr);
    if (!running) return true;
    if (startupMutex_) {
        ReleaseMutex(startupMutex_.get());
        startupMutex_.close();
    }

    char cwd[MAX_PATH + 1] = {};
    DWORD length = GetCurrentDirectoryA(MAX_PATH, cwd);
    const std::string base = (length > 0 && length < MAX_PATH) ? std::string(cwd) : std::string();
    const std::string line = ComposeOpenRequest(options, base);
    COPYDATASTRUCT block;
    block.dwData = kCopyDataTag;
    block.cbData = static_cast<DWORD>(line.size() + 1);
    block.lpData = const_cast<char*>(line.c_str());
    SendMessageA(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
    return false;
}

bool ControlShellApp::PrepareAndStart() {
    // Step 8: the installation directory becomes the working directory.
    std::string home;
    if (!options.homeDir.empty()) {
        home = options.homeDir;
    } else if (auto fromEnvironment = win32::GetEnvironmentValue("PELLAM_HOME")) {
        home = *fromEnvironment;
    } else {
        char module[MAX_PATH + 1] = {};
        DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) {
            Report(launch::kModuleNameMessage);
            return false;
        }
        if (!launch::HomeFromModulePath(module, &home)) {
            Report(launch::kNotInBinMessage);
            return false;
        }
    }
    if (!SetCurrentDirectoryA(home.c_str())) {
        Report(launch::ChangeDirectoryMessage(home));
        return false;
    }

    // Step 9.
    win32::OwnedHandle stdinRead, stdoutWrite, stderrWrite;
    if (!CreatePipes(&stdinRead, &stdoutWrite, &stderrWrite)) return false;

    // Step 10.
    return StartJava(std::move(stdinRead), std::move(stdoutWrite), std::move(stderrWrite), home + "\\jdk\\bin",
                     home + "\\preferred_jdk\\bin", home + "\\data\\trv10.ttf");
}

bool ControlShellApp::CreatePipes(win32::OwnedHandle* stdinRead, win32::OwnedHandle* stdoutWrite,
                                  win32::OwnedHandle* stderrWrite) {
    SECURITY_ATTRIBUTES inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

    win32::OwnedHandle firstWrite;
    if (!CreatePipe(stdinRead->receive(), firstWrite.receive(), &inheritable, 0)) {
        Report("Pellam Control Shell: pipe creation failed.");
        return false;
    }
    HANDLE self = GetCurrentProcess();
    HANDLE write = nullptr;
    if (!DuplicateHandle(self, firstWrite.get(), self, &write, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        Report("Could not duplicate write handle.");
        return false;
    }
    monitor.stdinWrite.reset(write);
    firstWrite.close();

    if (!CreatePipe(monitor.stdoutRead.receive(), stdoutWrite->receive(), &inheritable, 0) ||
        !MakePrivate(monitor.stdoutRead)) {
        Report("Pellam Control Shell: pipe creation failed.");
        return false;
    }
    if (!CreatePipe(monitor.stderrRead.receive(), stderrWrite->receive(), &inheritable, 0) ||
        !MakePrivate(monitor.stderrRead)) {
        Report("Pellam Control Shell: pipe creation failed (2).");
        return false;
    }
    stdoutRead = monitor.stdoutRead.get();
    stderrRead = monitor.stderrRead.get();
    return true;
}

bool ControlShellApp::StartJava(win32::OwnedHandle stdinRead, win32::OwnedHandle stdoutWrite,
                                win32::OwnedHandle stderrWrite, const std::string& jdkBin,
                                const std::string& preferredJdkBin, const std::string& fontFile) {
    // The three child-side ends are closed when this returns, whether the
    // JVM started or not: from then on only the JVM holds them.
    std::string report;
    const JavaLocation java = LocateJava(options, jdkBin, preferredJdkBin, report, monitor.handle());
    if (!java.found) {
        Report(kNoJavaMessage);
        return false;
    }
    const std::string classPath = ComposeClassPath(options, java.executable);
    std::string personal;
    if (!PersonalFolderOption(monitor.handle(), &personal)) return false;
    const std::string command =
        ComposeStartupCommand(options, java.executable, classPath, personal, ChooseExtensions(options));

    EnsureDiagramFont(fontFile);
    report += "\r\nStartup command:\r\n    " + command + "\r\n\r\n";

    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_SHOWMINIMIZED;
    startup.hStdInput = stdinRead.get();
    startup.hStdOutput = stdoutWrite.get();
    startup.hStdError = stderrWrite.get();
    char title[] = "Pellam Java Console";
    DWORD flags = CREATE_DEFAULT_ERROR_MODE | CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS;
    if (options.openConsole) {
        flags = CREATE_DEFAULT_ERROR_MODE | CREATE_NEW_PROCESS_GROUP | CREATE_NEW_CONSOLE;
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.lpTitle = title;
    }
    std::string commandLine = command;
    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof process);
    const BOOL started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                        &startup, &process);
    stdinRead.close();
    stdoutWrite.close();
    stderrWrite.close();
    if (!started) {
        Report("Could not execute \"" + command + "\"." + java.sourceNote);
        return false;
    }
    CloseHandle(process.hThread);
    jvmProcess.reset(process.hProcess);
    jvmProcessId = process.dwProcessId;
    AppendToPaneEnd(monitor.upperPane(), report);
    return true;
}

void ControlShellApp::StartOutputReaders() {
    for (int which = 0; which < 2; ++which) {
        DWORD id = 0;
        HANDLE thread = CreateThread(nullptr, 0, &ReaderThread, new ReaderStart{this, which}, 0, &id);
        // Never waited for: the readers end with the process.
        if (thread) CloseHandle(thread);
    }
}

void ControlShellApp::RequestShutdown() {
    if (jvmExited) EndLauncher(0);
    monitor.WriteToIde("exit\n");
    monitor.shutdownCountdown = 0;
    shutdownRequested = true;
}

void ControlShellApp::OnCloseRequest() {
    if (jvmExited) EndLauncher(0);
    win32::Dialog confirm(IDD_CLOSE_PELLAM, monitor.handle(), instance());
    if (confirm.DoModal() == IDOK) RequestShutdown();
}

void ControlShellApp::OnTimer() {
    // A wake-up the window missed (its message queue full) costs one tick at
    // most; and what the JVM wrote comes before the report of its end.
    monitor.ShowQueuedOutput();
    if (!jvmProcess || jvmExited) return;
    DWORD code = 0;
    if (GetExitCodeProcess(jvmProcess.get(), &code) && code != STILL_ACTIVE) {
        jvmExited = true;
        if (code == 0 || shutdownRequested) EndLauncher(0);
        ShowWindow(monitor.handle(), SW_SHOWNORMAL);
        char text[96];
        snprintf(text, sizeof text, "\r\nPossible error:\r\n   java has died with exit value %d.\r\n",
                 static_cast<int>(code));
        AppendToPane(monitor.upperPane(), text);
        return;
    }
    if (monitor.shutdownCountdown >= 0) {
        ++monitor.shutdownCountdown;
        if (monitor.shutdownCountdown == 15) SendCtrlC(jvmProcessId, options.openConsole);
        if (monitor.shutdownCountdown > 21) {
            TerminateProcess(jvmProcess.get(), 1);
            EndLauncher(0);
        }
    }
}

}  // namespace pellam::launcher
