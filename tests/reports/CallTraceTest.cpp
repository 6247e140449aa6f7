// The call trace writer's edges: which calls get no file, which kinds carry hex dumps, what a
// second trace of the same moment does to the first, and what a missing folder or a stopped disk
// does.
#include "reports/CallTrace.h"

#include "calls/SipCall.h"
#include "calls/SkinnyCall.h"
#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/LostOutputs.h"
#include "core/Statistics.h"
#include "h323/Asn1Setup.h"
#include "h323/H323Call.h"
#include "h323/H323PrintSupport.h"
#include "reports/ReportManager.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/SmallDisk.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A Q.931 Release Complete with its H.225.0 user-user information (ndpi__h323.pcap).
const std::vector<uint8_t> kReleaseComplete = {
    0x08, 0x02, 0x80, 0x01, 0x5A, 0x7E, 0x00, 0x22, 0x05, 0x25, 0xC0, 0x06, 0x00, 0x08,
    0x91, 0x4A, 0x00, 0x04, 0x58, 0x08, 0x11, 0x00, 0x24, 0xAB, 0x15, 0x72, 0x76, 0xFA,
    0x18, 0x10, 0x9A, 0x58, 0x00, 0x13, 0x21, 0xF0, 0x69, 0x90, 0x02, 0x80, 0x01, 0x00};

const std::string kInvite = "INVITE sip:bob@192.0.2.2 SIP/2.0\r\nCall-ID: trace-1\r\n\r\n";

class CallTraceTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    testkit::ScopedLogCapture log;

    void SetUp() override {
        Configuration.Load(std::string(), 1, dir.Path().string());
        g_LocalReports.SetCallTraceHexDump(true);
        g_LocalReports.SetErrorTraceHexDump(false);
        DiskWritesStopped.store(false);
    }
    void TearDown() override {
        g_LocalReports.SetErrorTraceHexDump(true);
        DiskWritesStopped.store(false);
    }

    // A call of that class holding one SIP row (none when `rows` is false).
    template <class Call>
    static std::shared_ptr<Call> MakeCall(bool rows = true) {
        auto call = std::make_shared<Call>();
        if (rows) {
            auto flow = std::make_shared<CAPO>("192.0.2.1", 5060, "192.0.2.2", 5060, 17, nullptr);
            CClock_Time time;
            time.SetTime(1'355'572'800'000'000); // noon UTC, 15 December 2012
            call->AddPackets(flow, reinterpret_cast<const uint8_t*>(kInvite.data()),
                             static_cast<int>(kInvite.size()), LAYER_SIP, "INVITE", "192.0.2.1",
                             5060, "192.0.2.2", 5060, time, 0);
        }
        return call;
    }
    std::vector<fs::path> Traces() const { return testkit::FilesIn(dir / "Trace Files"); }
};

TEST_F(CallTraceTest, CallsWithoutRowsSkinnyCallsAndUnknownKindsGetNoFile) {
    auto empty = MakeCall<CSipCall>(false);
    EXPECT_EQ(CCallTrace(*empty).SaveCallTrace(CALL_TRACE), 0);
    auto skinny = MakeCall<CSkinnyCall>();
    ASSERT_FALSE(skinny->GetPacketRows().IsEmpty());
    EXPECT_EQ(CCallTrace(*skinny).SaveCallTrace(CALL_TRACE), 0);
    auto sip = MakeCall<CSipCall>();
    EXPECT_EQ(CCallTrace(*sip).SaveCallTrace(14), 0);
    EXPECT_TRUE(Traces().empty());
}

TEST_F(CallTraceTest, HexDumpsFollowTheKindsSettingAndATraceOfTheSameMomentLosesNoFile) {
    auto call = MakeCall<CSipCall>();
    call->SetSourceID("alice");
    ASSERT_EQ(CCallTrace(*call).SaveCallTrace(CALL_TRACE), 1);
    const fs::path first = call->GetTraceFileName();
    ASSERT_EQ(CCallTrace(*call).SaveCallTrace(ERROR_TRACE), 1);
    const fs::path second = call->GetTraceFileName();
    ASSERT_EQ(CCallTrace(*call).SaveCallTrace(CALL_TRACE), 1);
    const fs::path third = call->GetTraceFileName();
    EXPECT_EQ(Traces().size(), 3u);

    EXPECT_EQ(first.parent_path(), dir / "Trace Files");
    EXPECT_EQ(first.filename().string().rfind("alice12152012", 0), 0u) << first;
    EXPECT_EQ(first.extension(), ".trc");
    EXPECT_EQ(second.extension(), ".err");
    EXPECT_NE(first, third);
    // "Call Trace Hex Dump" on, "Error Trace Hex Dump" off.
    const std::string callTrace = testkit::ReadFile(first);
    const std::string errorTrace = testkit::ReadFile(second);
    EXPECT_EQ(testkit::CountOf(callTrace, "** eom **\r\n     \r\nLength = "), 1) << callTrace;
    EXPECT_EQ(errorTrace.find("Length = "), std::string::npos) << errorTrace;
    EXPECT_NE(errorTrace.find("** eom **\r\n" + std::string(79, '*')), std::string::npos);
    EXPECT_EQ(testkit::ReadFile(third).size(), callTrace.size());
}

TEST_F(CallTraceTest, AMissingFolderIsABadPathAndAStoppedDiskWritesNoRows) {
    auto call = MakeCall<CSipCall>();
    fs::remove_all(dir / "Trace Files");
    EXPECT_EQ(CCallTrace(*call).SaveCallTrace(CALL_TRACE), 0);
    EXPECT_NE(log.Text().find("CVoIPCall:Open Call Trace - Cannot Open Trace File - Bad Path."),
              std::string::npos)
        << log.Text();

    fs::create_directories(dir / "Trace Files");
    CCallTrace unopened(*call);
    EXPECT_EQ(unopened.WriteCallTrace(CALL_TRACE), 0);
    EXPECT_NE(log.Text().find("CVoIPCall:Write Call Trace - Trace File NULL."), std::string::npos);
    EXPECT_EQ(unopened.CloseCallTrace(CALL_TRACE), 0);

    // Once the disk ran low the file keeps its frame lines only.
    CCallTrace trace(*call);
    ASSERT_EQ(trace.OpenCallTrace(CALL_TRACE), 1);
    DiskWritesStopped.store(true);
    EXPECT_EQ(trace.WriteCallTrace(CALL_TRACE), 0);
    EXPECT_EQ(trace.CloseCallTrace(CALL_TRACE), 1);
    const std::string text = testkit::ReadFile(call->GetTraceFileName());
    EXPECT_NE(text.find("- Start SIP Call Trace"), std::string::npos);
    EXPECT_NE(text.find("- End SIP Call Trace"), std::string::npos);
    EXPECT_EQ(text.find("INVITE"), std::string::npos);
}

// A full disk: every trace of the calls that end meanwhile is lost, each counted and none left
// behind empty or cut, and the log tells of the first only. Once there is room, traces are
// whole again, and the next stretch of failures is told of again.
TEST_F(CallTraceTest, AFullDiskLeavesNoTraceFileCountsEachAndLogsTheFirst) {
    testkit::SmallDisk disk(dir / "Trace Files", 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Problem();
    ASSERT_TRUE(disk.Fill());
    ResetStatistics();
    const auto traces = [this] {
        std::vector<fs::path> found;
        for (const fs::path& file : testkit::FilesIn(dir / "Trace Files"))
            if (file.extension() == ".trc")
                found.push_back(file);
        return found;
    };
    const std::string failure = "CVoIPCall:Close Call Trace - Cannot Write Trace File '";
    for (int i = 0; i < 3; ++i) {
        auto call = MakeCall<CSipCall>();
        EXPECT_EQ(CCallTrace(*call).SaveCallTrace(CALL_TRACE), 1);
        EXPECT_EQ(call->GetTraceFileName(), "");
    }
    EXPECT_TRUE(traces().empty());
    EXPECT_EQ(LostOutputs(LostOutput::TraceFiles), 3);
    EXPECT_EQ(testkit::CountOf(log.Text(), failure), 1) << log.Text();
    const auto lines = StatisticsDumpLines(std::time(nullptr), MemoryStatus{});
    EXPECT_NE(std::find(lines.begin(), lines.end(), "**    3 Trace Files Lost (Write Errors)"),
              lines.end());

    disk.Free();
    auto whole = MakeCall<CSipCall>();
    ASSERT_EQ(CCallTrace(*whole).SaveCallTrace(CALL_TRACE), 1);
    EXPECT_NE(testkit::ReadFile(whole->GetTraceFileName()).find("- End SIP Call Trace"),
              std::string::npos);
    ASSERT_TRUE(disk.Fill());
    auto lost = MakeCall<CSipCall>();
    EXPECT_EQ(CCallTrace(*lost).SaveCallTrace(CALL_TRACE), 1);
    EXPECT_EQ(traces().size(), 1u);
    EXPECT_EQ(LostOutputs(LostOutput::TraceFiles), 4);
    EXPECT_EQ(testkit::CountOf(log.Text(), failure), 2) << log.Text();
}

TEST_F(CallTraceTest, AnH323RowIsDecodedOnlyWhenTheReportAccessMutexComesInTime) {
    ASSERT_EQ(InitASN1Decoders(), 0);
    auto call = std::make_shared<CH323Call>();
    auto flow = std::make_shared<CAPO>("17.2.0.122", 1720, "17.2.0.124", 3032, 6, nullptr);
    call->AddPackets(flow, kReleaseComplete.data(), static_cast<int>(kReleaseComplete.size()),
                     LAYER_H225 + 1, "H.225 Release Complete", "17.2.0.122", 1720, "17.2.0.124",
                     3032, CClock_Time(), 0);
    ASSERT_EQ(CCallTrace(*call).SaveCallTrace(CALL_TRACE), 1);
    const std::string decoded = testkit::ReadFile(call->GetTraceFileName());
    EXPECT_NE(decoded.find("- Start H.323 Call Trace\r\n"), std::string::npos);
    EXPECT_NE(decoded.find("h323-message-body releaseComplete"), std::string::npos) << decoded;

    // Another thread prints with the decoders all the while: the row keeps its hex dump only.
    std::promise<void> held;
    std::promise<void> release;
    std::thread printer([&] {
        std::lock_guard lock(ReportAccessMutex());
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    const int saved = CCallTrace(*call).SaveCallTrace(CALL_TRACE);
    release.set_value();
    printer.join();
    ASSERT_EQ(saved, 1);
    const std::string undecoded = testkit::ReadFile(call->GetTraceFileName());
    EXPECT_EQ(undecoded.find("releaseComplete"), std::string::npos);
    EXPECT_NE(undecoded.find("Length = 42\r\n08 02 80 01 5A 7E"), std::string::npos) << undecoded;
    EXPECT_NE(log.Text().find("Call_Trace:H225_TYPE Couldn't acquire Report_Access Mutex."),
              std::string::npos);
}

} // namespace
