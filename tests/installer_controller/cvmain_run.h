#pragma once
// cvmain as the bootstrap starts it, for the tests of the installer and of
// the uninstaller: a distribution directory, a temporary installer
// directory with cvmain.exe, its language module, the script and
// "cvmain.ini", and what the machine holds afterwards.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "installer/oplog/oplog.h"
#include "installer/script/script_writer.h"
#include "test_files.h"

namespace pellam::installer {

std::string BuildFile(const std::string& relative);

struct Product {
    std::string name;
    std::string target;
    std::vector<std::pair<std::string, std::string>> files;  // name, content
};

// A script that installs `product` from stand-alone files on one disk, the
// uninstaller into target\uninst; an event that fails before or after it.
ScriptDocument InstallScript(const Product& product, bool failBeforeUninstaller, bool failAfterUninstaller,
                             int uninstallMode = 0);

class CvmainRun {
public:
    CvmainRun(const ScriptDocument& script, const Product& product);
    std::optional<int> run(const std::function<void(DWORD pid)>& whileRunning = {});
    // "r" of the control file, or -1 when it was not written.
    int result() const;
    const std::string& installerDirectory() const { return installer_; }

private:
    pellam::test::ScratchDirectory scratch_;
    std::string distribution_, installer_;
};

std::vector<OpLogKind> LogKinds(const std::string& path);
std::string RegistryText(HKEY root, const std::string& key, const char* name);

}  // namespace pellam::installer
