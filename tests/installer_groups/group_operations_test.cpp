// The installer's group operations end to end: through Program Manager (the
// stand-in) in the NT run and through shell links in the Programs folder in
// the Windows 98 run, with the items read back, the files on disk and the
// log records checked.

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/installer/groups/group_names.h"
#include "core/installer/oplog/oplog_records.h"
#include "installer/groupops/group_operations.h"
#include "installer/groups/group_service_holder.h"
#include "installer/groups/shell_link_groups.h"
#include "installer/groups/short_path.h"
#include "installer/operations/install_operations.h"
#include "platform/win32/path_exists.h"
#include "tests/installer_groups/groups_test_support.h"
#include "tests/support/refusing_op_log.h"

namespace pellam::installer::test {
namespace {

using pellam::test::ScratchDirectory;

// An operations object logging into a working log of its own, with the
// reported errors collected.
class GroupOperationsTest : public GroupLogTest {
public:
    // Googletest's fatal assertions only return from the function they stand in, so a failure in
    // the base set-up would not stop this one. The wrapper ends it here, before `*log` is
    // dereferenced on the next line.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GroupLogTest::SetUp());
        operations = std::make_unique<GroupOperations>(*log, [this](const std::string& text) {
            errors.push_back(text);
        });
    }

    // The tests call this once, after their last logged change, and keep the returned list for as
    // long as they look into its records. RoundTrip goes on using the operations afterwards, and
    // swaps in a null writer first.
    OpLogRecordList records() { return closeAndRead(); }

    // The kinds of the records, with their group and item names.
    static std::vector<std::string> Describe(const OpLogRecordList& list) {
        // Gives one line per record in log order, so a whole log can be compared with a list of
        // strings. A replaced item reads "GroupItemDeleted Again/Item" and then "GroupItemCreated
        // Again/Item".
        std::vector<std::string> lines;
        for (const auto& record : list) {
            // The kind name alone is the line for a record whose type none of the casts below
            // recognises, so an unexpected record still shows up in a comparison instead of being
            // dropped.
            std::string line = OpLogKindName(static_cast<std::int32_t>(record->kind()));
            if (auto* r = dynamic_cast<GroupCreatedRecord*>(record.get())) line += " " + r->group;
            if (auto* r = dynamic_cast<GroupDeletedRecord*>(record.get())) line += " " + r->group;
            if (auto* r = dynamic_cast<GroupItemCreatedRecord*>(record.get())) line += " " + r->group + "/" + r->item;
            // A deletion record carries the whole item as a block, not just its name, which is why
            // the name comes from `nameText()` here and from a plain string in the creation
            // record.
            if (auto* r = dynamic_cast<GroupItemDeletedRecord*>(record.get())) {
                line += " " + r->group + "/" + r->item.nameText();
            }
            lines.push_back(line);
        }
        return lines;
    }

    // Finds the first deletion record for an item of this name, compared case-sensitively, or null
    // when there is none. The pointer leads into a record the list owns, so it is valid only while
    // the caller keeps that list.
    static const GroupItemBlock* DeletedItem(const OpLogRecordList& list, const std::string& name) {
        for (const auto& record : list) {
            auto* r = dynamic_cast<GroupItemDeletedRecord*>(record.get());
            if (r && r->item.nameText() == name) return &r->item;
        }
        return nullptr;
    }

public:
    std::unique_ptr<GroupOperations> operations;
    // Error texts in the order they were reported. A test that provokes failures in two stages has
    // to clear it in between, as the comparisons are with the whole list.
    std::vector<std::string> errors;
};

// Create a group with three items (a blank in one program path, one
// minimized, one with an icon index), read them back, delete one, put it
// back from its record, delete the group. `programs` is the Programs folder
// when the items are links there (empty for Program Manager).
void RoundTrip(GroupOperationsTest& test, GroupOperations& operations, const std::string& programs,
               const std::string& group) {
    ScratchDirectory tools;
    // The blank in the directory name is the point: a command line holding this path must be
    // quoted or shortened, and the caller for Program Manager looks in the journal for which of
    // the two was sent.
    ASSERT_TRUE(CreateDirectoryA(tools.file("my tools").c_str(), nullptr));
    const std::string program = tools.file("my tools") + "\\prog.exe";
    ASSERT_TRUE(pellam::test::WriteWholeFile(program, "MZ"));
    const std::string icon = tools.file("my tools") + "\\prog.ico";
    ASSERT_TRUE(pellam::test::WriteWholeFile(icon, "icon"));
    // The three items differ in the fields read back later. Tool has a quoted program and an
    // argument, Quiet has the same path unquoted and the minimized flag set, and Iconic has an
    // icon file with index 2.
    GroupItemDefinition tool{group, "Tool", "\"" + program + "\" -x", "", 0, "", false};
    GroupItemDefinition quiet{group, "Quiet", program + " -q", "", 0, tools.path(), true};
    GroupItemDefinition iconic{group, "Iconic", program, icon, 2, "", false};
    // No group is created beforehand. The first item brings the group into being and the other two
    // find it there, so the log is expected to start with one GroupCreated record followed by
    // three item records.
    for (const GroupItemDefinition* request : {&tool, &quiet, &iconic}) {
        ASSERT_TRUE(operations.createGroupItem(*request)) << request->item;
    }

    // Reading back goes straight to the service, past the operations object, so it shows what was
    // really stored. It adds no records either, as the exact count below confirms.
    GroupServiceUse use;
    ProgramGroupService* service = use.service();
    ASSERT_NE(service, nullptr);
    std::vector<ItemRecord> items;
    ASSERT_TRUE(service->ListItems(group, items));
    EXPECT_EQ(items.size(), 3u);
    ItemRecord read;
    ASSERT_TRUE(service->ReadItem(group, "Quiet", read));
    EXPECT_EQ(read.minimized, 1);
    ASSERT_TRUE(service->ReadItem(group, "Iconic", read));
    EXPECT_EQ(read.iconIndex, 2);
    // The icon was given by its long path but is read back in its short form, so the expected
    // value is shortened too and letter case is left out of the comparison.
    EXPECT_TRUE(SameNameIgnoringCase(ItemText(read.iconPath), ShortFormOfPath(icon))) << ItemText(read.iconPath);
    ASSERT_TRUE(service->ReadItem(group, "Tool", read));
    // Only the argument is looked for, because the program part may come back rewritten: for
    // Program Manager it is sent in short form.
    EXPECT_NE(ItemText(read.commandLine).find("-x"), std::string::npos);

    // With an empty `programs` this would be a path at the drive's root, so each use of it stands
    // under a check that `programs` is not empty.
    const std::string folder = programs + "\\" + group;
    if (!programs.empty()) {
        ASSERT_TRUE(win32::IsDirectory(folder));
        // A link keeps program and arguments apart: the command line `"...\prog.exe" -x` must
        // arrive as the bare path without its quotes and the argument `-x`.
        LinkOnDisk link = ReadLinkOnDisk(folder + "\\Tool.lnk");
        ASSERT_TRUE(link.loaded);
        EXPECT_TRUE(SameNameIgnoringCase(link.target, program)) << link.target;
        EXPECT_EQ(link.arguments, "-x");
        // The minimized flag becomes the link's show command: SW_SHOWMINNOACTIVE for Quiet, while
        // Tool, created without the flag, has SW_SHOWNORMAL.
        EXPECT_EQ(ReadLinkOnDisk(folder + "\\Quiet.lnk").showCommand, SW_SHOWMINNOACTIVE);
        EXPECT_EQ(ReadLinkOnDisk(folder + "\\Iconic.lnk").iconIndex, 2);
        EXPECT_EQ(ReadLinkOnDisk(folder + "\\Tool.lnk").showCommand, SW_SHOWNORMAL);
    }

    // Quiet goes on its own before the group does, which gives its deletion record a fixed place,
    // index 4, ahead of the two records the group's deletion writes for its other items.
    ASSERT_TRUE(operations.deleteGroupItem(group, "Quiet"));
    EXPECT_FALSE(service->ItemExists(group, "Quiet"));
    if (!programs.empty()) {
        EXPECT_FALSE(win32::IsFile(folder + "\\Quiet.lnk"));
    }
    // Deleting what is gone is no error and writes nothing.
    EXPECT_TRUE(operations.deleteGroupItem(group, "Quiet"));

    // The group still holds Tool and Iconic. Deleting it must remove them as well and log each
    // with its description, not only the group's name.
    ASSERT_TRUE(operations.deleteGroup(group));
    EXPECT_FALSE(service->GroupExists(group));
    if (!programs.empty()) {
        EXPECT_FALSE(win32::IsDirectory(folder));
    }
    EXPECT_TRUE(test.errors.empty());

    OpLogRecordList list = test.records();
    std::vector<std::string> kinds = GroupOperationsTest::Describe(list);
    // One group created, three items created, one item deleted, two more deleted with the group,
    // and the group itself: 1 + 3 + 1 + 2 + 1 = 8. The repeated deletion of Quiet adds none. This
    // has to be a fatal check because the lines below index up to 7.
    ASSERT_EQ(kinds.size(), 8u);
    EXPECT_EQ(kinds[0], "GroupCreated " + group);
    EXPECT_EQ(kinds[1], "GroupItemCreated " + group + "/Tool");
    EXPECT_EQ(kinds[2], "GroupItemCreated " + group + "/Quiet");
    EXPECT_EQ(kinds[3], "GroupItemCreated " + group + "/Iconic");
    EXPECT_EQ(kinds[4], "GroupItemDeleted " + group + "/Quiet");
    // The group's remaining items before the group itself, in any order.
    std::vector<std::string> rest = {kinds[5], kinds[6]};
    // Sorted, Iconic comes before Tool whichever of them was deleted first, so one expected list
    // serves both orders.
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"GroupItemDeleted " + group + "/Iconic",
                                              "GroupItemDeleted " + group + "/Tool"}));
    EXPECT_EQ(kinds[7], "GroupDeleted " + group);

    // The deleted item's record brings it back with its fields.
    const GroupItemBlock* block = GroupOperationsTest::DeletedItem(list, "Quiet");
    // The block belongs to a record in `list`, which therefore stays alive until the end of the
    // function, through both restores and the comparison of the command line.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->startMinimized, 1);
    NullOpLogWriter nullWriter;
    // The log has been closed and read by now, yet the restores and the final deletion still go
    // through the operations object. The null writer takes their records from here on.
    operations.setWriter(nullWriter);
    // The group was deleted above, so the restore has to bring back the group as well as the item.
    // The second call finds the item in place and must succeed without doubling it, hence the
    // count of one below.
    ASSERT_TRUE(operations.restoreGroupItem(group, *block));
    ASSERT_TRUE(operations.restoreGroupItem(group, *block));
    ASSERT_TRUE(service->ListItems(group, items));
    EXPECT_EQ(items.size(), 1u);
    ASSERT_TRUE(service->ReadItem(group, "Quiet", read));
    EXPECT_EQ(read.minimized, 1);
    // The restored item must have the very command line the record holds, so nothing is lost or
    // rewritten between deletion, log and restore.
    EXPECT_EQ(ItemText(read.commandLine), block->commandLineText());
    if (!programs.empty()) {
        EXPECT_EQ(ReadLinkOnDisk(folder + "\\Quiet.lnk").showCommand, SW_SHOWMINNOACTIVE);
    }
    EXPECT_TRUE(operations.deleteGroup(group));
    EXPECT_FALSE(service->GroupExists(group));
}

TEST_F(GroupOperationsTest, RoundTripThroughProgramManager) {
    if (RunsAsWindows95Family()) GTEST_SKIP() << "the NT run covers this";
    ProgmanPeer peer;
    ASSERT_TRUE(peer.started());
    SetGroupServiceSettings(peer.settings());
    RoundTrip(*this, *operations, "", UniqueName("Pellam Round "));
    const std::string journal = peer.journal();
    // The quoted program with blanks went in its short form, unquoted.
    EXPECT_EQ(journal.find("[AddItem(\""), std::string::npos) << journal;
    // The argument is followed directly by the comma and the item name, so no closing quote was
    // left behind after the program was shortened.
    EXPECT_NE(journal.find(" -x,\"Tool\","), std::string::npos) << journal;
    EXPECT_NE(journal.find(",0,1)] -> ok"), std::string::npos) << journal;
}

// Windows 98 with no Program Manager answering: shell links in the user's
// Programs folder, which this gives.
std::optional<std::string> ShellLinksRoad() {
    // The settings are changed even when the registry then yields no folder. The callers stop on
    // an empty result, as they could neither find the links nor remove them.
    SetGroupServiceSettings(NoProgramManager());
    return ProgramsFolderFromRegistry();
}

TEST_F(GroupOperationsTest, Win98RoadRoundTripThroughShellLinks) {
    if (!RunsAsWindows95Family()) GTEST_SKIP() << "run as Windows 98 (wine-run --version win98)";
    auto programs = ShellLinksRoad();
    ASSERT_TRUE(programs);
    // The links go into the real Programs folder of the user running the test, so the name is made
    // unique to keep clear of groups already there.
    const std::string group = UniqueName("Pellam Round ");
    RoundTrip(*this, *operations, *programs, group);
    // Nothing of the test stays in the user's Start menu, whatever failed.
    std::error_code ignored;
    // A fatal failure inside RoundTrip returns only from RoundTrip, so this line is still reached.
    // After a full pass the folder is already gone, which `remove_all` does not count as an error,
    // and the error code overload does not throw for file system errors.
    std::filesystem::remove_all(*programs + "\\" + group, ignored);
}

TEST_F(GroupOperationsTest, Win98RoadUnreadablePifItemIsDeletedWithoutARecord) {
    if (!RunsAsWindows95Family()) GTEST_SKIP() << "run as Windows 98 (wine-run --version win98)";
    auto programs = ShellLinksRoad();
    ASSERT_TRUE(programs);
    const std::string group = UniqueName("Pellam Pif ");
    const std::string folder = *programs + "\\" + group;
    ASSERT_TRUE(operations->createGroup(group));
    // The file is written directly into the folder, so no creation record exists for it. Its
    // contents are all zeros and give the item nothing to be described by.
    ASSERT_TRUE(pellam::test::WriteWholeFile(folder + "\\Old Tool.pif", std::string(545, '\0')));
    EXPECT_TRUE(operations->deleteGroupItem(group, "Old Tool"));
    EXPECT_FALSE(win32::IsFile(folder + "\\Old Tool.pif"));
    // The second call finds no file and still returns true. Neither call may leave an item record,
    // so the log holds just the group's creation and deletion.
    EXPECT_TRUE(operations->deleteGroupItem(group, "Old Tool"));
    EXPECT_TRUE(operations->deleteGroup(group));
    EXPECT_FALSE(win32::IsDirectory(folder));
    EXPECT_EQ(Describe(records()), (std::vector<std::string>{"GroupCreated " + group, "GroupDeleted " + group}));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A Program Manager that will not list a group's items (Wine's shell): its
// items cannot be described, so they are deleted without an item record.
// A Program Manager that takes the group but never acknowledges the item and
// then falls silent, as Wine's own does: the item becomes a link in the same
// group of the Programs folder. A refused item (FailuresAreReported...) is
// not such a case.
TEST_F(GroupOperationsTest, ItemsGoToShellLinksWhenTheProgramManagerFallsSilent) {
    if (RunsAsWindows95Family()) GTEST_SKIP() << "the NT run covers this";
    ProgmanPeer peer({"--silent-after-additem"});
    ASSERT_TRUE(peer.started());
    ScratchDirectory programs;
    GroupServiceSettings settings = peer.settings(500);
    // Points the links at a scratch directory, so the fallback can be looked for there and does
    // not write into the user's own Programs folder.
    settings.programsFolder = programs.path();
    SetGroupServiceSettings(settings);
    const std::string group = UniqueName("Pellam Silent ");
    GroupItemDefinition item;
    item.group = group;
    item.item = "Pellam";
    item.commandLine = "C:\\windows\\notepad.exe";
    // Creation could fail without any error text, and `front()` on an empty vector is undefined,
    // so the message is chosen with care here. On the next line that is not needed: googletest
    // evaluates the streamed text only on failure, when the vector has an element.
    ASSERT_TRUE(operations->createGroupItem(item)) << (errors.empty() ? "" : errors.front());
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_NE(GetFileAttributesA((programs.path() + "\\" + group + "\\Pellam.lnk").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the link in the group's folder";
    // The item must be logged as created although Program Manager never acknowledged it, because
    // it now exists as a link. Only this line is required, so the test leaves open what else the
    // log holds.
    const auto lines = Describe(records());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "GroupItemCreated " + group + "/Pellam"), lines.end());
    // Shows that the item was offered to the Program Manager first and dropped there. Without this
    // check the test would also pass if links had been used from the start.
    EXPECT_NE(peer.journal().find("-> ignored"), std::string::npos) << peer.journal();
}

TEST_F(GroupOperationsTest, UnlistedItemsAreDeletedWithoutARecord) {
    if (RunsAsWindows95Family()) GTEST_SKIP() << "the NT run covers this";
    ProgmanPeer peer({"--refuse-items", "--extra-ack"});
    ASSERT_TRUE(peer.started());
    SetGroupServiceSettings(peer.settings());
    ASSERT_TRUE(operations->createGroupItem({"Unlisted", "One", "C:\\ONE.EXE", "", 0, "", false}));
    ASSERT_TRUE(operations->createGroupItem({"Unlisted", "Two", "C:\\TWO.EXE", "", 0, "", false}));
    EXPECT_TRUE(operations->deleteGroupItem("Unlisted", "One"));
    // Without a list, an item that never existed cannot be told from one that does, and deleting
    // it must count as success just the same.
    EXPECT_TRUE(operations->deleteGroupItem("Unlisted", "Never There"));
    EXPECT_TRUE(operations->deleteGroup("Unlisted"));
    EXPECT_TRUE(errors.empty());
    const std::string journal = peer.journal();
    // Going without a record must not mean going without the deletion: the command for One has to
    // have reached the Program Manager and been accepted.
    EXPECT_NE(journal.find("execute [DeleteItem(\"One\")] -> ok"), std::string::npos) << journal;
    EXPECT_NE(journal.find("execute [DeleteGroup(\"Unlisted\")] -> ok"), std::string::npos) << journal;
    EXPECT_EQ(Describe(records()),
              (std::vector<std::string>{"GroupCreated Unlisted", "GroupItemCreated Unlisted/One",
                                        "GroupItemCreated Unlisted/Two", "GroupDeleted Unlisted"}));
}

TEST_F(GroupOperationsTest, ReplacedItemIsLoggedAsDeletedFirst) {
    if (RunsAsWindows95Family()) GTEST_SKIP() << "the NT run covers this";
    ProgmanPeer peer;
    ASSERT_TRUE(peer.started());
    SetGroupServiceSettings(peer.settings());
    // The old item is set apart from its replacement by both command line and icon index, 4
    // against 0, so the record checked at the end cannot have been filled from the new one.
    ASSERT_TRUE(operations->createGroupItem({"Again", "Item", "C:\\OLD.EXE", "", 4, "", false}));
    ASSERT_TRUE(operations->createGroupItem({"Again", "Item", "C:\\NEW.EXE", "", 0, "", false}));
    OpLogRecordList list = records();
    // The order matters: the old item is read and logged before the new one takes its place, since
    // its fields could not be read afterwards.
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"GroupCreated Again", "GroupItemCreated Again/Item",
                                                        "GroupItemDeleted Again/Item", "GroupItemCreated Again/Item"}));
    const GroupItemBlock* old = DeletedItem(list, "Item");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->commandLineText(), "C:\\OLD.EXE");
    EXPECT_EQ(old->iconIndex, 4);
}

TEST_F(GroupOperationsTest, FailuresAreReportedAndLogNothing) {
    if (RunsAsWindows95Family()) GTEST_SKIP() << "the NT run covers this";
    {
        // With nothing to connect to, creating, deleting and listing each fail with one error of
        // the same text, so three calls give exactly three entries.
        SetGroupServiceSettings(NoProgramManager(std::string(), 500));
        EXPECT_FALSE(operations->createGroupItem({"G", "I", "C:\\P.EXE", "", 0, "", false}));
        EXPECT_FALSE(operations->deleteGroup("G"));
        EXPECT_FALSE(operations->listGroups());
        EXPECT_EQ(errors, (std::vector<std::string>{"Unable to connect to PM", "Unable to connect to PM",
                                                    "Unable to connect to PM"}));
    }
    errors.clear();
    ProgmanPeer peer;
    ASSERT_TRUE(peer.started());
    SetGroupServiceSettings(peer.settings());
    // Put into `[CreateGroup("...")]` as it stands, this name would close the string and the
    // command and add a second one, `[DeleteGroup("Accessories")]`. Such a name must be refused
    // both for a group and for an item.
    const std::string injecting = "x\")][DeleteGroup(\"Accessories";
    EXPECT_FALSE(operations->createGroupItem({injecting, "I", "C:\\P.EXE", "", 0, "", false}));
    // Here the group's name is fine and the item's is not. The group is created before the item is
    // refused, so Good stays in place and its record is the only one in the log.
    EXPECT_FALSE(operations->createGroupItem({"Good", injecting, "C:\\P.EXE", "", 0, "", false}));
    EXPECT_EQ(errors, (std::vector<std::string>{"Unable to create group " + injecting,
                                                "Unable to add item " + injecting + " to group Good"}));
    EXPECT_EQ(Describe(records()), (std::vector<std::string>{"GroupCreated Good"}));
    // The list has one name per line, each ended by CR LF. The substitute text makes a failed
    // listing readable in the test's output, where an empty optional has no value to compare.
    EXPECT_EQ(operations->listGroups().value_or("(nothing)"), "Good\r\n");
}

// A change whose record the log refuses (from each record of the operation
// on, as a full disk refuses them): the change is taken back at once and the
// log's failure reported; what the log does hold stays for the rollback.
TEST_F(GroupOperationsTest, AChangeTheLogRefusesIsTakenBack) {
    if (RunsAsWindows95Family()) GTEST_SKIP() << "the NT run covers this";
    ProgmanPeer peer;
    ASSERT_TRUE(peer.started());
    SetGroupServiceSettings(peer.settings());
    // The starting state is built with the fixture's own operations and log, which accept
    // everything. The refusing logs come into play only in the loop below.
    ASSERT_TRUE(operations->createGroupItem({"Full", "One", "C:\\ONE.EXE", "", 0, "", false}));
    ASSERT_TRUE(operations->createGroupItem({"Full", "Two", "C:\\TWO.EXE", "", 0, "", false}));
    GroupServiceUse use;
    ProgramGroupService* service = use.service();
    ASSERT_NE(service, nullptr);
    // Takes a snapshot of a group as sorted lines of item name and command line, so two states
    // compare equal whatever order the service lists them in. An absent group and one that cannot
    // be listed both give an empty snapshot.
    auto itemsOf = [&](const std::string& group) {
        std::vector<std::string> names;
        std::vector<ItemRecord> items;
        if (service->GroupExists(group) && service->ListItems(group, items))
            for (const ItemRecord& item : items) names.push_back(ItemText(item.name) + " " + ItemText(item.commandLine));
        std::sort(names.begin(), names.end());
        return names;
    };
    // The state to which the cases must return. Being sorted, `full[0]` is item One and `full[1]`
    // is item Two, which a check below relies on.
    const auto full = itemsOf("Full");
    ASSERT_EQ(full.size(), 2u);
    struct Case {
        const char* name;
        // How many records the change writes when none is refused. The loop runs the change once
        // for each of them, so a wrong number would skip a point of refusal or test one that never
        // comes.
        int records;
        std::function<bool(GroupOperations&)> change;
        std::function<void(int refused)> check;
    };
    const Case cases[] = {
        {"a new group with its item", 2,
         [](GroupOperations& o) { return o.createGroupItem({"Fresh", "Item", "C:\\P.EXE", "", 0, "", false}); },
         [&](int refused) {
             // Refusing record 1, the group's, must remove the group again. Refusing record 2, the
             // item's, removes only the item: the group's record was accepted, so the group stays
             // for the rollback to handle.
             EXPECT_EQ(service->GroupExists("Fresh"), refused > 1) << "the group stays only with its record";
             EXPECT_TRUE(itemsOf("Fresh").empty());
             // Clears the group away so that the next round again starts without it and the change
             // once more writes two records.
             if (service->GroupExists("Fresh")) service->DeleteGroup("Fresh");
         }},
        {"an item replaced", 2,
         [](GroupOperations& o) { return o.createGroupItem({"Full", "One", "C:\\NEW.EXE", "", 0, "", false}); },
         [&](int refused) {
             // Record 1 is the old item's deletion. With that refused nothing is logged, so the
             // group has to look just as it did before.
             if (refused == 1) {
                 EXPECT_EQ(itemsOf("Full"), full) << "the old item back";
             }
             if (refused == 2) {
                 EXPECT_EQ(itemsOf("Full"), std::vector<std::string>{full[1]})
                     << "the new one gone; the old one's record brings it back";
             }
             // Whatever state this round left, One is put back with its old command line. The next
             // round and the deletion case after it expect the full group again.
             operations->createGroupItem({"Full", "One", "C:\\ONE.EXE", "", 0, "", false});
         }},
        {"a group with two items deleted", 3, [](GroupOperations& o) { return o.deleteGroup("Full"); },
         [&](int) { EXPECT_EQ(itemsOf("Full"), full) << "the group back with its items"; }},
    };
    for (const Case& c : cases) {
        // Each round gets a fresh log and a fresh operations object but shares the service, so the
        // groups carry over and `check` must leave them ready for the next round.
        for (int refused = 1; refused <= c.records; ++refused) {
            SCOPED_TRACE(std::string(c.name) + ", the log refusing from record " + std::to_string(refused));
            pellam::test::RefusingOpLog log(refused);
            int reported = 0;
            GroupOperations refusing(log, [this](const std::string& text) { errors.push_back(text); });
            // A refusal by the log goes to this reporter and not to the error texts. It must be
            // called once per change, while `errors` is still empty after all rounds.
            refusing.setLogFailureReporter([&] { ++reported; });
            EXPECT_FALSE(c.change(refusing));
            EXPECT_EQ(reported, 1);
            // Nothing may be offered after the first refusal, so undoing the change writes no
            // records of its own. With refusal from record 2, the log sees one accepted record and
            // one refused, two in all.
            EXPECT_EQ(log.offered(), refused);
            c.check(refused);
        }
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Through the operations object, as the installer reaches them: the writer
// it has attached logs the changes, and its quiet mode, error flag and error
// display (the unattended log) apply to the group errors.
TEST_F(GroupOperationsTest, TheOperationsObjectLogsThroughItsWriterAndReportsAsItReportsItsOwn) {
    if (RunsAsWindows95Family()) GTEST_SKIP() << "the NT run covers this";
    // It has its own error display and its own writer, separate from the fixture's `operations`,
    // and no log is attached to it until `attachWriter` below.
    InstallOperations install;
    std::vector<std::string> shown;
    install.setErrorDisplay([&](const std::string& text) { shown.push_back(text); });
    {
        ProgmanPeer peer;
        ASSERT_TRUE(peer.started());
        SetGroupServiceSettings(peer.settings());
        const std::string group = UniqueName("Pellam Owned ");
        install.attachWriter(*log);
        ASSERT_TRUE(install.groups().createGroupItem({group, "Tool", "C:\\TOOL.EXE", "", 0, "", false}));
        // From here the deletion still takes effect but leaves no record in the fixture's log, so
        // the list read back below ends with the item's creation.
        install.restoreWriter();
        ASSERT_TRUE(install.groups().deleteGroup(group)) << "done, but not logged: the null writer is back";
        EXPECT_EQ(Describe(records()),
                  (std::vector<std::string>{"GroupCreated " + group, "GroupItemCreated " + group + "/Tool"}));
        EXPECT_FALSE(install.errorOccurred());
    }
    SetGroupServiceSettings(NoProgramManager(std::string(), 500));
    install.setQuiet(true);
    EXPECT_FALSE(install.groups().createGroup("Quiet"));
    EXPECT_TRUE(install.errorOccurred()) << "flagged";
    EXPECT_TRUE(shown.empty()) << "but not shown";
    // Without clearing, the flag from the quiet failure would still be set and the check after the
    // loud one would prove nothing.
    install.clearError();
    install.setQuiet(false);
    EXPECT_FALSE(install.groups().deleteGroupItem("Loud", "Item"));
    EXPECT_TRUE(install.errorOccurred());
    // Exactly one text: the quiet failure was dropped and not held back to be shown once quiet
    // mode ended.
    EXPECT_EQ(shown, (std::vector<std::string>{"Unable to connect to PM"}));
    EXPECT_TRUE(errors.empty()) << "the fixture's own operations were not used";
}

}  // namespace
}  // namespace pellam::installer::test
