#include "calls/SipCall.h"
#include "core/Log.h"
#include "tests/calls/CallsFixture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testkit::Seconds;

// Runs in a fresh folder holding the default "Capture Files" and "Record Files" folders.
class ConnectionCaptureTest : public testkit::CallsTest {
protected:
    void SetUp() override {
        CallsTest::SetUp();
        m_previous = fs::current_path();
        fs::create_directory(dir / "Capture Files");
        fs::create_directory(dir / "Record Files");
        fs::current_path(dir.Path());
        SetCreatedFileCount(0);
    }
    void TearDown() override {
        fs::current_path(m_previous);
        SetCreatedFileCount(0);
        CallsTest::TearDown();
    }

    static std::shared_ptr<CSipCall> Call(const std::string& party) {
        auto call = std::make_shared<CSipCall>();
        call->SetSourceID(party);
        return call;
    }

    // One frame row of `size` bytes, as the IP thread hands it over.
    static void Frame(CDataConnection& connection, size_t size, double seconds) {
        const std::vector<uint8_t> bytes(size, static_cast<uint8_t>(size));
        connection.AddPackets(
            std::make_shared<CAPO>("192.0.2.1", 5060, "192.0.2.2", 5060, 17, nullptr), bytes.data(),
            static_cast<int>(size), CDataConnection::kFrameRowType, "frame", "192.0.2.1", 5060,
            "192.0.2.2", 5060, Seconds(seconds), 0);
    }

    testkit::TempDir dir;

private:
    fs::path m_previous;
};

TEST_F(ConnectionCaptureTest, ThreeFramesMakeA266ByteFileNamedAfterTheParty) {
    auto call = Call("alice");
    Frame(*call, 60, 1000.25);
    Frame(*call, 70, 1001);
    Frame(*call, 80, 1002);
    ASSERT_EQ(call->SaveCapture(nullptr), 1);
    const auto files = testkit::FilesIn("Capture Files");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::file_size(files[0]), 266u);
    const std::string name = files[0].filename().string();
    const std::string stamp = Seconds(1000.25).FormatCompact();
    EXPECT_EQ(name.substr(0, 6 + stamp.size() + 1), "alice " + stamp + " ");
    EXPECT_EQ(name.size(), std::string("alice ").size() + 17 + 1 + 3 + 5);
    EXPECT_EQ(name.substr(name.size() - 5), ".Vora");
    EXPECT_EQ(name[6 + 17 + 1], '0');

    const std::string content = testkit::ReadFile(files[0]);
    EXPECT_EQ(content.substr(0, 20), "KMVQRTLZXBDPHN010203");
    EXPECT_EQ(static_cast<uint8_t>(content[20]), 60);
    // Seconds and microseconds after the first frame.
    EXPECT_EQ(static_cast<uint8_t>(content[24 + 60]), 1000 & 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(content[28 + 60]), 250000 & 0xFF);

    // One capture per connection.
    EXPECT_EQ(call->SaveCapture(nullptr), 0);
}

TEST_F(ConnectionCaptureTest, NothingIsWrittenWithoutRowsOrPastTheFileLimit) {
    EXPECT_EQ(Call("alice")->SaveCapture(nullptr), 0);
    auto call = Call("bob");
    Frame(*call, 60, 1);
    SetCreatedFileCount(static_cast<uint64_t>(GetMaxFileCount()) + 1);
    EXPECT_EQ(call->SaveCapture(nullptr), 0);
    EXPECT_EQ(call->OpenRecordFile(), 0);
    EXPECT_TRUE(testkit::FilesIn("Capture Files").empty());
    EXPECT_TRUE(testkit::FilesIn("Record Files").empty());
}

TEST_F(ConnectionCaptureTest, HostilePartyNamesStayInTheFolder) {
    const std::string names[] = {"../../etc/passwd", "..", std::string("a\0b", 3), "x\ny\\z:w",
                                 std::string(300, 'p')};
    for (const std::string& party : names) {
        auto call = Call(party);
        Frame(*call, 60, 1);
        ASSERT_EQ(call->SaveCapture(nullptr), 1) << party;
    }
    const auto files = testkit::FilesIn("Capture Files");
    EXPECT_EQ(files.size(), std::size(names));
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name[0], '.');
        EXPECT_LE(name.size(), CDataConnection::kMaxPartyNameLength + 27);
    }
    EXPECT_EQ(CDataConnection::SafePartyName("../a/b"), "___a_b");
}

TEST_F(ConnectionCaptureTest, SameNamesNeverOverwriteEachOther) {
    // More captures of one party and one instant than one try's suffixes can keep apart.
    for (int i = 0; i < 40; ++i) {
        auto call = Call("carol");
        Frame(*call, 60 + i, 5);
        ASSERT_EQ(call->SaveCapture(nullptr), 1);
    }
    EXPECT_EQ(testkit::FilesIn("Capture Files").size(), 40u);
}

TEST_F(ConnectionCaptureTest, ARecordFileStartedMidCallHoldsTheEarlierFrames) {
    auto call = Call("dave");
    Frame(*call, 60, 1);
    Frame(*call, 70, 2);
    ASSERT_EQ(call->OpenRecordFile(), 1);
    EXPECT_TRUE(call->IsRecording());
    EXPECT_EQ(call->OpenRecordFile(), 0);
    Frame(*call, 80, 3);
    // Enough later frames to pass the flush level more than once.
    for (int i = 0; i < 200; ++i)
        Frame(*call, 1000, 4 + i);
    call->Complete();
    EXPECT_FALSE(call->IsRecording());
    const auto files = testkit::FilesIn("Record Files");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::file_size(files[0]), 266u + 200u * (1000u + 12u));
    EXPECT_EQ(files[0].string(), call->GetRecordFileName());
}

TEST_F(ConnectionCaptureTest, AWatchOpensTheRecordFileWhenRecordWatchesIsOn) {
    Configuration.SetRecordWatches(true);
    auto call = Call("gina");
    Frame(*call, 60, 1);
    call->SetWatched();
    EXPECT_TRUE(call->IsRecording());
    call->CloseRecordFile();
    Configuration.SetRecordWatches(false);
    auto other = Call("hal");
    other->SetWatched();
    EXPECT_FALSE(other->IsRecording());
}

TEST_F(ConnectionCaptureTest, AFrameLargerThanTheBufferIsStillRecorded) {
    auto call = Call("erin");
    ASSERT_EQ(call->OpenRecordFile(), 1);
    Frame(*call, 100, 1);
    Frame(*call, 70000, 2);
    Frame(*call, 60000, 3);
    EXPECT_EQ(call->CloseRecordFile(), 1);
    const auto files = testkit::FilesIn("Record Files");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::file_size(files[0]), 20u + 100 + 70000 + 60000 + 3 * 12);
    EXPECT_EQ(call->RecordPacket(reinterpret_cast<const uint8_t*>("x"), 1, Seconds(4)), 0);
}

TEST_F(ConnectionCaptureTest, AnUnwritablePathIsReportedNotReturnedAsSuccess) {
    auto call = Call("frank");
    Frame(*call, 60, 1);
    EXPECT_EQ(call->SaveCapture("No Such Folder/file.Vora"), 0);
    EXPECT_EQ(log.Occurrences("Could Not Create Capture File 'No Such Folder/file.Vora'"), 1);
    EXPECT_FALSE(call->IsCaptureSaved());
    EXPECT_EQ(call->SaveCapture("/dev/full"), 0);
    EXPECT_EQ(log.Occurrences("Could Not Write Capture File '/dev/full'"), 1);
}

} // namespace
