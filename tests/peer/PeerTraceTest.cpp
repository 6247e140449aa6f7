// "PeerTrace.txt": one record per message, byte for byte, only while tracing is on, with the
// secrets of the message blanked.
#include "peer/PeerTrace.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "peer/PeerObject.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::string kDashes(71, '-');

class PeerTraceTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    std::string path = (dir / "PeerTrace.txt").string();

    void TearDown() override {
        ClosePeerTrace();
        Configuration.SetTracePeerMessages(false);
        DiskWritesStopped.store(false);
    }
};

TEST_F(PeerTraceTest, NoFileAndNoRecordWhileTracingIsOff) {
    Configuration.SetTracePeerMessages(false);
    EXPECT_FALSE(OpenPeerTrace(path));
    WritePeerTrace("OPTIONS sip:x SIP/2.0\r\n\r\n", "127.0.0.1", 998, "127.0.0.2", 998, true);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ClosePeerTrace(), 0);
}

TEST_F(PeerTraceTest, RecordsAreWrittenExactlyAsTextLinesOfTheFile) {
    Configuration.SetTracePeerMessages(true);
    ASSERT_TRUE(OpenPeerTrace(path));
    EXPECT_FALSE(OpenPeerTrace((dir / "second.txt").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "second.txt"));

    const std::string message = "NOTIFY sip:p1@127.0.0.2:998 SIP/2.0\r\nCSeq: 1 NOTIFY\r\n\r\nbody";
    // 01:02:03.456
    WritePeerTrace(message, "127.0.0.1", 998, "127.0.0.2", 5000, true, 3723456);
    WritePeerTrace("IN text\n", "127.0.0.1", 998, "127.0.0.2", 5000, false, 0);
    DiskWritesStopped.store(true);
    WritePeerTrace("never written", "127.0.0.1", 998, "127.0.0.2", 5000, true, 0);
    EXPECT_EQ(ClosePeerTrace(), 1);
    EXPECT_EQ(ClosePeerTrace(), 0);

    const std::string expected =
        kDashes + "\r\n" + "[OUT] 01:02:03:456: from: 127.0.0.1:998 to: 127.0.0.2:5000\r\n" +
        "NOTIFY sip:p1@127.0.0.2:998 SIP/2.0\r\r\nCSeq: 1 NOTIFY\r\r\n\r\r\nbody" + kDashes +
        "\r\n" + kDashes + "\r\n" +
        "[IN] 00:00:00:000: from: 127.0.0.2:5000 to: 127.0.0.1:998\r\n" + "IN text\r\n" + kDashes +
        "\r\n";
    EXPECT_EQ(testkit::ReadFile(path), expected);
}

TEST_F(PeerTraceTest, SecretsOfATracedDocumentAreBlanked) {
    Configuration.SetTracePeerMessages(true);
    ASSERT_TRUE(OpenPeerTrace(path));
    CPeerObject local(nullptr, "l", "127.0.0.1");
    CPeerObject remote(nullptr, "r", "127.0.0.3");
    local.SetPort(998);
    remote.SetPort(999);
    WritePeerTraceForPeers("UPDATE\r\n\r\n<ftpsettings server=\"s\" password=\"hunter2\" />"
                           "<snmp community=\"private-c\" />",
                           &local, &remote, true);
    WritePeerTraceForPeers("", &local, &remote, true);
    WritePeerTraceForPeers("ignored", &local, nullptr, true);
    ClosePeerTrace();
    const std::string text = testkit::ReadFile(path);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(text.find("private-c"), std::string::npos);
    EXPECT_NE(text.find("password=\"***\""), std::string::npos);
    EXPECT_NE(text.find("from: 127.0.0.1:998 to: 127.0.0.3:999"), std::string::npos);
    EXPECT_EQ(text.find("ignored"), std::string::npos);
}

TEST_F(PeerTraceTest, AFileThatCannotBeMadeLeavesTracingOff) {
    Configuration.SetTracePeerMessages(true);
    EXPECT_FALSE(OpenPeerTrace((dir / "no-such-folder" / "PeerTrace.txt").string()));
    EXPECT_FALSE(IsPeerTraceOpen());
}

} // namespace
