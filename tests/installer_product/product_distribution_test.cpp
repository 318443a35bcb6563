// Pellam's own distribution, as the `distribution` target made it from
// installer/product/pellam.cvp: its install script loads, names the
// product's files, and runs the events the product needs; every file reads
// back, through the installer's disk map, package reader and
// "cvunpack.dll", as the bytes `cmake --install` put into the stage.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/installer/script/script_disk_map.h"
#include "core/installer/script/script_reader.h"
#include "tests/installer_media/entry_bytes.h"
#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

using ::testing::ElementsAre;

// Checks the built distribution directory without running an installation. The fixture loads
// install.inf anew for each test, with the standard event factories registered first, and leaves
// the parsed document in `script`, which both tests and the two helpers read. One test builds the
// disk map from that document and compares each mapped entry's bytes with the staged file of the
// same project index. The other goes through the event list by position and by kind, and resolves
// file indices to names. Both need the `distribution` target's output under the build directory.
std::string Distribution() { return test::BuildDirectory() + "\\distribution"; }

class ProductDistribution : public ::testing::Test {
protected:
    void SetUp() override {
        EventFactoryRegistry factories;
        factories.addStandardKinds();
        const ScriptFault fault = LoadScriptFile(Distribution() + "\\disks\\install.inf", factories, script);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can take a
        // loaded script for granted.
        ASSERT_TRUE(fault.ok()) << fault.describe();
    }
    // The events of one kind, in list order.
    template <class E>
    std::vector<const E*> eventsOf() const {
        std::vector<const E*> found;
        for (const auto& event : script.events) {
            // The kind decides the cast: a matching kind stands for the type E, so no run-time
            // type check is made. The pointers stay owned by `script` and are valid while its
            // events are.
            if (event->kind() == E::kKind) found.push_back(static_cast<const E*>(event.get()));
        }
        return found;
    }
    // The installed names of the files a CopyFiles event copies.
    std::vector<std::string> names(const events::CopyFilesEvent& copy) const {
        std::vector<std::string> found;
        // at() throws for an index outside projectFiles, so a bad index in the script fails the
        // test instead of reading stray memory.
        for (std::int32_t index : copy.files) found.push_back(script.buildSet.projectFiles.at(index).fileName);
        return found;
    }

    ScriptDocument script;
};

TEST_F(ProductDistribution, EveryFileReadsBackAsInstalledIntoTheStage) {
    EXPECT_EQ(script.settings.productName, "Pellam");
    std::vector<std::string> paths;
    for (const ProjectFile& file : script.buildSet.projectFiles) paths.push_back(file.projectPath);
    EXPECT_THAT(paths, ElementsAre("bin\\pellam.exe", "bin\\configure.exe", "bin\\winbridge.dll", "bin\\wedge.exe",
                                   "bin\\wedge2.exe", "pellam.jar", "data\\trv10.ttf", "bin\\cvmove.exe"));
    DiskMap map;
    ASSERT_TRUE(BuildScriptDiskMap(script, map));
    EXPECT_EQ(map.packagingMode, 1);
    // Without this an entry missing from the map would go unnoticed, since the loop below visits
    // just the entries the map has.
    ASSERT_EQ(map.entries.size(), script.buildSet.projectFiles.size());
    test::OneDirectory disk(Distribution() + "\\disks");
    for (const DiskMapEntry& entry : map.entries) {
        SCOPED_TRACE(entry.fileName);
        const std::string staged =
            Distribution() + "\\stage\\" + script.buildSet.projectFiles.at(entry.projectFile).projectPath;
        bool ok = false;
        const std::string bytes = test::ReadEntryBytes(disk, map, entry, "setup", ok);
        EXPECT_TRUE(ok);
        // Compared inside EXPECT_TRUE so that a mismatch does not print whole binaries, as
        // EXPECT_EQ would.
        EXPECT_TRUE(bytes == test::ReadWholeFile(staged));
        // Two empty strings would compare equal, so the size is checked as well.
        EXPECT_GT(bytes.size(), 0u);
    }
}

TEST_F(ProductDistribution, TheScriptWelcomesAsksCopiesRegistersAndInstallsTheUninstaller) {
    // The product's hook acts on events 3 (the welcome page) and 13 (the
    // destination asked again while longer than 52 characters, event 12).
    EXPECT_NE(script.eventMode(), 0);
    // Index 13 needs at least 14 events; the assertion stops the test before an out-of-range
    // access.
    ASSERT_GT(script.events.size(), 13u);
    EXPECT_EQ(script.events[3]->kind(), EventKind::CustomEvent);
    ASSERT_EQ(script.events[12]->kind(), EventKind::PromptString);
    const auto& destination = static_cast<const events::PromptStringEvent&>(*script.events[12]);
    EXPECT_EQ(destination.promptType, 1);
    EXPECT_EQ(destination.resultVariable, "i");
    EXPECT_EQ(script.events[13]->kind(), EventKind::CustomEvent);

    const auto copies = eventsOf<events::CopyFilesEvent>();
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_THAT(names(*copies[0]), ElementsAre("pellam.exe", "configure.exe", "winbridge.dll", "wedge.exe", "wedge2.exe"));
    EXPECT_EQ(copies[0]->destDir, "${i}\\bin");
    EXPECT_THAT(names(*copies[1]), ElementsAre("pellam.jar"));
    EXPECT_EQ(copies[1]->destDir, "${i}");
    EXPECT_THAT(names(*copies[2]), ElementsAre("trv10.ttf"));
    EXPECT_EQ(copies[2]->destDir, "${i}\\data");

    std::map<std::string, std::string> launcherValues;
    for (const auto* value : eventsOf<events::SetRegistryValueEvent>()) {
        EXPECT_EQ(value->keyPath, "Software\\VANTOR\\PELLAM");
        // A repeated value name overwrites the earlier one here, so the count below tells
        // presence, not how often the value was set.
        launcherValues[value->valueName] = value->valueData;
    }
    EXPECT_EQ(launcherValues.count("Arguments"), 1u);
    EXPECT_EQ(launcherValues["Java"], "${value}");

    std::vector<std::string> items;
    for (const auto* item : eventsOf<events::CreateGroupItemEvent>()) items.push_back(item->commandLine);
    EXPECT_THAT(items, ElementsAre("\"${i}\\bin\\pellam.exe\"", "\"${i}\\bin\\configure.exe\""));

    const auto uninstallers = eventsOf<events::InstallUninstallerEvent>();
    ASSERT_EQ(uninstallers.size(), 1u);
    ASSERT_EQ(uninstallers[0]->uninstallerFiles.size(), 1u);
    EXPECT_EQ(script.buildSet.projectFiles.at(uninstallers[0]->uninstallerFiles[0]).fileName, "cvmove.exe");
    EXPECT_EQ(uninstallers[0]->targetDir, "${i}");
    EXPECT_EQ(script.events.back()->kind(), EventKind::Complete);
}

}  // namespace
}  // namespace pellam::installer
