#include "tests/wedge/wedge_run_support.h"

#include "core/cmdline/split_command_line.h"

#include <chrono>

namespace pellam::wedge::test {

namespace {

// The path is appended as it stands, so it must begin with its own backslash.
std::string Built(const char* relative) { return pellam::test::BuildDirectory() + relative; }

}  // namespace

std::string WedgePath() { return Built("\\wedge\\bin\\wedge.exe"); }
std::string TargetPath() { return Built("\\wedge\\companions\\wedgetarget.exe"); }
std::string IdePath() { return Built("\\wedge\\companions\\wedgeide.exe"); }
std::string KeysPath() { return Built("\\wedge\\companions\\wedgekeys.exe"); }

std::string Quote(const std::string& argument) { return QuoteCommandLineArgument(argument); }

std::string Line(const std::string& block, std::int32_t flags, const std::string& cwd, const std::string& command,
                 const std::vector<std::string>& steps) {
    // The block goes in unquoted: a caller whose block holds a blank puts the quotes around it
    // itself, as EnvironmentBlockReachesTheTarget does.
    std::string line = block + " " + std::to_string(flags) + " " + Quote(cwd) + " " + Quote(command);
    for (const auto& step : steps) line += " " + Quote(step);
    return line;
}

IdeResult RunIdeWith(const std::string& front, const std::string& line, const std::vector<std::string>& ideOptions,
                     const std::map<std::string, std::string>& env) {
    // The stand-in's own copy in a file is complete once it has ended.
    ScratchDirectory files;
    std::string streamFile = files.file("stream.txt");
    pellam::test::ChildOptions options;
    options.argv = {IdePath(), "--wedge", front, "--line", line, "--stream-file", streamFile};
    options.argv.insert(options.argv.end(), ideOptions.begin(), ideOptions.end());
    options.env = env;
    IdeResult result;
    auto ide = pellam::test::ChildProcess::Start(options);
    if (!ide) {
        ADD_FAILURE() << "could not start the IDE stand-in";
        return result;
    }
    result.status = ide->waitForExit(std::chrono::milliseconds(60000));
    if (!result.status) {
        ide->kill();
        ADD_FAILURE() << "the IDE stand-in did not end";
    }
    // Read even after a kill, so that the test's own comparison shows how far the stream got.
    result.stream = ReadWholeFile(streamFile);
    result.wedgeStdout = ReadWholeFile(streamFile + ".out");
    return result;
}

std::unique_ptr<pellam::test::ChildProcess> StartIde(const std::string& line,
                                                     const std::vector<std::string>& ideOptions,
                                                     const std::string& streamFile) {
    pellam::test::ChildOptions options;
    options.argv = {IdePath(), "--wedge", WedgePath(), "--line", line};
    if (!streamFile.empty()) options.argv.insert(options.argv.end(), {"--stream-file", streamFile});
    options.argv.insert(options.argv.end(), ideOptions.begin(), ideOptions.end());
    auto ide = pellam::test::ChildProcess::Start(options);
    if (!ide) ADD_FAILURE() << "could not start the IDE stand-in";
    return ide;
}

std::string AtConsole(DWORD pid, const std::string& action, const std::string& text) {
    pellam::test::ChildOptions options;
    options.argv = {KeysPath(), std::to_string(pid), action};
    if (!text.empty()) options.argv.push_back(text);
    auto keys = pellam::test::ChildProcess::Start(options);
    if (!keys) {
        ADD_FAILURE() << "could not start wedgekeys";
        return "";
    }
    auto status = keys->waitForExit(std::chrono::milliseconds(10000));
    SleepMilliseconds(50);
    // The status is optional: after a timeout it is empty, which is not equal to 0, so a helper
    // that hangs fails here like one that ends with an error.
    EXPECT_EQ(status, 0) << "wedgekeys " << action << ": " << keys->errors();
    std::string out = keys->output();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string EnvironmentValue(const char* name) {
    char buffer[32768];
    // With a buffer that is too small the call returns the size it needs, which fails the range
    // check below. An unset variable, an empty one and one too long all come back as an empty
    // string.
    DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

std::string RegexEscape(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        // For example "C:\w.exe" becomes "C:\\w\.exe", so that a path put into a pattern matches
        // only itself.
        if (strchr("\\^$.|?*+()[]{}", c)) escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

std::string TargetBytes(size_t count) {
    std::string bytes;
    // The alphabet starts again with each block of 65536 bytes, which is no multiple of 26: a full
    // block ends in "p" and the next begins with "a". 100000 bytes are one full block and 34464
    // bytes of a second.
    for (size_t done = 0; done < count; done += 65536)
        for (size_t i = 0; i < 65536 && done + i < count; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
    return bytes;
}

DWORD PidAfter(const std::string& text, const std::string& marker) {
    size_t at = text.find(marker);
    if (at == std::string::npos) return 0;
    // strtoul stops at the first character that is no digit, so "pid for wedge2 is 412." gives
    // 412. A marker with no number after it gives 0, like a missing one.
    return static_cast<DWORD>(strtoul(text.c_str() + at + marker.size(), nullptr, 10));
}

DWORD PidFromRecord(const std::string& record) {
    // The result of the wait is not needed: if the text never came, PidAfter returns 0 and
    // ProcessWatch reports that.
    WaitForFileContaining(record, "started pid=", std::chrono::milliseconds(5000));
    return PidAfter(ReadWholeFile(record), "started pid=");
}

ProcessWatch::ProcessWatch(DWORD pid, const char* what) : what_(what) {
    if (pid == 0) {
        ADD_FAILURE() << "no process id for " << what_;
        return;
    }
    process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!process_) ADD_FAILURE() << "cannot watch " << what_ << " (pid " << pid << "), error " << GetLastError();
}

ProcessWatch::~ProcessWatch() {
    if (process_) CloseHandle(process_);
}

// The timeout is an upper limit; the wait returns as soon as the process ends. An ended process
// stays signalled, so asking again gives the same answer.
bool ProcessWatch::endsWithin(DWORD timeoutMs) {
    return process_ && WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0;
}

// A wait of zero only looks. False means ended or not watched at all, so check watching() before
// taking it for an end.
bool ProcessWatch::running() { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

Win98Copies::Win98Copies(WedgeRun&, const std::string& prefix) {
    front = dir.file(prefix + "wedge.exe");
    // The second name has to be the first with a 2 before the dot, because the front end derives
    // its partner from its own file name.
    second = dir.file(prefix + "wedge2.exe");
    std::string secondSource = WedgePath().substr(0, WedgePath().size() - 4) + "2.exe";
    EXPECT_TRUE(CopyWholeFile(WedgePath(), front));
    EXPECT_TRUE(CopyWholeFile(secondSource, second));
    // Wine looks up AppDefaults by file name without the directory; the prefix keeps the setting
    // away from the real wedge.exe.
    names = {prefix + "wedge.exe", prefix + "wedge2.exe"};
    for (const auto& name : names) {
        HKEY key = nullptr;
        std::string path = "Software\\Wine\\AppDefaults\\" + name;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            // The size counts the terminating null: five characters and one more.
            RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
            RegCloseKey(key);
        } else {
            ADD_FAILURE() << "could not write " << path;
        }
    }
}

Win98Copies::~Win98Copies() {
    // The keys lie in the user's registry and not in the scratch directory, so they have to be
    // removed here.
    for (const auto& name : names) RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\Wine\\AppDefaults\\" + name).c_str());
}

}  // namespace pellam::wedge::test
