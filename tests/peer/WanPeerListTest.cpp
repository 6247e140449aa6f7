// The static WAN peer list: the check of one line, loading (duplicates by address dropped, the
// connects it asks for), saving (the merge with the file) and a file's round trip.
#include "peer/WanPeerList.h"

#include "core/ViewMessages.h"
#include "peer/PeerObject.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

struct LineCase {
    const char* line;
    bool valid;
    const char* name;
    const char* address;
    const char* port;
};

constexpr LineCase kLines[] = {
    {"east:10.1.2.3:998", true, "east", "10.1.2.3", "998"},
    {"  east:10.1.2.3:998 \t", true, "east", "10.1.2.3", "998"},
    {":10.1.2.3:998", true, "", "10.1.2.3", "998"},
    {"east:10.1.2.3:65535", true, "east", "10.1.2.3", "65535"},
    {"east:10.1.2.3:0", false, "east", "10.1.2.3", "0"},
    {"east:10.1.2.3:99x", false, "east", "10.1.2.3", "99x"},
    {"east:10.1.2.3:65536", false, "east", "10.1.2.3", "65536"},
    {"east:10.1.2.3:", false, "east", "10.1.2.3", ""},
    {"east:peer.example:998", false, "east", "peer.example", "998"},
    {"east:127.0.0.1:998", false, "east", "127.0.0.1", "998"},
    {"east:0.0.0.0:998", false, "east", "0.0.0.0", "998"},
    {"east:10.1.2.256:998", false, "east", "10.1.2.256", "998"},
    {"a:b:10.1.2.3:998", false, "a", "b", "10.1.2.3:998"},
    {"east:10.1.2.3:998:1", false, "east", "10.1.2.3", "998:1"},
    {"east", false, "", "", ""},
    {"east:10.1.2.3", false, "east", "", ""},
    {"", false, "", "", ""},
};

class WanPeerLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(WanPeerLineTest, SplitsAndChecks) {
    const LineCase& c = GetParam();
    std::string name, address, port;
    EXPECT_EQ(CWanPeerList::ParseStaticPeerAddress(c.line, name, address, port), c.valid);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(address, c.address);
    EXPECT_EQ(port, c.port);
}

INSTANTIATE_TEST_SUITE_P(Lines, WanPeerLineTest, ::testing::ValuesIn(kLines));

class WanPeerListTest : public ::testing::Test {
protected:
    void Write(const std::string& text) { std::ofstream(path) << text; }
    std::string Read() const {
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }
    testkit::TempDir dir;
    std::string path = (dir / "PeerAddresses.lst").string();
};

TEST_F(WanPeerListTest, LoadingKeepsTheFirstLineOfAnAddressAndDropsBadLines) {
    Write("east:10.1.2.3:998\nbad line\nwest:10.1.2.4:998\neast2:10.1.2.3:999\n\n"
          "local:127.0.0.1:998\n" +
          std::string(2000, 'x') + ":10.1.2.9:998\n");
    CWanPeerList list;
    ASSERT_EQ(list.Load(path, nullptr, false), 1);
    EXPECT_EQ(list.GetLines(),
              (std::vector<std::string>{"east:10.1.2.3:998", "west:10.1.2.4:998"}));
    ASSERT_EQ(list.GetEntries().size(), 2u);
    EXPECT_EQ(list.GetEntries()[1].port, 998);
}

TEST_F(WanPeerListTest, AMissingFileLoadsNothing) {
    CWanPeerList list;
    EXPECT_EQ(list.Load((dir / "none.lst").string(), nullptr, true), 0);
    EXPECT_TRUE(list.GetLines().empty());
}

TEST_F(WanPeerListTest, LoadingWithConnectAsksForEveryPeerNoMemberReaches) {
    Write("east:10.1.2.3:998\nwest:10.1.2.4:998\nnorth:10.1.2.5:998\n");
    auto group = CPeerObject::Create();
    auto west = CPeerObject::Create(nullptr, "west", "10.1.2.4");
    west->SetTCPLink(1);
    west->SetContactAddress("10.1.2.4");
    west->SetContactPort(998);
    group->AddMember(west);
    // Reached, but at another port: still asked for.
    auto north = CPeerObject::Create(nullptr, "north", "10.1.2.5");
    north->SetTCPLink(1);
    north->SetContactAddress("10.1.2.5");
    north->SetContactPort(999);
    group->AddMember(north);
    auto sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed(sink);
    CWanPeerList list;
    ASSERT_EQ(list.Load(path, group.get(), true), 1);
    const auto asked = sink->Objects<std::string>(PM_SEND_PEER_CONNECT);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(*asked[0], "10.1.2.3");
    EXPECT_EQ(*asked[1], "10.1.2.5");
    EXPECT_EQ(sink->Messages()[0].wParam, 998);
}

TEST_F(WanPeerListTest, SavingWithMergeKeepsTheLinesOnlyTheFileHeld) {
    Write("east:10.1.2.3:998\n");
    CWanPeerList list;
    ASSERT_TRUE(list.Add("west:10.1.2.4:998"));
    EXPECT_FALSE(list.Add("west:10.1.2.4:998"));
    ASSERT_EQ(list.Save(path, true), 1);
    EXPECT_EQ(Read(), "west:10.1.2.4:998\neast:10.1.2.3:998\n");
    // Without the merge the list is the file.
    CWanPeerList other;
    other.Add("south:10.1.2.6:998");
    ASSERT_EQ(other.Save(path, false), 1);
    EXPECT_EQ(Read(), "south:10.1.2.6:998\n");
}

TEST_F(WanPeerListTest, AFileRoundTrips) {
    const std::string text = "east:10.1.2.3:998\nwest:10.1.2.4:1998\n:10.1.2.5:2998\n";
    Write(text);
    CWanPeerList list;
    ASSERT_EQ(list.Load(path, nullptr, false), 1);
    ASSERT_EQ(list.Save(path, false), 1);
    EXPECT_EQ(Read(), text);
    CWanPeerList again;
    ASSERT_EQ(again.Load(path, nullptr, false), 1);
    EXPECT_EQ(again.GetLines(), list.GetLines());
}

TEST_F(WanPeerListTest, AFileThatCannotBeMadeSavesNothing) {
    CWanPeerList list;
    list.Add("east:10.1.2.3:998");
    EXPECT_EQ(list.Save((dir / "no-folder" / "x.lst").string(), false), 0);
}

} // namespace
