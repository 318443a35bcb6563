// The IDE's side of a run, as a Win32 process: starts wedge.exe with three
// pipes of its own making (as the IDE does), copies the one stream the IDE
// reads (wedge's standard error) to its own standard output as it arrives,
// and anything wedge writes to its standard output to its own standard
// error (there should be none). It can go away in the middle of a run, which
// closes its pipe ends the way an ended IDE does.
//
//   wedgeide --wedge PATH (--line TEXT | --line-file FILE) [options]
//     --input TEXT      written to wedge's standard input at the start (\n \r \\ escapes)
//     --stdin           copy own standard input to wedge's standard input
//     --close-input     close wedge's standard input after --input
//     --leave-on TEXT   go away once the stream holds TEXT (\n \r \\ escapes: a
//                       target's line, "\nTEXT\n", is told from the command
//                       line a verbose wedge2 echoes)
//     --leave-after MS  go away MS milliseconds after the start
//     --pid-file FILE   write wedge's process id there
//     --wait MS         give up (exit 2) when the run takes longer (default 60000)
//     --stream-file F   also write the stream to F, and wedge's standard output to F.out
//     --detached        start the program without any console (DETACHED_PROCESS)
//   "%PID%" in the line stands for the stand-in's own process id, so that
//   wedge2 can be started directly with this process as its parent.
//   Exit status: 0 when wedge ended (or the stand-in left), 1 when wedge
//   could not be started or the command line is wrong (an unknown option, a
//   missing value, milliseconds that are not a whole number from 0 to
//   2147483647, a line file that cannot be read), 2 on time-out.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "wedge/common/environment_block.h"

namespace {

struct Stream {
    HANDLE read = nullptr;
    HANDLE copyTo = nullptr;
    HANDLE file = INVALID_HANDLE_VALUE;  // a second copy, complete once we have ended
    CRITICAL_SECTION lock;
    std::string text;
    volatile LONG ended = 0;
};

DWORD WINAPI Collect(void* parameter) {
    auto& stream = *static_cast<Stream*>(parameter);
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(stream.read, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        EnterCriticalSection(&stream.lock);
        stream.text.append(buffer, got);
        LeaveCriticalSection(&stream.lock);
        DWORD written = 0;
        if (stream.file != INVALID_HANDLE_VALUE) WriteFile(stream.file, buffer, got, &written, nullptr);
        WriteFile(stream.copyTo, buffer, got, &written, nullptr);
    }
    InterlockedExchange(&stream.ended, 1);
    return 0;
}

bool Contains(Stream& stream, const std::string& text) {
    EnterCriticalSection(&stream.lock);
    bool found = stream.text.find(text) != std::string::npos;
    LeaveCriticalSection(&stream.lock);
    return found;
}

struct Relay {
    HANDLE from;
    HANDLE to;
};

DWORD WINAPI RelayInput(void* parameter) {
    auto& relay = *static_cast<Relay*>(parameter);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(relay.from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        DWORD written = 0;
        if (!WriteFile(relay.to, buffer, got, &written, nullptr)) break;
    }
    CloseHandle(relay.to);
    return 0;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::optional<std::string> ReadFileText(const char* path) {
    std::string text;
    FILE* file = fopen(path, "rb");
    if (!file) return std::nullopt;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    fclose(file);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

const char kUsage[] = "usage: wedgeide --wedge PATH (--line TEXT | --line-file FILE) [--input TEXT] [--stdin]\n"
                      "                [--close-input] [--leave-on TEXT] [--leave-after MS] [--pid-file FILE]\n"
                      "                [--wait MS] [--stream-file FILE] [--detached]\n";

[[noreturn]] void Usage(const std::string& problem) {
    fprintf(stderr, "wedgeide: %s\n%s", problem.c_str(), kUsage);
    fflush(stderr);
    ExitProcess(1);
}

// Milliseconds as the options take them: a whole number, nothing around it.
long Milliseconds(const std::string& option, const std::string& text) {
    const auto value = text.empty() || text.find_first_of(" \t") != std::string::npos
                           ? std::nullopt
                           : pellam::wedge::ReadDecimal(text, nullptr, true);
    if (!value || *value < 0 || *value > 2147483647LL)
        Usage(option + " takes a whole number of milliseconds from 0 to 2147483647, not \"" + text + "\"");
    return static_cast<long>(*value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        fputs(kUsage, stdout);
        return 0;
    }
    std::string wedge, line, input, leaveOn, pidFile, streamFile;
    bool haveLine = false, relayStdin = false, closeInput = false, detached = false;
    long leaveAfter = -1, waitLimit = 60000;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage("missing value for " + option);
            return argv[++i];
        };
        if (option == "--wedge") wedge = value();
        else if (option == "--line") line = value(), haveLine = true;
        else if (option == "--line-file") {
            const std::string path = value();
            const auto text = ReadFileText(path.c_str());
            if (!text) Usage("cannot read the line file " + path);
            line = *text;
            haveLine = true;
        }
        else if (option == "--input") input = Unescape(value());
        else if (option == "--stdin") relayStdin = true;
        else if (option == "--close-input") closeInput = true;
        else if (option == "--leave-on") leaveOn = Unescape(value());
        else if (option == "--leave-after") leaveAfter = Milliseconds(option, value());
        else if (option == "--pid-file") pidFile = value();
        else if (option == "--wait") waitLimit = Milliseconds(option, value());
        else if (option == "--detached") detached = true;
        else if (option == "--stream-file") streamFile = value();
        else Usage("unknown option " + option);
    }
    if (wedge.empty() || !haveLine) Usage("give --wedge and --line or --line-file");

    // Our own standard handles stay ours: wedge inherits only the pipes.
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        SetHandleInformation(GetStdHandle(which), HANDLE_FLAG_INHERIT, 0);

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherit, 0) || !CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        fprintf(stderr, "wedgeide: could not create pipes: error %lu\n", GetLastError());
        return 1;
    }
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    for (size_t at; (at = line.find("%PID%")) != std::string::npos;)
        line.replace(at, 5, std::to_string(GetCurrentProcessId()));
    std::string commandLine = "\"" + wedge + "\" " + line;
    PROCESS_INFORMATION process{};
    DWORD started = GetTickCount();
    if (!CreateProcessA(wedge.c_str(), &commandLine[0], nullptr, nullptr, TRUE, detached ? DETACHED_PROCESS : 0,
                        nullptr, nullptr, &startup,
                        &process)) {
        fprintf(stderr, "wedgeide: could not start %s: error %lu\n", wedge.c_str(), GetLastError());
        return 1;
    }
    CloseHandle(inRead);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    CloseHandle(process.hThread);
    if (!pidFile.empty()) {
        FILE* file = fopen(pidFile.c_str(), "w");
        if (file) {
            fprintf(file, "%lu\n", process.dwProcessId);
            fclose(file);
        }
    }

    Stream errors, output;
    InitializeCriticalSection(&errors.lock);
    InitializeCriticalSection(&output.lock);
    errors.read = errRead;
    errors.copyTo = GetStdHandle(STD_OUTPUT_HANDLE);
    output.read = outRead;
    output.copyTo = GetStdHandle(STD_ERROR_HANDLE);
    if (!streamFile.empty()) {
        errors.file = CreateFileA(streamFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
        output.file =
            CreateFileA((streamFile + ".out").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    }
    CloseHandle(CreateThread(nullptr, 0, Collect, &errors, 0, nullptr));
    CloseHandle(CreateThread(nullptr, 0, Collect, &output, 0, nullptr));

    if (!input.empty()) {
        DWORD written = 0;
        WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    }
    static Relay relay;
    if (relayStdin) {
        relay = {GetStdHandle(STD_INPUT_HANDLE), inWrite};
        CloseHandle(CreateThread(nullptr, 0, RelayInput, &relay, 0, nullptr));
    } else if (closeInput) {
        CloseHandle(inWrite);
    }

    DWORD wedgeEndedAt = 0;
    for (;;) {
        DWORD now = GetTickCount();
        if ((!leaveOn.empty() && Contains(errors, leaveOn)) ||
            (leaveAfter >= 0 && now - started >= static_cast<DWORD>(leaveAfter)))
            ExitProcess(0);  // going away: every pipe end of ours closes with us
        bool wedgeEnded = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
        if (wedgeEnded && wedgeEndedAt == 0) wedgeEndedAt = now;
        // After wedge, the stream ends once the second stage and the target
        // have let go of it; a target's child may keep it open for good.
        if (wedgeEnded && ((errors.ended && output.ended) || now - wedgeEndedAt > 5000)) break;
        if (now - started > static_cast<DWORD>(waitLimit)) {
            fprintf(stderr, "wedgeide: time-out\n");
            ExitProcess(2);
        }
        Sleep(5);
    }
    ExitProcess(0);
}
