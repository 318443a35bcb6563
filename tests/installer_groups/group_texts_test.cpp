// The portable pieces of program groups: Program Manager's command texts,
// its group replies, group lists, and a link's target and arguments.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/installer/groups/group_names.h"
#include "core/installer/groups/group_reply.h"
#include "core/installer/groups/item_record.h"
#include "core/installer/groups/link_command.h"
#include "core/installer/groups/progman_commands.h"

namespace pellam::installer {
namespace {

// The builders return an optional, so value() throws on a refused text and the test fails there.
TEST(ProgmanCommands, GroupAndItemCommands) {
    EXPECT_EQ(CreateGroupCommand("Pellam 4").value(), "[CreateGroup(\"Pellam 4\")]");
    EXPECT_EQ(DeleteGroupCommand("Pellam 4").value(), "[DeleteGroup(\"Pellam 4\")]");
    EXPECT_EQ(ShowGroupCommand("Pellam 4", 2).value(), "[ShowGroup(\"Pellam 4\", 2)]");
    // The create value never appears as a number in the command; the builder switches to
    // CreateGroup instead.
    EXPECT_EQ(ShowGroupCommand("Pellam 4", kShowGroupCreate).value(), "[CreateGroup(\"Pellam 4\")]");
    EXPECT_EQ(DeleteItemCommand("Read me").value(), "[DeleteItem(\"Read me\")]");
}

TEST(ProgmanCommands, AddItemWithAndWithoutWorkingDirectory) {
    // With a working directory the places for x and y are sent empty, giving ",2,,,C:\PELLAM".
    // Without one the command ends after the icon index, as in ",,0)" below.
    EXPECT_EQ(AddItemCommand("C:\\PELLAM\\PELLAM.EXE -x", "Pellam", "C:\\PELLAM\\PELLAM.ICO", 2, "C:\\PELLAM").value(),
              "[AddItem(C:\\PELLAM\\PELLAM.EXE -x,\"Pellam\",C:\\PELLAM\\PELLAM.ICO,2,,,C:\\PELLAM)]");
    EXPECT_EQ(AddItemCommand("\"C:\\Program Files\\p.exe\"", "Pellam", "", 0, "").value(),
              "[AddItem(\"C:\\Program Files\\p.exe\",\"Pellam\",,0)]");
}

TEST(ProgmanCommands, AddItemRecordCarriesEveryField) {
    ItemRecord item;
    item.x = 10;
    item.y = -4;
    // 0x341 is written in decimal, as 833, and a negative coordinate keeps its sign. The order is
    // command line, name, icon path, icon index, x, y, working directory, hotkey, minimized.
    item.hotkey = 0x341;
    item.iconIndex = 3;
    item.minimized = 1;
    SetItemText(item.name, "Help, index");
    SetItemText(item.commandLine, "C:\\PELLAM\\HELP.EXE");
    SetItemText(item.iconPath, "C:\\PELLAM\\HELP.ICO");
    SetItemText(item.workingDirectory, "C:\\PELLAM");
    EXPECT_EQ(AddItemRecordCommand(item).value(),
              "[AddItem(C:\\PELLAM\\HELP.EXE,\"Help, index\",C:\\PELLAM\\HELP.ICO,3,10,-4,C:\\PELLAM,833,1)]");
}

// Texts that would end their argument early and so add a command of their own.
TEST(ProgmanCommands, TextsThatCouldInjectACommandAreRefused) {
    // Its first quote and bracket would close the running command, and the rest, completed by the
    // builder's own ending, would form a second one.
    const std::string injectingName = "x\")][DeleteGroup(\"Accessories";
    EXPECT_FALSE(CreateGroupCommand(injectingName));
    EXPECT_FALSE(DeleteGroupCommand(injectingName));
    EXPECT_FALSE(ShowGroupCommand(injectingName, 1));
    EXPECT_FALSE(DeleteItemCommand(injectingName));
    EXPECT_FALSE(CreateGroupCommand("two\nlines"));
    EXPECT_FALSE(AddItemCommand("p.exe", injectingName, "", 0, ""));
    // In turn: a bracket that ends AddItem, a comma that starts another argument, a quote that is
    // never closed, and single brackets outside quotes.
    for (const char* unquoted : {"p.exe)][DeleteGroup(\"Accessories\")", "p.exe, \"x\"", "\"p.exe", "a]b", "a(b"}) {
        SCOPED_TRACE(unquoted);
        EXPECT_FALSE(AddItemCommand(unquoted, "Pellam", "", 0, ""));
        // The icon path and the working directory are written without added quotes, so they are
        // held to the same rule as the command line.
        EXPECT_FALSE(AddItemCommand("p.exe", "Pellam", unquoted, 0, ""));
        EXPECT_FALSE(AddItemCommand("p.exe", "Pellam", "", 0, unquoted));
        ItemRecord item;
        SetItemText(item.commandLine, unquoted);
        EXPECT_FALSE(AddItemRecordCommand(item));
    }
    // Inside its own quotes a command line may hold what it likes.
    EXPECT_TRUE(AddItemCommand("\"C:\\Tools (old), [new]\\p.exe\" -a", "Pellam", "", 0, ""));
}

// An item's program and arguments as AddItem's first argument: the program
// unquoted where it can be, its arguments after it as they are; quoted as a
// whole where a comma or bracket would end it early.
TEST(ProgmanCommands, ItemCommandArgumentOfProgramAndArguments) {
    struct Case {
        const char* name;
        LinkCommand command;
        // No value means that the pair cannot be written as one argument and has to be refused.
        std::optional<std::string> argument;
    };
    // "C:\Tiny App\tiny.exe" with "-x" is quoted as a whole, program and switch inside one pair.
    // That way out is closed once the arguments contain quotes themselves, because the first inner
    // quote would end the outer pair; so "a,b" in its own quotes is refused while a plain a,b is
    // accepted.
    const Case cases[] = {
        {"program alone", {"C:\\TINY\\TINY.EXE", ""}, "C:\\TINY\\TINY.EXE"},
        {"program and a switch", {"C:\\WINDOWS\\NOTEPAD.EXE", "/p readme.txt"}, "C:\\WINDOWS\\NOTEPAD.EXE /p readme.txt"},
        {"program and a quoted document with blanks", {"C:\\WINDOWS\\NOTEPAD.EXE", "\"C:\\Tiny App\\read me.txt\""},
         "C:\\WINDOWS\\NOTEPAD.EXE \"C:\\Tiny App\\read me.txt\""},
        {"program with blanks alone", {"C:\\Tiny App\\tiny.exe", ""}, "\"C:\\Tiny App\\tiny.exe\""},
        {"program with blanks and a switch", {"C:\\Tiny App\\tiny.exe", "-x"}, "\"C:\\Tiny App\\tiny.exe -x\""},
        {"arguments with a comma", {"C:\\TINY.EXE", "a,b"}, "\"C:\\TINY.EXE a,b\""},
        {"a comma inside the arguments' quotes", {"C:\\TINY.EXE", "\"a,b\""}, std::nullopt},
        {"a bracket outside the arguments' quotes", {"C:\\TINY.EXE", "\"a\" ]"}, std::nullopt},
        {"arguments ending a command", {"C:\\TINY.EXE", "x\")][DeleteGroup(\"Accessories"}, std::nullopt},
        {"unbalanced quote", {"C:\\TINY.EXE", "\"a"}, std::nullopt},
        {"quote in the program", {"C:\\TI\"NY.EXE", ""}, std::nullopt},
        {"no program", {"", "-x"}, std::nullopt},
        {"line feed", {"C:\\TINY.EXE", "a\nb"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ItemCommandArgument(c.command), c.argument);
        if (c.argument) {
            // What ItemCommandArgument produces must also pass AddItemCommand's own check; a
            // change to one rule without the other shows up here.
            EXPECT_TRUE(AddItemCommand(*c.argument, "Tiny", "", 0, ""));
        }
    }
}

TEST(GroupReply, ItemsWithQuotedNamesAndCommas) {
    // The first line describes the group, and its third field is the number of items. An item line
    // runs name, command line, working directory, icon path, x, y, icon index, hotkey, minimized.
    // The directory comes before the icon here, the reverse of AddItem's order, so the two layouts
    // cannot share one field list.
    const std::string reply =
        "\"Pellam 4\",\"C:\\WINDOWS\\PELLAM~1.GRP\",3,1\r\n"
        "\"Pellam, the IDE\",\"C:\\PELLAM\\PELLAM.EXE -x\",C:\\PELLAM,C:\\PELLAM\\PELLAM.ICO,10,20,2,833,0\r\n"
        "\"Read me\",NOTEPAD.EXE C:\\PELLAM\\README.TXT,,,-5,7,0,0,1\r\n"
        "Short,SHORT.EXE\r\n";
    std::vector<ItemRecord> items = ParseGroupReply(reply);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(ItemText(items[0].name), "Pellam, the IDE");
    EXPECT_EQ(ItemText(items[0].commandLine), "C:\\PELLAM\\PELLAM.EXE -x");
    EXPECT_EQ(ItemText(items[0].workingDirectory), "C:\\PELLAM");
    EXPECT_EQ(ItemText(items[0].iconPath), "C:\\PELLAM\\PELLAM.ICO");
    EXPECT_EQ(items[0].x, 10);
    EXPECT_EQ(items[0].y, 20);
    EXPECT_EQ(items[0].iconIndex, 2);
    EXPECT_EQ(items[0].hotkey, 833);
    EXPECT_EQ(items[0].minimized, 0);
    EXPECT_EQ(ItemText(items[1].name), "Read me");
    // Two commas with nothing between them still take up a place, so the -5 that follows lands in
    // x.
    EXPECT_EQ(ItemText(items[1].workingDirectory), "");
    EXPECT_EQ(items[1].x, -5);
    EXPECT_EQ(items[1].minimized, 1);
    // Missing fields read as empty texts and 0.
    EXPECT_EQ(ItemText(items[2].commandLine), "SHORT.EXE");
    EXPECT_EQ(items[2].iconIndex, 0);
}

TEST(GroupReply, CountsAndDamagedReplies) {
    struct Case {
        const char* name;
        std::string reply;
        std::size_t items;
    };
    // The result is the smaller of the count and the lines present: a count of 5 with two lines
    // gives 2, a count of 1 with two lines gives 1. A missing or negative count gives none, even
    // when item lines follow. The last case also ends without a line feed, and its final line
    // still counts.
    const Case cases[] = {
        {"empty reply", "", 0},
        {"group without items", "\"Empty\",\"E.GRP\",0,1\n", 0},
        {"group line without a count", "\"Empty\"\n\"A\",A.EXE\n", 0},
        {"count larger than the lines", "\"G\",\"G.GRP\",5\n\"A\",A.EXE\n\"B\",B.EXE\n", 2},
        {"lines beyond the count", "\"G\",\"G.GRP\",1\n\"A\",A.EXE\n\"B\",B.EXE\n", 1},
        {"negative count", "\"G\",\"G.GRP\",-3\n\"A\",A.EXE\n", 0},
        {"line feeds only", "\"G\",\"G.GRP\",2\n\"A\",A.EXE\n\"B\",B.EXE", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseGroupReply(c.reply).size(), c.items);
    }
}

TEST(GroupReply, OverlongTextsAreCutToTheirFields) {
    // Both texts are longer than their fields. They are cut to 59 and 511 characters, which leaves
    // room for the closing null, and the item is kept, not dropped.
    std::string name(100, 'n');
    std::string command(600, 'c');
    auto items = ParseGroupReply("G,G.GRP,1\n" + name + "," + command + "\n");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(ItemText(items[0].name), std::string(59, 'n'));
    EXPECT_EQ(ItemText(items[0].commandLine), std::string(511, 'c'));
}

TEST(GroupNames, SplitAndFindIgnoringCase) {
    // The blank line in the middle must not turn into a group with an empty name.
    const std::string list = "Accessories\r\nPellam 4\r\n\r\nStartUp\r\n";
    EXPECT_EQ(SplitGroupNames(list), (std::vector<std::string>{"Accessories", "Pellam 4", "StartUp"}));
    EXPECT_TRUE(GroupListContains(list, "pellam 4"));
    EXPECT_TRUE(GroupListContains(list, "STARTUP"));
    // Whole names are compared, so the beginning of "Pellam 4" does not match.
    EXPECT_FALSE(GroupListContains(list, "Pellam"));
    EXPECT_FALSE(GroupListContains("", "Pellam"));
    EXPECT_TRUE(SplitGroupNames("").empty());
}

TEST(GroupNames, PlainFileNamesOnly) {
    // Blanks, commas, round brackets and a dot inside the name are fine.
    for (const char* name : {"Pellam 4", "Read me.txt", "a,b (c)"}) EXPECT_TRUE(IsPlainFileName(name)) << name;
    // Refused are the empty name, the two dot names, anything with a separator or a drive colon,
    // and characters that Windows does not allow in file names, control characters such as the tab
    // included.
    for (const char* name : {"", ".", "..", "..\\Startup", "a/b", "C:x", "a*", "a?", "a\"b", "a<b", "a|b", "a\tb"}) {
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    }
}

TEST(LinkCommand, TargetAndArguments) {
    const std::set<std::string> files = {"C:\\Program Files\\Pellam\\bin\\pellam.exe", "C:\\PELLAM\\P.EXE"};
    // The disk lookup is passed in as a function, so the splitting can be tested without real
    // files. The set compares exactly, so the cases spell their paths just as they are listed
    // here.
    auto isFile = [&files](const std::string& path) { return files.count(path) != 0; };
    struct Case {
        const char* commandLine;
        const char* target;
        const char* arguments;
    };
    // An unquoted line is tried at its blanks: "C:\Program" is no known file, but the longer piece
    // up to the blank before -x is, so that becomes the target. Blanks and tabs between target and
    // arguments are dropped, while those inside the arguments stay, as in "-x  y". A quote that is
    // never closed runs to the end of the line.
    const Case cases[] = {
        {"C:\\PELLAM\\P.EXE", "C:\\PELLAM\\P.EXE", ""},
        {"C:\\PELLAM\\P.EXE -x  y", "C:\\PELLAM\\P.EXE", "-x  y"},
        {"  C:\\PELLAM\\P.EXE \t -x", "C:\\PELLAM\\P.EXE", "-x"},
        {"C:\\PELLAM\\P.EXE   ", "C:\\PELLAM\\P.EXE", ""},
        {"\"C:\\Program Files\\Pellam\\bin\\pellam.exe\" -x", "C:\\Program Files\\Pellam\\bin\\pellam.exe", "-x"},
        {"\"C:\\Program Files\\Pellam\\bin\\pellam.exe\"", "C:\\Program Files\\Pellam\\bin\\pellam.exe", ""},
        {"\"C:\\No end", "C:\\No end", ""},
        {"C:\\Program Files\\Pellam\\bin\\pellam.exe -x", "C:\\Program Files\\Pellam\\bin\\pellam.exe", "-x"},
        {"C:\\Program Files\\Pellam\\bin\\pellam.exe", "C:\\Program Files\\Pellam\\bin\\pellam.exe", ""},
        // Nothing known on disk: the first word.
        {"C:\\Missing Dir\\m.exe -x", "C:\\Missing", "Dir\\m.exe -x"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        LinkCommand command = SplitLinkCommand(c.commandLine, isFile);
        EXPECT_EQ(command.target, c.target);
        EXPECT_EQ(command.arguments, c.arguments);
    }
    // Without a lookup function no longer piece can be confirmed, so the first word is the target.
    EXPECT_EQ(SplitLinkCommand("C:\\Program Files\\x.exe -a", nullptr).target, "C:\\Program");
    // Empty arguments add no trailing blank to the target.
    EXPECT_EQ(JoinLinkCommand("C:\\P.EXE", ""), "C:\\P.EXE");
    EXPECT_EQ(JoinLinkCommand("C:\\P.EXE", "-x"), "C:\\P.EXE -x");
}

TEST(ItemRecord, BlockOfTheLogHoldsEveryField) {
    // Every field gets a value other than zero or empty, so one forgotten in either direction of
    // the conversion shows up.
    ItemRecord item;
    item.x = 1;
    item.y = 2;
    item.hotkey = 3;
    item.iconIndex = 4;
    item.minimized = 1;
    SetItemText(item.name, "Pellam");
    SetItemText(item.commandLine, "C:\\P.EXE -x");
    SetItemText(item.iconPath, "C:\\P.ICO");
    SetItemText(item.workingDirectory, "C:\\");
    // The block names some fields differently: workingDirectory becomes the default directory, and
    // minimized becomes startMinimized.
    GroupItemBlock block = ToGroupItemBlock(item);
    EXPECT_EQ(block.nameText(), "Pellam");
    EXPECT_EQ(block.commandLineText(), "C:\\P.EXE -x");
    EXPECT_EQ(block.iconPathText(), "C:\\P.ICO");
    EXPECT_EQ(block.defaultDirectoryText(), "C:\\");
    EXPECT_EQ(block.hotKey, 3);
    EXPECT_EQ(block.startMinimized, 1);
    ItemRecord back = FromGroupItemBlock(block);
    // Compares the records byte for byte, including what follows the end of each text. A
    // conversion that left stray bytes there would fail even though the texts read the same.
    EXPECT_EQ(std::memcmp(&back, &item, sizeof item), 0);
}

}  // namespace
}  // namespace pellam::installer
