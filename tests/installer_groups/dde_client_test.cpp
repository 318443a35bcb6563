// The DDE client against the Program Manager stand-in: connecting, commands
// and their acknowledgements, requests, refusals, stray acknowledgements and
// time-outs.

#include <gtest/gtest.h>

#include <dde.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "installer/dderaw/dde_client.h"
#include "tests/installer_groups/groups_test_support.h"

namespace pellam::installer::test {
namespace {

// Walks through one conversation from connecting to its end, including the client's hidden window
// and what the server sees of it.
TEST(DdeClient, ConnectsThroughItsHiddenWindowAndEndsTheConversation) {
    ProgmanPeer peer;
    ASSERT_TRUE(peer.started());
    DdeClient client(2000);
    ASSERT_TRUE(client.Connect(peer.service(), peer.service()));
    EXPECT_EQ(client.server(), peer.window());
    char className[64] = "";
    GetClassNameA(client.window(), className, sizeof className);
    EXPECT_STREQ(className, "CVDDEHiddenWindowClass");
    EXPECT_FALSE(IsWindowVisible(client.window()));
    // The handle is kept because the window has to be checked after Terminate has destroyed it.
    HWND hidden = client.window();
    client.Terminate();
    EXPECT_FALSE(client.connected());
    EXPECT_FALSE(IsWindow(hidden));
    EXPECT_TRUE(pellam::test::WaitForFileContaining(peer.journalPath(), "terminate", std::chrono::seconds(5)));
    EXPECT_FALSE(client.Execute("[CreateGroup(\"x\")]"));
}

TEST(DdeClient, NoServerNoConnection) {
    DdeClient client(500);
    // The made-up unique service name keeps a real Program Manager on the machine from answering.
    // Without a connection, a request gives an empty result.
    EXPECT_FALSE(client.Connect(UniqueName("PELLAMNOBODY"), "PROGMAN"));
    EXPECT_FALSE(client.connected());
    EXPECT_FALSE(client.Request("GROUPS"));
}

TEST(DdeClient, CommandsAcknowledgedPositivelyAndNegatively) {
    ProgmanPeer peer;
    ASSERT_TRUE(peer.started());
    DdeClient client(2000);
    ASSERT_TRUE(client.Connect(peer.service(), peer.service()));
    EXPECT_TRUE(client.Execute("[CreateGroup(\"Alpha\")]"));
    EXPECT_FALSE(client.Execute("[ShowGroup(\"Missing\", 1)]"));
    EXPECT_FALSE(client.Execute("[NoSuchCommand(1)]"));
    // The same conversation must still carry commands after two refusals, and the group created at
    // the start must still be there.
    EXPECT_TRUE(client.Execute("[ShowGroup(\"Alpha\", 1)]"));
    const std::string journal = peer.journal();
    EXPECT_NE(journal.find("execute [CreateGroup(\"Alpha\")] -> ok"), std::string::npos) << journal;
    EXPECT_NE(journal.find("execute [ShowGroup(\"Missing\", 1)] -> refused"), std::string::npos) << journal;
}

// The stand-in's data asks for an acknowledgement; with --extra-ack it also
// posts one more acknowledgement after its data, as Wine's shell does, which
// must not pass for the answer to what follows.
TEST(DdeClient, RequestsAnsweredAcknowledgedAndStrayAcknowledgementsIgnored) {
    ProgmanPeer peer({"--extra-ack"});
    ASSERT_TRUE(peer.started());
    DdeClient client(2000);
    ASSERT_TRUE(client.Connect(peer.service(), peer.service()));
    ASSERT_TRUE(client.Execute("[CreateGroup(\"Alpha\")]"));
    ASSERT_TRUE(client.Execute("[CreateGroup(\"Beta\")]"));
    // Each request leaves an extra acknowledgement behind. If the client took it for the answer to
    // the next message, the results of the following calls would be wrong; three rounds also show
    // that leftovers do not pile up.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(client.Request("GROUPS").value_or("(nothing)"), "Alpha\r\nBeta\r\n");
        EXPECT_TRUE(client.Execute("[ShowGroup(\"Alpha\", 1)]"));
        EXPECT_FALSE(client.Request("NoSuchGroup"));
    }
    EXPECT_NE(peer.journal().find("data acknowledged 8000"), std::string::npos) << peer.journal();
}

TEST(DdeClient, SilentServerTimesOutWithinItsTime) {
    ProgmanPeer peer({"--ignore-executes"});
    ASSERT_TRUE(peer.started());
    DdeClient client(300);
    ASSERT_TRUE(client.Connect(peer.service(), peer.service()));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Execute("[CreateGroup(\"Alpha\")]"));
    auto took = std::chrono::steady_clock::now() - start;
    // The lower bound lies 50 ms under the client's 300 ms, which allows for coarse timers; it
    // proves that the client really waited. The upper one is wide enough for a slow machine.
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    // The conversation goes on: requests are still answered.
    EXPECT_TRUE(client.Request("GROUPS"));
}

TEST(DdeClient, ServerThatGoesAwayEndsTheWaitEarly) {
    auto peer = std::make_unique<ProgmanPeer>(std::vector<std::string>{"--ignore-executes"});
    ASSERT_TRUE(peer->started());
    DdeClient client(5000);
    ASSERT_TRUE(client.Connect(peer->service(), peer->service()));
    HWND server = client.server();
    // The message names the client's window as its sender, so the server takes the conversation as
    // ended by the client and answers with a terminate of its own. That answer has to end the wait
    // in Execute.
    PostMessageA(server, WM_DDE_TERMINATE, (WPARAM)client.window(), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Execute("[CreateGroup(\"Alpha\")]"));
    // The client would wait 5000 ms for an acknowledgement, so returning within 4000 shows that
    // the wait was cut short and did not run out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

// A wrong command line ends the stand-in before it has a window or a DDE
// service: nothing answers in its name.
TEST(ProgmanPeerCommandLine, WrongOneIsRefusedBeforeAnythingAnswers) {
    const std::string usage =
        "usage: progmanpeer [--service NAME] [--class NAME] [--journal FILE] [--extra-ack] [--refuse-items]\n"
        "                   [--ignore-executes] [--silent-after-additem] [--hidden]\n";
    const std::string service = UniqueName("PELLAMREFUSED");
    const std::string windowClass = UniqueName("PellamRefusedPeer");
    const std::string known = " --service " + service + " --class " + windowClass;
    struct Case {
        const char* name;
        std::string arguments;  // after the program's name
        int status;
        std::string output, errors;
    } cases[] = {
        {"Help", " --help", 0, usage, ""},
        {"UnknownOption", known + " --hiden", 2, "", "progmanpeer: unknown option \"--hiden\"\n" + usage},
        {"StrayWord", known + " PROGMAN", 2, "", "progmanpeer: unknown option \"PROGMAN\"\n" + usage},
        {"MissingValue", known + " --journal", 2, "", "progmanpeer: --journal needs a value\n" + usage},
        {"EmptyValue", known + " --journal \"\"", 2, "", "progmanpeer: --journal needs a value\n" + usage},
    };
    const std::string program = pellam::test::BuildDirectory() + "\\installer\\companions\\progmanpeer.exe";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pellam::test::ChildOptions options;
        options.argv = {program};
        options.rawCommandLine = "\"" + program + "\"" + c.arguments;
        auto peer = pellam::test::ChildProcess::Start(options);
        ASSERT_TRUE(peer);
        EXPECT_EQ(peer->waitForExit(std::chrono::seconds(10)), c.status);
        auto lines = [](std::string text) {
            text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
            return text;
        };
        if (!c.output.empty()) {
            EXPECT_TRUE(peer->waitForOutput("[--hidden]", std::chrono::seconds(5)));
        }
        if (!c.errors.empty()) {
            EXPECT_TRUE(peer->waitForErrors("[--hidden]", std::chrono::seconds(5)));
        }
        EXPECT_EQ(lines(peer->output()), c.output);
        EXPECT_EQ(lines(peer->errors()), c.errors);
        EXPECT_EQ(FindWindowA(windowClass.c_str(), nullptr), nullptr);
        DdeClient client(500);
        EXPECT_FALSE(client.Connect(service, service));
    }
}

}  // namespace
}  // namespace pellam::installer::test
