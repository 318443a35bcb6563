// The install controller's services to the events, through cvmain as the
// bootstrap starts it: where the log goes when the uninstaller directory
// already holds logs, a second uninstaller event, the completion after a
// replacement deferred to the restart, copies that fail and are tried
// again, and programs the script runs. The boxes are answered from here.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cvmain_run.h"
#include "../installer_ops/pending_renames.h"
#include "test_files.h"

namespace pellam::installer {
namespace {

using namespace std::chrono_literals;
using pellam::test::ReadWholeFile;
using pellam::test::ScratchDirectory;
using pellam::test::WriteWholeFile;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

template <class Event>
Event& Find(ScriptDocument& script) {
    for (auto& event : script.events) {
        if (event->kind() == Event::kKind) return static_cast<Event&>(*event);
    }
    throw std::logic_error("no such event");
}

class CvmainServices : public testing::Test {
protected:
    void TearDown() override { Cleanup(product); }

    ScratchDirectory scratch;
    Product product{"Pellam Services", scratch.file("Pellam"),
                    {{"README.TXT", "Pellam, the IDE\r\n"}, {"PELLAM.JAR", std::string(30000, 'j')}}};
    std::string uninstallDir = product.target + "\\uninst";
};

// ---- the log's place ----

// An earlier installation's logs cvlog3.000 to .004, one record each.
void EarlierLogs(const std::string& directory) {
    CreateDirectoryA(directory.c_str(), nullptr);
    for (int n = 0; n <= 4; ++n) {
        OpLogHeader header;
        header.productName = "Pellam Services";
        header.languageIndex = 3;
        auto writer = FileOpLogWriter::Create(directory, header);
        ASSERT_TRUE(writer);
        writer->logDirCreated(directory + "\\earlier" + std::to_string(n));
        writer->close();
        writer.reset();
        char name[16];
        std::snprintf(name, sizeof name, "cvlog3.%03d", n);
        ASSERT_TRUE(MoveFileA((directory + "\\cvlog3.nnn").c_str(), (directory + "\\" + name).c_str()));
    }
}

struct Placement {
    const char* name;
    const char* appendExpression;
    bool log005;  // else this run's records follow the earlier one in .004
};

void PrintTo(const Placement& c, std::ostream* os) { *os << c.name; }

class CvmainLogPlacement : public CvmainServices, public testing::WithParamInterface<Placement> {};

TEST_P(CvmainLogPlacement, ExtendsTheLastLogOrTakesTheNextNumber) {
    const Placement& c = GetParam();
    CreateDirectoryA(product.target.c_str(), nullptr);
    EarlierLogs(uninstallDir);
    ScriptDocument script = InstallScript(product, false, false);
    Find<events::InstallUninstallerEvent>(script).appendExpression = c.appendExpression;
    CvmainRun run(script, product);
    ASSERT_EQ(run.run([](DWORD pid) { AnswerBoxes(pid, {}); }), 0);
    EXPECT_EQ(run.result(), 0);
    const auto kinds = LogKinds(uninstallDir + "\\cvlog3.004");
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), OpLogKind::DirCreated) << "the earlier record first";
    if (c.log005) {
        EXPECT_EQ(kinds.size(), 1u);
        EXPECT_FALSE(Exists(run.installerDirectory() + "\\cvlog3.nnn")) << "the working log was moved";
    }
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), OpLogKind::FileCreated), c.log005 ? 0 : 2);
    EXPECT_EQ(Exists(uninstallDir + "\\cvlog3.005"), c.log005);
    if (c.log005) {
        const auto placed = LogKinds(uninstallDir + "\\cvlog3.005");
        EXPECT_EQ(std::count(placed.begin(), placed.end(), OpLogKind::FileCreated), 2) << "this run's two files";
    }
    for (int n = 0; n < 4; ++n) EXPECT_EQ(LogKinds(uninstallDir + "\\cvlog3.00" + std::to_string(n)).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Runs, CvmainLogPlacement,
                         testing::Values(Placement{"AppendedToTheLast", "1", false},
                                         Placement{"BesideTheOthers", "0", true}),
                         [](const testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

TEST_F(CvmainServices, ASecondUninstallerEventDoesNothing) {
    ScriptDocument script = InstallScript(product, false, false);
    auto& second = Add<events::InstallUninstallerEvent>(script);
    second.targetDir = product.target + "\\second";
    second.appendExpression = "1";
    std::rotate(script.events.end() - 2, script.events.end() - 1, script.events.end());  // before the completion
    CvmainRun run(script, product);
    ASSERT_EQ(run.run([](DWORD pid) { AnswerBoxes(pid, {}); }), 0);
    EXPECT_EQ(run.result(), 0);
    EXPECT_FALSE(Exists(product.target + "\\second")) << "not even its directory";
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product.name,
                           "UninstallString"),
              "\"" + uninstallDir + "\\cvmain.exe\"");
    EXPECT_FALSE(LogKinds(uninstallDir + "\\cvlog3.000").empty()) << "placed by the first event's rule";
}

}  // namespace
}  // namespace pellam::installer
