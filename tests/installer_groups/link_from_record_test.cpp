// A link deleted by a later installation and put back from the log's item
// record when that installation is undone: the link made again holds every
// field the first one held, in the same form (the program's long path, not
// the short one the record keeps), so its file is as long as the first, and
// nothing else is left in the group's folder (any file there is a menu
// entry). Its bytes may still differ: the ID list a link holds stamps each
// folder on the way to the program with its time of last change, which
// other programs move on meanwhile. A replaced link is therefore kept
// itself (the undo tests check those bytes); this is the road of a deleted
// item and of a Program Manager's.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "core/installer/groups/item_record.h"
#include "installer/groups/shell_link_groups.h"
#include "tests/installer_groups/groups_test_support.h"

namespace pellam::installer::test {
namespace {

using pellam::test::ReadWholeFile;
using pellam::test::ScratchDirectory;
using pellam::test::WriteWholeFile;

// {dir} stands for the scratch directory of the programs.
struct ItemCase {
    const char* name;
    const char* commandLine;
    const char* iconPath;
    int iconIndex;
    const char* workingDirectory;
};

void PrintTo(const ItemCase& item, std::ostream* os) { *os << item.name; }

const ItemCase kCases[] = {
    {"PlainProgram", "{dir}\\tools\\tool.exe", "", 0, ""},
    {"ProgramWithBlanks", "\"{dir}\\Tiny App\\tiny app.exe\"", "", 0, ""},
    {"ProgramWithBlanksAndArguments", "\"{dir}\\Tiny App\\tiny app.exe\" -x \"{dir}\\Tiny App\\read me.txt\"", "", 0,
     ""},
    {"WorkingDirectoryWithBlanks", "{dir}\\tools\\tool.exe", "", 0, "{dir}\\Tiny App"},
    {"IconWithBlanksAndAnIndex", "\"{dir}\\Tiny App\\tiny app.exe\"", "{dir}\\Tiny App\\tiny app.ico", 3, ""},
    {"Everything", "\"{dir}\\Tiny App\\tiny app.exe\" /p", "{dir}\\Tiny App\\tiny app.ico", 1, "{dir}\\Tiny App"},
    {"ProgramThatIsNotThere", "{dir}\\Tiny App\\gone away.exe -q", "", 0, ""},
};

std::string Replaced(std::string text, const std::string& dir) {
    for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at + dir.size()))
        text.replace(at, 5, dir);
    return text;
}

// Where two files' bytes part, for a failure that says more than "differ".
std::string Difference(const std::string& expected, const std::string& actual) {
    if (expected.size() != actual.size()) {
        return std::to_string(actual.size()) + " bytes, expected " + std::to_string(expected.size());
    }
    std::string offsets;
    for (std::size_t at = 0; at < expected.size(); ++at)
        if (expected[at] != actual[at]) offsets += " " + std::to_string(at);
    return offsets.empty() ? "the same" : "bytes differ at" + offsets;
}

class LinkFromItsRecord : public ::testing::TestWithParam<ItemCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryA(apps.file("tools").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(apps.file("Tiny App").c_str(), nullptr));
        ASSERT_TRUE(WriteWholeFile(apps.file("tools\\tool.exe"), "MZ tool"));
        ASSERT_TRUE(WriteWholeFile(apps.file("Tiny App\\tiny app.exe"), "MZ tiny app"));
        ASSERT_TRUE(WriteWholeFile(apps.file("Tiny App\\tiny app.ico"), "icon"));
        ASSERT_TRUE(WriteWholeFile(apps.file("Tiny App\\read me.txt"), "read me\r\n"));
        settings.programsFolder = programs.path();
    }

    ScratchDirectory apps;
    ScratchDirectory programs;
    GroupServiceSettings settings;
};

// The first installation's item, the second's of the same name over it (its
// record kept, as the log keeps it), the second's undone.
TEST_P(LinkFromItsRecord, ComesBackWithEveryFieldInItsForm) {
    const ItemCase& item = GetParam();
    const std::string dir = apps.path();
    ShellLinkGroups links(settings);
    ASSERT_TRUE(links.Open(false));
    ASSERT_TRUE(links.CreateGroup("Tiny App"));
    ASSERT_TRUE(links.ShowGroup("Tiny App", 9));
    ASSERT_TRUE(links.AddItem("Tiny App", Replaced(item.commandLine, dir), Replaced(item.iconPath, dir),
                              item.iconIndex, Replaced(item.workingDirectory, dir)));
    const std::string file = programs.file("Tiny App\\Tiny App.lnk");
    const std::string first = ReadWholeFile(file);
    ASSERT_FALSE(first.empty());
    const std::string firstCopy = apps.file("first.lnk");
    ASSERT_TRUE(WriteWholeFile(firstCopy, first));

    ItemRecord previous;
    ASSERT_TRUE(links.ReadItem("Tiny App", "Tiny App", previous));
    const GroupItemBlock block = ToGroupItemBlock(previous);
    ASSERT_TRUE(links.DeleteItem("Tiny App"));
    ASSERT_TRUE(links.AddItem("Tiny App", dir + "\\tools\\tool.exe -second", "", 0, ""));
    ASSERT_NE(ReadWholeFile(file), first);

    ASSERT_TRUE(links.DeleteItem("Tiny App"));
    ASSERT_TRUE(links.AddItemRecord(FromGroupItemBlock(block)));
    links.Close(false);
    const std::string again = ReadWholeFile(file);
    EXPECT_EQ(again.size(), first.size()) << Difference(first, again);
    const LinkOnDisk was = ReadLinkOnDisk(firstCopy), is = ReadLinkOnDisk(file);
    ASSERT_TRUE(was.loaded && is.loaded);
    EXPECT_EQ(is.target, was.target);
    EXPECT_EQ(is.arguments, was.arguments);
    EXPECT_EQ(is.workingDirectory, was.workingDirectory);
    EXPECT_EQ(is.iconPath, was.iconPath);
    EXPECT_EQ(is.iconIndex, was.iconIndex);
    EXPECT_EQ(is.showCommand, was.showCommand);
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(programs.file("Tiny App"))) {
        ++entries;
        EXPECT_EQ(entry.path().filename().string(), "Tiny App.lnk");
    }
    EXPECT_EQ(entries, 1u);
}

INSTANTIATE_TEST_SUITE_P(Items, LinkFromItsRecord, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellam::installer::test
