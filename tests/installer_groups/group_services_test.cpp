// The two group services on their own: Program Manager over DDE against the
// stand-in, and shell links in a Programs folder of the test's own.

#include <gtest/gtest.h>

#include <cstring>

#include "core/installer/groups/group_names.h"
#include "core/installer/groups/progman_commands.h"
#include "installer/groups/progman_groups.h"
#include "installer/groups/shell_link_groups.h"
#include "installer/groups/short_path.h"
#include "platform/win32/path_exists.h"
#include "tests/installer_groups/groups_test_support.h"

namespace pellam::installer::test {
namespace {

using pellam::test::ScratchDirectory;
using pellam::test::WriteWholeFile;

// Fills in just the name and the command line; the other fields keep what a new ItemRecord holds,
// so a test sets those it means to check.
ItemRecord Item(const char* name, const std::string& commandLine) {
    ItemRecord item;
    SetItemText(item.name, name);
    SetItemText(item.commandLine, commandLine);
    return item;
}

// Each test starts a peer process of its own. SetUp asserts, so when the peer or the connection
// fails, googletest skips the test body but still runs TearDown; Close therefore also has to cope
// with groups that never opened.
class ProgmanGroupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.started());
        ASSERT_TRUE(groups.Open(false));
    }
    void TearDown() override { groups.Close(false); }

    // Has to stay above groups: members are built in the order they are declared, and the
    // initializer of groups already asks the peer for its settings. Destruction runs the other
    // way, so the client goes before its server.
    ProgmanPeer peer;
    ProgmanGroups groups{peer.settings()};
};

TEST_F(ProgmanGroupsTest, GroupsItemsAndTheirReplies) {
    // The comma is deliberate. In replies the name stands in a comma-separated line, so it
    // survives only if the quotes around it are honoured.
    ASSERT_TRUE(groups.CreateGroup("Tools, old and new"));
    // AddItem names no group; the item goes into the group created or shown last.
    EXPECT_TRUE(groups.AddItem("Editor, plain", "C:\\TOOLS\\EDIT.EXE -n", "", 0, ""));
    ItemRecord item = Item("Viewer", "C:\\TOOLS\\VIEW.EXE");
    item.x = 12;
    item.y = 34;
    // Commands carry the hotkey in decimal, so 0x0356 has to come back from 854 as the same
    // number.
    item.hotkey = 0x0356;
    item.iconIndex = 2;
    item.minimized = 1;
    EXPECT_TRUE(groups.AddItemRecord(item));
    EXPECT_TRUE(groups.GroupExists("tools, OLD and new"));
    EXPECT_FALSE(groups.GroupExists("Tools"));
    // Program Manager's reply is handed on as it came, with a line break after the last name too.
    // The fallback text keeps a failed request apart from an empty list.
    EXPECT_EQ(groups.ListGroups().value_or("(nothing)"), "Tools, old and new\r\n");

    std::vector<ItemRecord> items;
    ASSERT_TRUE(groups.ListItems("Tools, old and new", items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(ItemText(items[0].name), "Editor, plain");
    EXPECT_EQ(ItemText(items[0].commandLine), "C:\\TOOLS\\EDIT.EXE -n");
    ItemRecord read;
    // The item was added as "Viewer", so this also shows that item names are matched without
    // regard to case.
    ASSERT_TRUE(groups.ReadItem("Tools, old and new", "VIEWER", read));
    EXPECT_EQ(read.x, 12);
    EXPECT_EQ(read.y, 34);
    EXPECT_EQ(read.hotkey, 0x0356);
    EXPECT_EQ(read.iconIndex, 2);
    EXPECT_EQ(read.minimized, 1);
    EXPECT_TRUE(groups.ItemExists("Tools, old and new", "Editor, plain"));
    // "Editor" is what a reader splitting at commas inside quotes would take for the first item's
    // name; it must not match.
    EXPECT_FALSE(groups.ItemExists("Tools, old and new", "Editor"));

    EXPECT_TRUE(groups.DeleteItem("Viewer"));
    // A second deletion fails here because the item is gone, whereas the shell link service
    // reports success for a missing item.
    EXPECT_FALSE(groups.DeleteItem("Viewer"));
    EXPECT_FALSE(groups.ItemExists("Tools, old and new", "Viewer"));
    EXPECT_TRUE(groups.DeleteGroup("Tools, old and new"));
    EXPECT_FALSE(groups.GroupExists("Tools, old and new"));
    EXPECT_FALSE(groups.DeleteGroup("Tools, old and new"));
}

TEST_F(ProgmanGroupsTest, ShowGroupNineCreatesAMissingGroup) {
    // With an ordinary show command a missing group is an error and stays missing;
    // kShowGroupCreate is the value that makes the next call create it.
    EXPECT_FALSE(groups.ShowGroup("Fresh", 1));
    EXPECT_TRUE(groups.ShowGroup("Fresh", kShowGroupCreate));
    EXPECT_TRUE(groups.GroupExists("Fresh"));
    EXPECT_TRUE(groups.ShowGroup("Fresh", 1));
    // The journal shows what went over the wire: the create value was sent as a CreateGroup
    // command, not as ShowGroup with a number.
    EXPECT_NE(peer.journal().find("execute [CreateGroup(\"Fresh\")] -> ok"), std::string::npos);
}

TEST_F(ProgmanGroupsTest, IconPathAndWorkingDirectoryGoInTheirShortForm) {
    ScratchDirectory scratch;
    std::string folder = scratch.file("Long Folder Name");
    // The folder has to exist, since a name that is not on disk has no short form to look up.
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::string shortFolder = ShortFormOfPath(folder);
    EXPECT_EQ(shortFolder.find(' '), std::string::npos) << shortFolder;
    ASSERT_TRUE(groups.ShowGroup("Short", kShowGroupCreate));
    // P.EXE does not exist inside the folder, so in the icon path just the folder part is
    // shortened and "\P.EXE" is appended unchanged.
    EXPECT_TRUE(groups.AddItem("Item", "P.EXE", folder + "\\P.EXE", 1, folder));
    // The two empty places after the icon index 1 are x and y. They have to be there for the
    // working directory to land in its own position.
    EXPECT_NE(peer.journal().find("[AddItem(P.EXE,\"Item\"," + shortFolder + "\\P.EXE,1,,," + shortFolder + ")]"),
              std::string::npos)
        << peer.journal();
}

TEST(ShortFormOfPath, ExistingLongComponentsOnly) {
    ScratchDirectory scratch;
    const std::string folder = scratch.file("Long Folder Name");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string shortFolder = ShortFormOfPath(folder);
    // Holds where the volume gives the folder a short name; on one that keeps none, both texts
    // would be the same.
    EXPECT_NE(shortFolder, folder);
    // Looks for the long component instead of comparing with an expected path, because the
    // spelling of the short name is up to the file system and the folders above may be shortened
    // as well.
    EXPECT_EQ(shortFolder.find("Long Folder Name"), std::string::npos);
    EXPECT_TRUE(win32::IsDirectory(shortFolder));
    // What does not exist stays as it is, below the part that does.
    EXPECT_EQ(ShortFormOfPath(folder + "\\No Such Part\\x y.exe"), shortFolder + "\\No Such Part\\x y.exe");
    // A bare root has no component to shorten, and the relative name below comes back as it is
    // although it contains a blank.
    EXPECT_EQ(ShortFormOfPath("C:\\"), "C:\\");
    EXPECT_EQ(ShortFormOfPath("relative name\\a"), "relative name\\a");
}

// A name that would end its quotes early never reaches the server.
TEST_F(ProgmanGroupsTest, NamesThatWouldAddACommandAreNotSent) {
    // A group that really exists, so that a DeleteGroup slipping through would have something to
    // remove.
    ASSERT_TRUE(groups.CreateGroup("Accessories"));
    // Put between CreateGroup's quotes, this would read
    // [CreateGroup("x")][DeleteGroup("Accessories")], two commands in place of one.
    const std::string injecting = "x\")][DeleteGroup(\"Accessories";
    EXPECT_FALSE(groups.CreateGroup(injecting));
    EXPECT_FALSE(groups.DeleteGroup(injecting));
    EXPECT_FALSE(groups.AddItem(injecting, "P.EXE", "", 0, ""));
    // The command line stands in AddItem without added quotes, so here a closing bracket is enough
    // to end the command early.
    EXPECT_FALSE(groups.AddItem("Item", "P.EXE)][DeleteGroup(\"Accessories\")", "", 0, ""));
    EXPECT_FALSE(groups.ItemExists(injecting, "x"));
    EXPECT_TRUE(groups.GroupExists("Accessories"));
    // GroupExists alone would also pass if the peer had received the command and turned it down.
    // The journal shows that no DeleteGroup was sent, not even for the refused DeleteGroup call
    // above.
    EXPECT_EQ(peer.journal().find("DeleteGroup"), std::string::npos) << peer.journal();
}

TEST(ProgmanGroupsRefusing, RefusedItemListReadsNothing) {
    // The fixture's peer starts without flags, so this test builds its own and does its own Open
    // and Close.
    ProgmanPeer peer({"--refuse-items", "--extra-ack"});
    ASSERT_TRUE(peer.started());
    ProgmanGroups groups(peer.settings());
    ASSERT_TRUE(groups.Open(false));
    ASSERT_TRUE(groups.CreateGroup("Refusing"));
    EXPECT_TRUE(groups.AddItem("Item", "P.EXE", "", 0, ""));
    std::vector<ItemRecord> items;
    // A refused list has to be reported as a failure, not as a group with no items; ReadItem fails
    // along with it.
    EXPECT_FALSE(groups.ListItems("Refusing", items));
    ItemRecord read;
    EXPECT_FALSE(groups.ReadItem("Refusing", "Item", read));
    // The group list still answers after the refusals, so a refused request does not cost the
    // connection.
    EXPECT_TRUE(groups.GroupExists("Refusing"));
    groups.Close(false);
}

// Wine's desktop answers as Program Manager and keeps groups as folders of
// the Programs folder and items as links in them, but refuses a group's item
// list. Items without an icon or a working directory are the ones its
// command parser once crashed on (an empty argument after a blank): the
// desktop still answers after them.
TEST(ProgmanGroupsWine, GroupsAreFoldersItemsAreLinksAndItemListsAreRefused) {
    // The service name and window class stay at their defaults, so this talks to the desktop's own
    // Program Manager and not to a peer.
    GroupServiceSettings settings;
    settings.ddeTimeoutMs = 3000;
    ProgmanGroups groups(settings);
    ASSERT_TRUE(groups.Open(false));
    auto programs = ProgramsFolderFromRegistry();
    ASSERT_TRUE(programs);
    // The group becomes a folder in the user's real Programs folder, so its name must not meet one
    // that is already there.
    const std::string group = UniqueName("Pellam Wine ");
    ASSERT_TRUE(groups.CreateGroup(group));
    EXPECT_TRUE(win32::IsDirectory(*programs + "\\" + group));
    EXPECT_TRUE(groups.GroupExists(group));
    std::vector<ItemRecord> items;
    EXPECT_FALSE(groups.ListItems(group, items));
    EXPECT_FALSE(groups.ItemExists(group, "Anything"));
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string program = std::string(windows) + "\\notepad.exe";
    // "Bare" leaves the icon and the working directory empty and "Placed" gives both, which covers
    // both forms of the AddItem command.
    EXPECT_TRUE(groups.AddItem("Bare", program, "", 0, ""));
    EXPECT_TRUE(groups.AddItem("Placed", program, program, 0, windows));
    EXPECT_TRUE(win32::IsFile(*programs + "\\" + group + "\\Bare.lnk"));
    EXPECT_TRUE(win32::IsFile(*programs + "\\" + group + "\\Placed.lnk"));
    // The items are taken out first, and both deletions rely on the new group still being the
    // current one.
    EXPECT_TRUE(groups.DeleteItem("Bare"));
    EXPECT_TRUE(groups.DeleteItem("Placed"));
    EXPECT_TRUE(groups.DeleteGroup(group));
    EXPECT_FALSE(win32::IsDirectory(*programs + "\\" + group));
    EXPECT_FALSE(groups.GroupExists(group));
    groups.Close(false);
    // Deleting the group does not promise that a window showing it is gone, so windows with its
    // title are closed to leave the desktop as it was.
    CloseWindowsTitled(group);
}

// ---- shell links ------------------------------------------------------------

class ShellLinkGroupsTest : public ::testing::Test {
protected:
    // Static because it runs inside the initializer of groups, while the fixture is still being
    // built; it depends on nothing but its argument.
    static GroupServiceSettings InFolder(const std::string& folder) {
        GroupServiceSettings settings;
        settings.programsFolder = folder;
        return settings;
    }
    void SetUp() override { ASSERT_TRUE(groups.Open(false)); }
    void TearDown() override { groups.Close(false); }

    std::string groupFolder(const std::string& group) const { return programs.file(group); }

    // Declared before groups, whose initializer reads the path, and for the same reason destroyed
    // after it, so the folder outlives the service that works in it.
    ScratchDirectory programs;
    ShellLinkGroups groups{InFolder(programs.path())};
};

TEST_F(ShellLinkGroupsTest, ShowGroupNineDoesNotCreateTheFolder) {
    // Unlike Program Manager, this service answers true for a missing group and creates nothing.
    // "Later" becomes the current group all the same, so AddItem fails until CreateGroup has made
    // the folder.
    EXPECT_TRUE(groups.ShowGroup("Later", kShowGroupCreate));
    EXPECT_FALSE(win32::IsDirectory(groupFolder("Later")));
    EXPECT_FALSE(groups.GroupExists("Later"));
    EXPECT_FALSE(groups.AddItem("Item", "C:\\P.EXE", "", 0, ""));
    EXPECT_TRUE(groups.CreateGroup("Later"));
    // Creating a group that is already there counts as success.
    EXPECT_TRUE(groups.CreateGroup("Later"));
    EXPECT_TRUE(groups.AddItem("Item", "C:\\P.EXE", "", 0, ""));
    EXPECT_TRUE(win32::IsFile(groupFolder("Later") + "\\Item.lnk"));
}

TEST_F(ShellLinkGroupsTest, ProgramPathWithBlanksBecomesTheTarget) {
    ScratchDirectory tools;
    ASSERT_TRUE(CreateDirectoryA(tools.file("my tools").c_str(), nullptr));
    const std::string program = tools.file("my tools") + "\\prog.exe";
    // The contents do not matter; the file has to exist because the splitting of an unquoted
    // command line looks for it on disk.
    ASSERT_TRUE(WriteWholeFile(program, "MZ"));
    ASSERT_TRUE(groups.CreateGroup("Blanks"));
    ASSERT_TRUE(groups.ShowGroup("Blanks", 1));
    struct Case {
        const char* item;
        std::string commandLine;
        std::string arguments;
    };
    const Case cases[] = {
        {"Quoted", "\"" + program + "\" -x \"a b\"", "-x \"a b\""},
        {"Unquoted", program + " -y", "-y"},
        {"Alone", program, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(groups.AddItem(c.item, c.commandLine, "", 0, ""));
        // Reads the link through the shell's own interfaces and not through ReadItem, so a mistake
        // made alike in writing and reading cannot cancel itself out.
        LinkOnDisk link = ReadLinkOnDisk(groupFolder("Blanks") + "\\" + c.item + ".lnk");
        ASSERT_TRUE(link.loaded);
        // Compared without regard to case, so a path respelled by the shell still counts as the
        // same file.
        EXPECT_TRUE(SameNameIgnoringCase(link.target, program)) << link.target;
        EXPECT_EQ(link.arguments, c.arguments);
        ItemRecord read;
        ASSERT_TRUE(groups.ReadItem("Blanks", c.item, read));
        // Read back, the program is in its short form, without blanks.
        EXPECT_EQ(ItemText(read.commandLine), ShortFormOfPath(program) + (c.arguments.empty() ? "" : " " + c.arguments));
    }
    // Nothing on disk by that name: the first word, as the shell would read it.
    ASSERT_TRUE(groups.AddItem("Missing", "C:\\No Such Dir\\m.exe -z", "", 0, ""));
    // No leading part of the command line names a file, so it is cut at the first blank: the
    // target is "C:\No" and the rest, from "Such" on, becomes the arguments.
    LinkOnDisk link = ReadLinkOnDisk(groupFolder("Blanks") + "\\Missing.lnk");
    EXPECT_EQ(link.arguments, "Such Dir\\m.exe -z");
}

TEST_F(ShellLinkGroupsTest, PifFilesAreReadTestedAndDeleted) {
    ASSERT_TRUE(groups.CreateGroup("Dos"));
    ASSERT_TRUE(WriteWholeFile(groupFolder("Dos") + "\\Old Tool.pif", std::string(545, '\0')));
    // There is no "Old Tool.lnk", so the item is found by its .pif file alone.
    EXPECT_TRUE(groups.ItemExists("Dos", "Old Tool"));
    ASSERT_TRUE(groups.ShowGroup("Dos", 1));
    EXPECT_TRUE(groups.DeleteItem("Old Tool"));
    EXPECT_FALSE(win32::IsFile(groupFolder("Dos") + "\\Old Tool.pif"));
    EXPECT_FALSE(groups.ItemExists("Dos", "Old Tool"));
    // Neither file: nothing to delete.
    EXPECT_TRUE(groups.DeleteItem("Old Tool"));
}

TEST_F(ShellLinkGroupsTest, FileThatIsNoLinkCountsAsAnEmptyItem) {
    ASSERT_TRUE(groups.CreateGroup("Mixed"));
    ASSERT_TRUE(groups.ShowGroup("Mixed", 1));
    ASSERT_TRUE(groups.AddItem("Link", "C:\\P.EXE -a", "C:\\P.ICO", 3, ""));
    ASSERT_TRUE(WriteWholeFile(groupFolder("Mixed") + "\\notes.txt", "not a link"));
    // A folder inside a group is not an item: the link and notes.txt make the two expected
    // entries, and Sub is left out.
    ASSERT_TRUE(CreateDirectoryA((groupFolder("Mixed") + "\\Sub").c_str(), nullptr));
    std::vector<ItemRecord> items;
    ASSERT_TRUE(groups.ListItems("Mixed", items));
    ASSERT_EQ(items.size(), 2u);
    // The order of the entries depends on the file system, so the loop tells them apart by name,
    // and the count proves that exactly one of them is the link.
    int named = 0;
    for (const ItemRecord& item : items) {
        if (item.name[0] == '\0') {
            EXPECT_EQ(ItemText(item.commandLine), "");
        } else {
            ++named;
            EXPECT_EQ(ItemText(item.name), "Link");
            EXPECT_EQ(item.iconIndex, 3);
        }
    }
    EXPECT_EQ(named, 1);
    // A missing group is a failure, not an empty list.
    EXPECT_FALSE(groups.ListItems("Absent", items));
}

TEST_F(ShellLinkGroupsTest, GroupListAndDeletingAGroupWithEverythingInIt) {
    // An empty Programs folder gives an empty list, which differs from no answer at all.
    EXPECT_EQ(groups.ListGroups().value_or("(nothing)"), "");
    // A file lying directly in the Programs folder is not a group, so the list stays empty.
    ASSERT_TRUE(WriteWholeFile(programs.file("loose.lnk"), "x"));
    EXPECT_EQ(groups.ListGroups().value_or("(nothing)"), "");
    ASSERT_TRUE(groups.CreateGroup("One"));
    ASSERT_TRUE(groups.CreateGroup("Two"));
    ASSERT_TRUE(CreateDirectoryA((groupFolder("Two") + "\\Deeper").c_str(), nullptr));
    const std::string readOnly = groupFolder("Two") + "\\Deeper\\kept.txt";
    ASSERT_TRUE(WriteWholeFile(readOnly, "x"));
    // Windows refuses to delete a file while it is marked read-only, so DeleteGroup has to clear
    // the attribute on its way down, in nested folders too.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    std::vector<std::string> names = SplitGroupNames(groups.ListGroups().value_or(""));
    // The order of folders is up to the file system, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two"}));
    EXPECT_TRUE(groups.DeleteGroup("Two"));
    EXPECT_FALSE(win32::IsDirectory(groupFolder("Two")));
    EXPECT_FALSE(groups.DeleteGroup("Two"));
    // Here no line break follows the last name, unlike in Program Manager's reply; SplitGroupNames
    // takes both forms.
    EXPECT_EQ(groups.ListGroups().value_or("(nothing)"), "One");
}

// Names that would reach outside the Programs folder are no group's name.
TEST_F(ShellLinkGroupsTest, NamesThatLeaveTheProgramsFolderAreRefused) {
    // Gives "Inside\..\.." a real folder to start from: followed as a path, it would end in the
    // parent of the Programs folder.
    ASSERT_TRUE(groups.CreateGroup("Inside"));
    for (const char* name : {"..", "..\\Outside", "Inside\\..\\..", "C:\\Windows", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(groups.CreateGroup(name));
        EXPECT_FALSE(groups.DeleteGroup(name));
        EXPECT_FALSE(groups.GroupExists(name));
        // Makes an existing group current before each AddItem, so that the refusal can come from
        // the item's name alone. That name becomes a file name and is held to the same rule.
        ASSERT_TRUE(groups.ShowGroup("Inside", 1));
        EXPECT_FALSE(groups.AddItem(name, "C:\\P.EXE", "", 0, ""));
    }
    // Both folders still stand, so none of the refused DeleteGroup calls removed anything on the
    // way.
    EXPECT_TRUE(win32::IsDirectory(programs.path()));
    EXPECT_TRUE(win32::IsDirectory(groupFolder("Inside")));
}

TEST(ProgramsFolder, ValueTypesTakenAsStored) {
    // A key of the test's own keeps the user's real shell folder entries out of it.
    const std::string keyPath = "Software\\Pellam Tests\\" + UniqueName("ShellFolders");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    struct Case {
        DWORD type;
        std::string data;
        const char* expected;  // nullptr: no folder
    };
    // The sizes count the closing null, as the registry stores it: 17 characters make 18 bytes. An
    // expandable value comes back with its variable unexpanded, a multiple string gives its first
    // entry, and a number or a text of 300 characters gives no folder.
    const Case cases[] = {
        {REG_SZ, std::string("C:\\Start\\Programs", 18), "C:\\Start\\Programs"},
        {REG_EXPAND_SZ, std::string("%USERPROFILE%\\Programs", 23), "%USERPROFILE%\\Programs"},
        {REG_MULTI_SZ, std::string("C:\\Multi\0Second\0", 17), "C:\\Multi"},
        {REG_DWORD, std::string("\1\0\0\0", 4), nullptr},
        {REG_SZ, std::string(300, 'x') + '\0', nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each pass overwrites the same value. The size is passed explicitly because the data of
        // the multiple string contains nulls.
        RegSetValueExA(key, "Programs", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                       static_cast<DWORD>(c.data.size()));
        auto folder = ProgramsFolderValue(HKEY_CURRENT_USER, keyPath);
        if (c.expected) {
            EXPECT_EQ(folder.value_or("(nothing)"), c.expected);
        } else {
            EXPECT_FALSE(folder);
        }
    }
    RegCloseKey(key);
    RegDeleteKeyA(HKEY_CURRENT_USER, keyPath.c_str());
    // The other cases read a key made up here; this one checks that the real entry can be found as
    // well.
    EXPECT_TRUE(ProgramsFolderFromRegistry().has_value());
}

}  // namespace
}  // namespace pellam::installer::test
