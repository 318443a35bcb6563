#pragma once
// What the program-group tests share: the Program Manager stand-in as a
// running process, names no other test uses, a look at link files that
// does not go through the code under test, and a working log to record into.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/installer/oplog/oplog_reader.h"
#include "core/installer/oplog/oplog_writer.h"
#include "installer/groups/group_service_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace pellam::installer::test {

// A name no other test (or earlier run) uses: prefix, process id, counter.
std::string UniqueName(const std::string& prefix);

// Settings under which no Program Manager answers and none can be started:
// on the Windows 95 family the items are then links in `programsFolder`
// (empty: the user's own Programs folder).
GroupServiceSettings NoProgramManager(const std::string& programsFolder = std::string(),
                                      DWORD ddeTimeoutMs = kDdeTimeoutMs);

// progmanpeer.exe, answering under a service name of its own (or the one
// given), with its journal in a scratch directory.
class ProgmanPeer {
public:
    explicit ProgmanPeer(std::vector<std::string> flags = {}, std::string service = std::string(),
                         std::string windowClass = std::string());
    ~ProgmanPeer();

    bool started() const { return started_; }
    const std::string& service() const { return service_; }
    const std::string& windowClass() const { return windowClass_; }
    std::string journal() const;
    const std::string& journalPath() const { return journalPath_; }
    HWND window() const;
    // Settings that reach this peer, with a short time-out.
    GroupServiceSettings settings(DWORD timeoutMs = 2000) const;
    // Closes its window and waits for it to end.
    bool close();
    bool running();

    // The command line that starts it (for the "progman.exe" of the settings).
    static std::string CommandLine(const std::string& service, const std::string& windowClass,
                                   const std::string& journal);

private:
    pellam::test::ScratchDirectory directory_;
    std::string service_;
    std::string windowClass_;
    std::string journalPath_;
    std::unique_ptr<pellam::test::ChildProcess> child_;
    bool started_ = false;
};

// A link file as the shell reads it, for checks on disk.
struct LinkOnDisk {
    bool loaded = false;
    std::string target;  // long form
    std::string arguments;
    std::string workingDirectory;
    std::string iconPath;
    int iconIndex = 0;
    int showCommand = 0;  // as the file stores it
};
LinkOnDisk ReadLinkOnDisk(const std::string& path);

// True when Wine reports the Windows 95 family (the run as Windows 98).
bool RunsAsWindows95Family();

// Closes the top-level windows titled `title` (the folder windows Wine's
// shell opens for a group it creates or shows).
void CloseWindowsTitled(const std::string& title);

// A working log of its own for the product "Pellam"; after the test the
// group service is given back and its settings are the default again.
class GroupLogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The records logged, the log closed to read them.
    OpLogRecordList closeAndRead();

    pellam::test::ScratchDirectory logDirectory;
    std::unique_ptr<FileOpLogWriter> log;
};

}  // namespace pellam::installer::test
