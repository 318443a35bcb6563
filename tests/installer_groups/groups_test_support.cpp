#include "tests/installer_groups/groups_test_support.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <chrono>
#include <cstdio>

#include "installer/groups/group_service_holder.h"

namespace pellam::installer::test {

using namespace std::chrono_literals;

// The process id keeps test programs running side by side apart, and the counter separates calls
// within one process: process 812 gets "PELLAMPM812x0", then a name ending in x1.
std::string UniqueName(const std::string& prefix) {
    static unsigned counter = 0;
    return prefix + std::to_string(GetCurrentProcessId()) + "x" + std::to_string(counter++);
}

// Nobody serves the made-up DDE name and the command names no program, so neither connecting nor
// starting a Program Manager can succeed.
GroupServiceSettings NoProgramManager(const std::string& programsFolder, DWORD ddeTimeoutMs) {
    GroupServiceSettings settings;
    settings.ddeService = UniqueName("PELLAMNOBODY");
    settings.progmanCommand = "pellam-no-such-progman.exe";
    settings.ddeTimeoutMs = ddeTimeoutMs;
    settings.programsFolder = programsFolder;
    return settings;
}

// The journal path is quoted but the service and the window class are not, so those two must not
// contain blanks.
std::string ProgmanPeer::CommandLine(const std::string& service, const std::string& windowClass,
                                     const std::string& journal) {
    return "\"" + pellam::test::BuildDirectory() + "\\installer\\companions\\progmanpeer.exe\" --service " + service +
           " --class " + windowClass + " --journal \"" + journal + "\"";
}

// The constructor does not report failure itself, so callers have to check started() first.
// directory_ must be built before journalPath_, which is derived from it.
ProgmanPeer::ProgmanPeer(std::vector<std::string> flags, std::string service, std::string windowClass)
    : service_(service.empty() ? UniqueName("PELLAMPM") : service),
      windowClass_(windowClass.empty() ? UniqueName("PellamPeerWindow") : windowClass),
      journalPath_(directory_.file("journal.txt")) {
    pellam::test::ChildOptions options;
    options.rawCommandLine = CommandLine(service_, windowClass_, journalPath_);
    for (const std::string& flag : flags) options.rawCommandLine += " " + flag;
    options.argv = {pellam::test::BuildDirectory() + "\\installer\\companions\\progmanpeer.exe"};
    child_ = pellam::test::ChildProcess::Start(options);
    // Waits up to ten seconds for the peer to write "ready" to its journal; connecting sooner
    // could find no server.
    started_ = child_ && pellam::test::WaitForFileContaining(journalPath_, "ready", 10s);
}

ProgmanPeer::~ProgmanPeer() {
    // Asks politely first and kills the child only if it is still there after close() has waited.
    if (child_ && !close()) child_->kill();
}

std::string ProgmanPeer::journal() const {
    return pellam::test::ReadWholeFile(journalPath_);
}

HWND ProgmanPeer::window() const {
    // Found by class alone, which is why the default class name is unique to each peer.
    return FindWindowA(windowClass_.c_str(), nullptr);
}

GroupServiceSettings ProgmanPeer::settings(DWORD timeoutMs) const {
    GroupServiceSettings settings;
    settings.ddeService = service_;
    settings.progmanWindowClass = windowClass_;
    settings.ddeTimeoutMs = timeoutMs;
    return settings;
}

// True means that no child is left running. The posted message does not wait for an answer, so the
// exit is awaited separately, for up to five seconds.
bool ProgmanPeer::close() {
    if (!child_) return true;
    if (!child_->running()) return true;
    if (HWND peer = window()) PostMessageA(peer, WM_CLOSE, 0, 0);
    return child_->waitForExit(5s).has_value();
}

bool ProgmanPeer::running() {
    return child_ && child_->running();
}

LinkOnDisk ReadLinkOnDisk(const std::string& path) {
    LinkOnDisk link;
    // A repeated initialization also counts as success and needs its own CoUninitialize; a failed
    // one must not be paired with any.
    bool initialized = SUCCEEDED(CoInitialize(nullptr));
    IShellLinkA* shellLink = nullptr;
    IPersistFile* file = nullptr;
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&shellLink))) &&
        SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(wide, STGM_READ))) {
        char text[1024] = "";
        link.loaded = true;
        if (SUCCEEDED(shellLink->GetPath(text, MAX_PATH, nullptr, 0))) link.target = text;
        // Emptied before each call, so that a call which succeeds without writing anything cannot
        // pass on the previous text.
        text[0] = '\0';
        if (SUCCEEDED(shellLink->GetArguments(text, sizeof text))) link.arguments = text;
        text[0] = '\0';
        if (SUCCEEDED(shellLink->GetWorkingDirectory(text, MAX_PATH))) link.workingDirectory = text;
        text[0] = '\0';
        if (SUCCEEDED(shellLink->GetIconLocation(text, MAX_PATH, &link.iconIndex))) link.iconPath = text;
    }
    // The interfaces have to be released before COM is shut down below.
    if (file) file->Release();
    if (shellLink) shellLink->Release();
    if (initialized) CoUninitialize();
    // The show command from the file's header: Wine's link object answers 1.
    if (std::FILE* stream = std::fopen(path.c_str(), "rb")) {
        unsigned char header[0x4C] = {};
        if (std::fread(header, 1, sizeof header, stream) == sizeof header) link.showCommand = header[60];
        std::fclose(stream);
    }
    return link;
}

bool RunsAsWindows95Family() {
    OSVERSIONINFOA version = {};
    // GetVersionExA fails unless the size is filled in beforehand.
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}


void CloseWindowsTitled(const std::string& title) {
    // Posting returns before the window has closed, and several may share the title, so the search
    // is repeated: 20 passes of 50 ms, about a second at most.
    for (int pass = 0; pass < 20; ++pass) {
        HWND window = FindWindowA(nullptr, title.c_str());
        if (!window) return;
        PostMessageA(window, WM_CLOSE, 0, 0);
        Sleep(50);
    }
}

void GroupLogTest::SetUp() {
    OpLogHeader header;
    header.productName = "Pellam";
    log = FileOpLogWriter::Create(logDirectory.path(), header);
    ASSERT_TRUE(log);
}

// The group service is shared by the whole process. Users left over by a test are released first,
// and then the settings go back to their defaults, so the next test starts with neither.
void GroupLogTest::TearDown() {
    while (GroupServiceUsers() > 0) ReleaseGroupService(false);
    SetGroupServiceSettings(GroupServiceSettings());
}

OpLogRecordList GroupLogTest::closeAndRead() {
    // Closed before reading, so that the file is complete. The check below is an EXPECT because
    // googletest's ASSERT cannot be used in a function that returns a value.
    log->close();
    OpLogHeader header;
    OpLogRecordList records;
    EXPECT_TRUE(ReadOpLogFile(log->path(), header, records).ok());
    return records;
}

}  // namespace pellam::installer::test
