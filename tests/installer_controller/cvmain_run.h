#pragma once
// cvmain as the bootstrap starts it, for the end-to-end tests: a
// distribution directory of stand-alone files, a temporary installer
// directory with cvmain.exe, its language module, the script and
// "cvmain.ini", and what to look at afterwards (the log's records, registry
// values, "r").

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/installer/oplog/oplog.h"
#include "core/installer/script/script_document.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace pellam::installer {

// The test support the tests of cvmain's runs use throughout.
using pellam::test::PathExists;
using pellam::test::ReadWholeFile;
using pellam::test::ScratchDirectory;
using pellam::test::WaitUntil;
using pellam::test::WriteWholeFile;

template <class Event>
Event& Add(ScriptDocument& document) {
    auto event = std::make_unique<Event>();
    Event& added = *event;
    document.events.push_back(std::move(event));
    return added;
}

// A file of the build tree, by its path below it.
std::string BuildFile(const std::string& relative);

struct Product {
    std::string name;
    std::string target;
    std::vector<std::pair<std::string, std::string>> files;  // name, content
};

// A script without events that can install `product`'s files from one disk.
ScriptDocument DistributionScript(const Product& product);

// A script that installs `product` into its target: the directory, the
// files, a registry value under the product's key, the uninstaller, and the
// completion; with a failing event before or after the uninstaller when asked.
ScriptDocument InstallScript(const Product& product, bool failBeforeUninstaller, bool failAfterUninstaller,
                             int uninstallMode = 0);

class CvmainRun {
public:
    // `installerDirectory` (made if missing): where the bootstrap's
    // temporary directory is, for one on another drive; empty: a scratch one.
    CvmainRun(const ScriptDocument& script, const Product& product, const std::string& installerDirectory = {});

    // Runs cvmain.exe; `whileRunning` is called once it has started.
    std::optional<int> run(const std::function<void(DWORD pid)>& whileRunning = {});

    // "r" of the control file, or -1 when it was not written.
    int result() const;
    const std::string& installerDirectory() const { return installer_; }
    const std::string& distributionDirectory() const { return distribution_; }
    std::string controlFile() const { return installer_ + "\\cvmain.ini"; }

private:
    pellam::test::ScratchDirectory scratch_;
    std::string distribution_, installer_;
};

// A file held open by another process, as a running program holds its
// files: others may read it, nobody may replace or delete it. Let go when
// destroyed.
class HeldFile {
public:
    explicit HeldFile(const std::string& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return held_; }

private:
    std::unique_ptr<pellam::test::ChildProcess> holder_;
    bool held_ = false;
};

// One box the installer shows and what the test does with it: the box whose
// text holds `text` (empty: any), `before` run first (say, the missing disk
// appears), then button `button` pressed.
struct BoxAnswer {
    std::string text;
    int button;
    std::function<void()> before = {};
};
constexpr int kFirstButton = 103, kSecondButton = 104;  // the installer's own boxes
// What an attended run that failed or was left ends with.
inline const BoxAnswer kNotInstalledReport{"has not been installed", kFirstButton};
// A top-level window of process `pid` of window class `className` that
// `accept` takes (none: the first one); nullptr when there is none.
HWND FindProcessWindow(DWORD pid, const std::string& className, const std::function<bool(HWND)>& accept = {});
// Answers the boxes of cvmain `pid` in this order; boxes of failed internal
// checks are acknowledged and counted in `checks`; any other box fails the
// test. Returns once the process has ended (or after `timeout`).
void AnswerBoxes(DWORD pid, const std::vector<BoxAnswer>& answers, int* checks = nullptr,
                 std::chrono::milliseconds timeout = std::chrono::seconds(40));
// The text of the "Error" box process `pid` shows within `timeout`, the box
// dismissed; empty when none shows.
std::string TakeErrorBox(DWORD pid, std::chrono::milliseconds timeout = std::chrono::seconds(10));
bool ProcessRunning(DWORD pid);

// A run of cvmain unattended ("unattended", "answers" and "log" written into
// its control file) under a watchdog: its exit status, how long it took, and
// the titles of any of its windows that were ever visible.
struct UnattendedRun {
    std::optional<int> exit;
    std::chrono::milliseconds took{};
    std::vector<std::string> shownWindows;
};
UnattendedRun RunUnattended(CvmainRun& run, const std::string& answers, const std::string& log);
// Writes "unattended" and "log" into the control file of `run`, for a run
// that goes on without the watchdog.
void MakeUnattended(const CvmainRun& run, const std::string& log);
// Nothing waited for a person: the run ended within the bound with `exit`
// (1 only when it could not begin and wrote no "r"), and no window was shown.
void ExpectUnattended(const UnattendedRun& run, int exit = 0);

// Every log number of the uninstaller's directory `directory` taken
// (cvlog3.000 to cvlog3.999 there): no further log finds a place.
void TakeEveryLogNumber(const std::string& directory);

std::vector<OpLogKind> LogKinds(const std::string& path);
std::string RegistryText(HKEY root, const std::string& key, const char* name);
bool KeyExists(HKEY root, const std::string& key);
// Removes the product's key and its uninstall registration.
void Cleanup(const Product& product);

}  // namespace pellam::installer
