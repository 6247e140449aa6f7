// The peer file and the local peer's identity across runs, and the one-line form of a peer.
#include "peer/LocalPeer.h"

#include "core/Configuration.h"
#include "peer/PeerObject.h"
#include "peer/PeerTexts.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class PeerFileTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    std::string path = (dir / "Vantora.prs").string();

    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    static PeerIdentity Made(const std::string& id) {
        PeerIdentity identity = CLocalPeer::MakeIdentity("host", "127.0.0.1");
        identity.id = id;
        return identity;
    }
};

TEST_F(PeerFileTest, SavedIdentityLoadsBackInTheSameInstanceOnly) {
    CPeerObject saved("Vantora", "p-1", "127.0.0.4", "Probe One");
    saved.SetPort(5998);
    saved.SetType(PEER_TYPE_PROBE);
    saved.SetLifespan(PEER_LIFESPAN_PERMANENT);
    saved.SetPrivacy(PEER_PRIVACY_PUBLIC);
    saved.SetMode(PEER_MODE_ANALYZE_NETWORK);
    saved.SetReportingStation("Station 4");
    ASSERT_EQ(saved.SavePeerFile(path, 1), 1);
    const std::string text = testkit::ReadFile(path);
    EXPECT_NE(text.find("[Instance 1]"), std::string::npos);
    const size_t name = text.find("Peer Name=Probe One");
    const size_t station = text.find("Reporting Station=Station 4");
    EXPECT_NE(name, std::string::npos);
    EXPECT_LT(name, text.find("Peer Mode=8"));
    EXPECT_LT(text.find("Peer Mode=8"), station);

    CPeerObject loaded;
    ASSERT_EQ(loaded.LoadPeerFile(path, 1), 1);
    EXPECT_EQ(loaded.GetIdentity(), saved.GetIdentity());
    std::string id;
    loaded.GetDictionary().Lookup("LOCAL-ID", id);
    EXPECT_EQ(id, "p-1");

    CPeerObject other;
    EXPECT_EQ(other.LoadPeerFile(path, 2), 0);
    EXPECT_EQ(other.LoadPeerFile((dir / "none.prs").string(), 1), 0);
}

TEST_F(PeerFileTest, AMissingTextKeyIsLoggedAndKeepsTheMember) {
    Write("[Instance 1]\nPeer ID=p-2\nPeer Address=127.0.0.2\nReporting Station=S\n"
          "Peer Port=notanumber\n");
    testkit::ScopedLogCapture log;
    CPeerObject peer(nullptr, nullptr, nullptr, "Old Name");
    EXPECT_EQ(peer.LoadPeerFile(path, 1), 1);
    EXPECT_EQ(peer.GetDisplayName(), "Old Name");
    EXPECT_EQ(peer.GetId(), "p-2");
    EXPECT_EQ(log.Count("Error querying peer file '" + path +
                        "' for section 'Instance 1', tag 'Peer Name'."),
              1);
}

// The identity a run makes is saved at once and is the next run's; another instance makes one
// of its own beside it.
TEST_F(PeerFileTest, TheLocalPeerKeepsItsIdentityAcrossRunsOfOneInstance) {
    CLocalPeer first;
    first.Start(path, 1, Made("made-1"));
    EXPECT_EQ(first.GetFileStatus(), LoadStatus::Read);
    EXPECT_EQ(first.GetPeer()->GetId(), "made-1");
    EXPECT_EQ(first.GetPeer()->GetApplicationName(), "Vantora");
    first.Stop();

    CLocalPeer again;
    again.Start(path, 1, Made("made-again"));
    EXPECT_EQ(again.GetPeer()->GetId(), "made-1");

    CLocalPeer second;
    second.Start(path, 2, Made("made-2"));
    EXPECT_EQ(second.GetPeer()->GetId(), "made-2");
    CLocalPeer secondAgain;
    secondAgain.Start(path, 2, Made("made-x"));
    EXPECT_EQ(secondAgain.GetPeer()->GetId(), "made-2");
    CLocalPeer firstAgain;
    firstAgain.Start(path, 1, Made("made-y"));
    EXPECT_EQ(firstAgain.GetPeer()->GetId(), "made-1");

    // A changed identity is the next run's too.
    firstAgain.GetPeer()->SetDisplayName("Renamed");
    EXPECT_TRUE(firstAgain.SaveIfChanged());
    CLocalPeer renamed;
    renamed.Start(path, 1, Made("made-z"));
    EXPECT_EQ(renamed.GetPeer()->GetDisplayName(), "Renamed");
}

// A file the run cannot use is said so and left alone, until the identity is changed. A damaged
// file is then written over with the new identity; a folder where the file should be cannot be
// read, so nothing is written into its place even then, and the failed save is logged.
TEST_F(PeerFileTest, AnUnusablePeerFileGivesDefaultsAndIsKeptUntilTheIdentityChanges) {
    struct BadFile {
        const char* name;
        std::string text; // the file's text; empty for a folder in its place
        LoadStatus status;
        bool savedOnChange;
    };
    const BadFile cases[] = {
        {"malformed", std::string("[Instance 1]\nPeer ID=kept\n") + std::string(3, '\0') + "binary",
         LoadStatus::Malformed, true},
        {"a folder in its place", "", LoadStatus::Unreadable, false},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const bool folder = c.text.empty();
        if (folder)
            fs::create_directory(path);
        else
            Write(c.text);
        testkit::ScopedLogCapture log;
        CLocalPeer peer;
        peer.Start(path, 1, Made("made"));
        EXPECT_EQ(peer.GetPeer()->GetId(), "made");
        EXPECT_EQ(peer.GetFileStatus(), c.status);
        EXPECT_EQ(log.Count("Peer file '" + path + "' cannot be used"), 1);
        EXPECT_TRUE(peer.SaveIfChanged());
        if (folder)
            EXPECT_TRUE(fs::is_directory(path));
        else
            EXPECT_EQ(testkit::ReadFile(path), c.text);

        peer.GetPeer()->SetDisplayName("Changed");
        EXPECT_EQ(peer.SaveIfChanged(), c.savedOnChange);
        if (c.savedOnChange) {
            EXPECT_NE(testkit::ReadFile(path).find("Peer Name=Changed"), std::string::npos);
        } else {
            EXPECT_TRUE(fs::is_directory(path));
            EXPECT_EQ(log.Count("Peer file '" + path +
                                "': the identity of the local peer could not be saved."),
                      1);
        }
        fs::remove_all(path);
    }
}

TEST(PeerLine, FormatAndParseTable) {
    struct LineCase {
        const char* text;
        bool result;
        PeerIdentity after; // from a peer that held name "n0", id "i0", address "a0", port 1
    };
    const PeerIdentity before{"n0", "i0", "a0", 1, 100, 0, 1, 999, ""};
    const LineCase cases[] = {
        {"Name\tid\t127.0.0.1\t998\t5\t1\t2\n",
         true,
         {"Name", "id", "127.0.0.1", 998, 5, 1, 2, 999, ""}},
        {"no tab at all", false, before},
        {"Only\tname", true, {"Only", "i0", "a0", 1, 100, 0, 1, 999, ""}},
        {"N\tI\tA\tx\t1\t1\t1", false, {"N", "I", "A", 0, 1, 1, 1, 999, ""}},
        {"N\t\tA\t9\t", false, {"N", "", "A", 9, 100, 0, 1, 999, ""}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.text);
        CPeerObject peer;
        peer.SetIdentity(before);
        EXPECT_EQ(peer.ParsePeerLine(c.text), c.result);
        EXPECT_EQ(peer.GetIdentity(), c.after);
    }

    CPeerObject peer(nullptr, nullptr, "127.0.0.1", "Name");
    peer.SetPort(998);
    std::string line;
    EXPECT_TRUE(peer.FormatPeerLine(line));
    EXPECT_EQ(line, "Name\t\t127.0.0.1\t998\t100\t0\t1\n");
    CPeerObject nameless;
    EXPECT_FALSE(nameless.FormatPeerLine(line));
}

// The mode read from the file is set as SetMode sets it: a peer with members tells its status
// subscribers.
TEST_F(PeerFileTest, AModeReadFromTheFilePublishesOnAGroupedPeer) {
    Write("[Instance 3]\nPeer Name=N\nPeer ID=I\nPeer Address=127.0.0.1\nReporting Station=S\n"
          "Peer Mode=9\n");
    const CPeerObject::Handle peer = CPeerObject::Create();
    peer->AddMember(CPeerObject::Create(nullptr, "member"));
    ASSERT_EQ(peer->LoadPeerFile(path, 3), 1);
    EXPECT_EQ(peer->GetMode(), PEER_MODE_RECORD_ONLY);
    EXPECT_EQ(peer->GetPublicationCount(), 1);
    ASSERT_EQ(peer->LoadPeerFile(path, 3), 1);
    EXPECT_EQ(peer->GetPublicationCount(), 1);
}

} // namespace
