// Items whose command line passes a document or a switch, made by each road
// the installer has: shell links, a Program Manager of its own over DDE (the
// stand-in, whose journal shows the command as sent), and Wine's shell read
// as a Program Manager over DDE (whose parser then writes the link).

#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>

#include "installer/groups/group_service_holder.h"
#include "installer/groups/progman_groups.h"
#include "installer/groups/shell_link_groups.h"
#include "tests/installer_groups/groups_test_support.h"

namespace pellam::installer::test {
namespace {

using pellam::test::ScratchDirectory;
using pellam::test::WriteWholeFile;

// {dir} stands for the scratch directory, {win} for the Windows directory.
struct ItemCase {
    const char* name;
    const char* commandLine;
    const char* program;  // the link's target, long form; empty: found as notepad.exe is
    const char* arguments;
};

void PrintTo(const ItemCase& item, std::ostream* os) { *os << item.name; }

const ItemCase kCases[] = {
    {"ProgramAndDocumentWithBlanks", "notepad.exe \"{dir}\\Tiny App\\doc\\read me.txt\"", "",
     "\"{dir}\\Tiny App\\doc\\read me.txt\""},
    {"ProgramWithItsPathAndASwitch", "{win}\\notepad.exe /p readme.txt", "{win}\\notepad.exe", "/p readme.txt"},
    {"QuotedProgramAndQuotedDocument", "\"{win}\\notepad.exe\" \"{dir}\\Tiny App\\doc\\read me.txt\"",
     "{win}\\notepad.exe", "\"{dir}\\Tiny App\\doc\\read me.txt\""},
    {"ProgramWithBlanksQuotedAndASwitch", "\"{dir}\\Tiny App\\tiny app.exe\" -x", "{dir}\\Tiny App\\tiny app.exe",
     "-x"},
    {"ProgramWithBlanksUnquotedAndADocument", "{dir}\\Tiny App\\tiny app.exe {dir}\\readme.txt",
     "{dir}\\Tiny App\\tiny app.exe", "{dir}\\readme.txt"},
};

std::string Replaced(std::string text, const std::string& dir) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{dir}", dir}, {"{win}", windows}}) {
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

std::string LongForm(const std::string& path) {
    char full[MAX_PATH] = {};
    DWORD length = GetLongPathNameA(path.c_str(), full, sizeof full);
    return length > 0 && length < sizeof full ? std::string(full) : path;
}

std::string ShortForm(const std::string& path) {
    char shortPath[MAX_PATH] = {};
    DWORD length = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    return length > 0 && length < sizeof shortPath ? std::string(shortPath) : path;
}

bool SamePath(const std::string& a, const std::string& b) {
    return lstrcmpiA(LongForm(a).c_str(), LongForm(b).c_str()) == 0;
}

class ItemWithArguments : public ::testing::TestWithParam<ItemCase> {
protected:
    void SetUp() override {
        const std::string app = scratch.file("Tiny App");
        CreateDirectoryA(app.c_str(), nullptr);
        CreateDirectoryA((app + "\\doc").c_str(), nullptr);
        WriteWholeFile(app + "\\doc\\read me.txt", "read me\r\n");
        WriteWholeFile(app + "\\tiny app.exe", "MZ");
        WriteWholeFile(scratch.file("readme.txt"), "read me\r\n");
        commandLine = Replaced(GetParam().commandLine, scratch.path());
        arguments = Replaced(GetParam().arguments, scratch.path());
        if (*GetParam().program) {
            program = Replaced(GetParam().program, scratch.path());
        } else {
            char found[MAX_PATH] = {};
            SearchPathA(nullptr, "notepad.exe", nullptr, sizeof found, found, nullptr);
            program = found;
        }
    }

    void ExpectLink(const std::string& file) {
        LinkOnDisk link = ReadLinkOnDisk(file);
        ASSERT_TRUE(link.loaded) << file;
        EXPECT_TRUE(SamePath(link.target, program)) << "target " << link.target << ", expected " << program;
        EXPECT_EQ(link.arguments, arguments);
    }

    ScratchDirectory scratch;
    std::string commandLine, program, arguments;
};

TEST_P(ItemWithArguments, AsAShellLink) {
    ScratchDirectory programs;
    GroupServiceSettings settings;
    settings.programsFolder = programs.path();
    ShellLinkGroups links(settings);
    ASSERT_TRUE(links.Open(false));
    ASSERT_TRUE(links.CreateGroup("TinyApp"));
    ASSERT_TRUE(links.ShowGroup("TinyApp", 9));
    EXPECT_TRUE(links.AddItem("TinyApp Readme", commandLine, "", 0, ""));
    ExpectLink(programs.file("TinyApp\\TinyApp Readme.lnk"));
    links.Close(false);
}

// The stand-in keeps the command as it came: the program unquoted (in its
// short form where it has blanks), its arguments after it as they were.
TEST_P(ItemWithArguments, ThroughAProgramManager) {
    ProgmanPeer peer;
    ASSERT_TRUE(peer.started());
    ProgmanGroups groups(peer.settings());
    ASSERT_TRUE(groups.Open(false));
    ASSERT_TRUE(groups.CreateGroup("TinyApp"));
    EXPECT_TRUE(groups.AddItem("TinyApp Readme", commandLine, "", 0, ""));
    groups.Close(false);
    const std::string sent = "[AddItem(" + ShortForm(program) + " " + arguments + ",\"TinyApp Readme\",,0)] -> ok";
    EXPECT_NE(peer.journal().find(sent), std::string::npos) << "expected " << sent << "\nin\n" << peer.journal();
}

// Wine's shell answers as a Program Manager but refuses every AddItem whose
// command line has arguments (in any quoting); the group service takes the
// links road when the shell answers, and the item is there with them.
TEST_P(ItemWithArguments, ThroughTheGroupServiceWhereWinesShellAnswers) {
    GroupServiceSettings settings;
    settings.ddeTimeoutMs = 3000;
    SetGroupServiceSettings(settings);
    ASSERT_TRUE(AcquireGroupService());
    ProgramGroupService* service = CurrentGroupService();
    auto programs = ProgramsFolderFromRegistry();
    ASSERT_TRUE(programs);
    const std::string group = UniqueName("Pellam Arguments ");
    ASSERT_TRUE(service->CreateGroup(group));
    ASSERT_TRUE(service->ShowGroup(group, 9));
    EXPECT_TRUE(service->AddItem("TinyApp Readme", commandLine, "", 0, ""));
    ExpectLink(*programs + "\\" + group + "\\TinyApp Readme.lnk");
    EXPECT_TRUE(service->DeleteGroup(group));
    ReleaseGroupService(false);
    SetGroupServiceSettings(GroupServiceSettings());
    CloseWindowsTitled(group);
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemWithArguments, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellam::installer::test
