// The DDE client against the Program Manager stand-in: connecting, commands
// and their acknowledgements, requests, refusals, stray acknowledgements and
// time-outs.

#include <gtest/gtest.h>

#include <dde.h>

#include <chrono>
#include <memory>

#include "installer/dderaw/dde_client.h"
#include "tests/installer_groups/groups_test_support.h"

namespace pellam::installer::test {
namespace {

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
    HWND hidden = client.window();
    client.Terminate();
    EXPECT_FALSE(client.connected());
    EXPECT_FALSE(IsWindow(hidden));
    EXPECT_TRUE(pellam::test::WaitForFileContaining(peer.journalPath(), "terminate", std::chrono::seconds(5)));
    EXPECT_FALSE(client.Execute("[CreateGroup(\"x\")]"));
}

TEST(DdeClient, NoServerNoConnection) {
    DdeClient client(500);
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
    PostMessageA(server, WM_DDE_TERMINATE, (WPARAM)client.window(), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Execute("[CreateGroup(\"Alpha\")]"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

}  // namespace
}  // namespace pellam::installer::test
