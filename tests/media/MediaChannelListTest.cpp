#include "core/ViewMessages.h"
#include "media/AlarmThresholds.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTP_Duplicate_Channel_List.h"
#include "media/RTP_Media_Channel.h"
#include "media/RTP_Media_Channel_List.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the rows the list writes.
class RowRecorder : public CRogueReportWriter {
public:
    bool audioEnabled = true;
    bool videoEnabled = true;
    bool xrEnabled = true;
    std::vector<std::string> rows;
    bool IsRogueAudioReportEnabled() override { return audioEnabled; }
    bool IsRogueVideoReportEnabled() override { return videoEnabled; }
    bool IsRTCPXRReportEnabled() override { return xrEnabled; }
    void WriteRogueRTCPXRReportRow(const CRTP_Media_Channel& stream,
                                   CRTCP_Media_Channel& rtcp) override {
        rows.push_back("xr " + stream.sourceAddress + " " + std::to_string(rtcp.packets));
    }
    void WriteRogueAudioReportRow(const CRTP_Media_Channel& channel) override {
        rows.push_back("audio " + channel.sourceAddress);
    }
    void WriteRogueVideoReportRow(const CRTP_Media_Channel& channel) override {
        rows.push_back("video " + channel.sourceAddress);
    }
};

template <class Channel>
std::shared_ptr<Channel> Rogue(const std::string& source, int port) {
    auto channel = std::make_shared<Channel>();
    channel->rogue = 1;
    channel->sourceAddress = source;
    channel->mediaAddress = source;
    channel->sourcePort = port;
    channel->mediaPort = static_cast<uint16_t>(port);
    channel->destAddress = "10.0.0.9";
    channel->destPort = 7000;
    return channel;
}

class RogueList : public ::testing::Test {
protected:
    void SetUp() override { SetRogueReportWriter(rows); }
    void TearDown() override { SetRogueReportWriter(nullptr); }

    int Add(CRTP_Media_Channel_List& list, const std::shared_ptr<CRTP_Media_Channel>& channel) {
        list.Lock();
        const int added = list.Add(channel, channel->mediaAddress, channel->mediaPort,
                                   channel->destAddress, channel->destPort);
        list.Unlock();
        return added;
    }
    int Remove(CRTP_Media_Channel_List& list, const CRTP_Media_Channel& channel) {
        list.Lock();
        const int removed = list.Remove(channel, channel.mediaAddress, channel.mediaPort,
                                        channel.destAddress, channel.destPort);
        list.Unlock();
        return removed;
    }

    std::shared_ptr<RowRecorder> rows = std::make_shared<RowRecorder>();
    std::shared_ptr<testkit::RecordingSink> sink = std::make_shared<testkit::RecordingSink>();
};

TEST_F(RogueList, AddsOncePostsOnceAndRefusesDuplicates) {
    ScopedViewMessageSink installed(sink);
    testkit::ScopedLogCapture log(LOG_DEBUG);
    CRTP_Media_Channel_List list;
    auto first = Rogue<CRTP_Audio_Media_Channel>("10.0.0.1", 4000);
    auto twin = Rogue<CRTP_Audio_Media_Channel>("10.0.0.1", 4000);
    auto video = Rogue<CRTP_Video_Media_Channel>("10.0.0.2", 4002);
    EXPECT_EQ(Add(list, first), 1);
    EXPECT_EQ(Add(list, twin), 0);
    EXPECT_EQ(Add(list, first), 0);
    EXPECT_EQ(Add(list, video), 1);
    EXPECT_EQ(log.Count("but a entry"), 2);
    ASSERT_EQ(sink->Ids(), (std::vector<unsigned>{UM_ADD_ROGUE_AUDIO, UM_ADD_ROGUE_VIDEO}));
    EXPECT_EQ(sink->Messages()[0].Object<CRTP_Media_Channel>(), first);
    EXPECT_EQ(list.Find("10.0.0.1", 4000, "10.0.0.9", 7000), first);
    EXPECT_EQ(list.Contains(*first), 1);
    EXPECT_EQ(list.Contains(*twin), 0);
    EXPECT_EQ(list.GetAudioCount(), 1);
    EXPECT_EQ(list.GetVideoCount(), 1);

    auto call = Rogue<CRTP_Audio_Media_Channel>("10.0.0.3", 4004);
    call->rogue = 0;
    EXPECT_EQ(Add(list, call), 0);
    EXPECT_EQ(log.Count("CRTP_Media_Channel_List: Add Was Called For A Non Rogue Channel"), 1);
    auto data = Rogue<CRTP_Data_Media_Channel>("10.0.0.4", 4006);
    EXPECT_EQ(Add(list, data), 1);
    EXPECT_EQ(log.Count("RTPMediaList: Add was called For Unknown Type Of Channel"), 1);
    EXPECT_EQ(list.GetUnknownCount(), 1);
    EXPECT_EQ(sink->Count(), 2u);
}

TEST_F(RogueList, RemoveWritesTheRowOfThatStreamOnly) {
    testkit::ScopedLogCapture log(LOG_DEBUG);
    CRTP_Media_Channel_List list;
    auto listed = Rogue<CRTP_Audio_Media_Channel>("10.0.0.1", 4000);
    auto stale = Rogue<CRTP_Audio_Media_Channel>("10.0.0.1", 4000);
    auto video = Rogue<CRTP_Video_Media_Channel>("10.0.0.2", 4002);
    ASSERT_EQ(Add(list, listed), 1);
    ASSERT_EQ(Add(list, video), 1);
    // A stream that is not the listed one under its key takes nothing off the list.
    EXPECT_EQ(Remove(list, *stale), 1);
    EXPECT_EQ(list.Contains(*listed), 1);
    EXPECT_TRUE(rows->rows.empty());
    EXPECT_EQ(log.Count("RTPMediaList: Remove Was Called For A Nonexistant Channel - "
                        "10.0.0.1:4000::10.0.0.9:7000"),
              1);

    EXPECT_EQ(Remove(list, *listed), 1);
    EXPECT_EQ(list.Contains(*listed), 0);
    EXPECT_EQ(rows->rows, std::vector<std::string>{"audio 10.0.0.1"});
    EXPECT_EQ(list.GetAudioCount(), 0);
    // Removal lets go of the list's hold only; the caller's stream lives on.
    EXPECT_EQ(listed.use_count(), 1);

    rows->videoEnabled = false;
    EXPECT_EQ(Remove(list, *video), 1);
    EXPECT_EQ(rows->rows.size(), 1u);
    EXPECT_EQ(list.GetCount(), 0u);

    auto call = Rogue<CRTP_Audio_Media_Channel>("10.0.0.5", 4008);
    call->rogue = 0;
    EXPECT_EQ(Remove(list, *call), 0);
}

TEST_F(RogueList, ReportAndClear) {
    CRTP_Media_Channel_List list;
    std::weak_ptr<CRTP_Media_Channel> gone;
    {
        auto audio = Rogue<CRTP_Audio_Media_Channel>("10.0.0.1", 4000);
        auto video = Rogue<CRTP_Video_Media_Channel>("10.0.0.2", 4002);
        gone = audio;
        Add(list, audio);
        Add(list, video);
    }
    list.Report();
    EXPECT_EQ(rows->rows, (std::vector<std::string>{"audio 10.0.0.1", "video 10.0.0.2"}));
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_FALSE(gone.expired());
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(rows->rows.size(), 2u); // clearing writes no rows
}

// The RTCP stream beside a listed stream is made on demand, belongs to that stream alone, and
// leaves with it, its RTCP XR row after the stream's row; one that took no packet leaves no row.
TEST_F(RogueList, RtcpStreamLeavesWithItsStreamAndItsRow) {
    CRTP_Media_Channel_List list;
    auto audio = Rogue<CRTP_Audio_Media_Channel>("10.0.0.1", 4000);
    auto video = Rogue<CRTP_Video_Media_Channel>("10.0.0.2", 4002);
    auto unlisted = Rogue<CRTP_Audio_Media_Channel>("10.0.0.3", 4004);
    Add(list, audio);
    Add(list, video);
    EXPECT_EQ(list.RtcpChannelOf(*audio), nullptr);
    EXPECT_EQ(list.RtcpChannelOf(*unlisted, true), nullptr);
    CRTCP_Media_Channel* rtcp = list.RtcpChannelOf(*audio, true);
    ASSERT_NE(rtcp, nullptr);
    EXPECT_EQ(list.RtcpChannelOf(*audio), rtcp);
    EXPECT_EQ(rtcp->companion, audio.get());
    rtcp->packets = 3;
    ASSERT_NE(list.RtcpChannelOf(*video, true), nullptr); // never takes a packet

    list.Report();
    EXPECT_EQ(rows->rows,
              (std::vector<std::string>{"audio 10.0.0.1", "xr 10.0.0.1 3", "video 10.0.0.2"}));
    rows->rows.clear();
    EXPECT_EQ(Remove(list, *audio), 1);
    EXPECT_EQ(rows->rows, (std::vector<std::string>{"audio 10.0.0.1", "xr 10.0.0.1 3"}));
    EXPECT_EQ(list.RtcpChannelOf(*audio), nullptr);
    // Listed again, the stream starts without RTCP.
    Add(list, audio);
    EXPECT_EQ(list.RtcpChannelOf(*audio), nullptr);

    rows->xrEnabled = false;
    list.RtcpChannelOf(*audio, true)->packets = 1;
    rows->rows.clear();
    EXPECT_EQ(Remove(list, *audio), 1);
    EXPECT_EQ(rows->rows, std::vector<std::string>{"audio 10.0.0.1"});
    list.Clear();
    EXPECT_EQ(list.RtcpChannelOf(*video), nullptr);
}

class DuplicateList : public ::testing::Test {
protected:
    void SetUp() override {
        g_AlarmThresholds.SetEnabled(AlarmRow::DuplicateDestination, true);
        g_AlarmThresholds.SetThresholds(AlarmRow::DuplicateDestination, 100, 1000);
    }
    void TearDown() override { g_AlarmThresholds.SetDefaults(); }

    static std::shared_ptr<CRTP_Audio_Media_Channel> Stream(const std::string& source,
                                                            uint64_t packets) {
        auto channel = std::make_shared<CRTP_Audio_Media_Channel>();
        channel->kind = MEDIA_KIND_AUDIO;
        channel->sourceAddress = source;
        channel->mediaAddress = source;
        channel->sourcePort = 4000;
        channel->destAddress = "10.0.0.9";
        channel->destPort = 7000;
        channel->packets = packets;
        return channel;
    }
};

TEST_F(DuplicateList, SecondActiveSourceGetsOneSamplePerDetect) {
    CRTP_Duplicate_Channel_List list;
    auto first = Stream("10.0.0.1", 40);
    auto second = Stream("10.0.0.2", 50);
    list.Detect(first);
    EXPECT_EQ(list.Find("10.0.0.9", 7000), first);
    list.PreDetect(second.get());
    EXPECT_EQ(second->duplicateSnapshot, 40u);
    first->packets = 90; // the first source goes on sending
    second->packets = 101;
    list.Detect(second);
    EXPECT_EQ(list.Find("10.0.0.9", 7000), first);
    ASSERT_NE(second->GetDuplicateDestination(), nullptr);
    CMetric& series = *second->GetDuplicateDestination();
    ASSERT_EQ(series.GetCount(), 1);
    EXPECT_DOUBLE_EQ(series.GetLast(), 101);
    EXPECT_EQ(series.GetText(), "Duplicate RTP Destination Detected. 10.0.0.2:4000 And "
                                "10.0.0.1:4000 Are Sending To 10.0.0.9:7000.");
    EXPECT_EQ(series.GetComponent(), 1);
    EXPECT_EQ(series.GetMetricKind(), 10);
    EXPECT_EQ(series.GetSource(), 2);
    EXPECT_DOUBLE_EQ(series.GetHighAlertThreshold(), 100);
    EXPECT_DOUBLE_EQ(series.GetHighAlarmThreshold(), 1000);
    second->packets = 1001;
    list.Detect(second);
    EXPECT_EQ(series.GetCount(), 2);
    EXPECT_DOUBLE_EQ(series.GetLast(), 1001);
    // The registered stream itself adds nothing.
    list.Detect(first);
    EXPECT_EQ(first->GetDuplicateDestination(), nullptr);
}

TEST_F(DuplicateList, SilentOrStoppedFirstSourceIsNotReported) {
    CRTP_Duplicate_Channel_List list;
    auto first = Stream("10.0.0.1", 40);
    auto second = Stream("10.0.0.2", 50);
    list.Detect(first);
    list.PreDetect(second.get());
    second->packets = 101;
    list.Detect(second); // the first sent nothing since the pre-detection
    EXPECT_EQ(second->GetDuplicateDestination(), nullptr);
    EXPECT_EQ(list.Find("10.0.0.9", 7000), first);
    first->packets = 60;
    first->Set_Stop(1);
    list.Detect(second);
    EXPECT_EQ(second->GetDuplicateDestination(), nullptr);
}

TEST_F(DuplicateList, RemoveDropsTheKeyWhoeverRegisteredIt) {
    CRTP_Duplicate_Channel_List list;
    auto first = Stream("10.0.0.1", 40);
    auto second = Stream("10.0.0.2", 50);
    list.Detect(first);
    list.Remove(*second);
    EXPECT_EQ(list.Find("10.0.0.9", 7000), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
}

// A stream that goes away while still listed (here while pending, so its end does not remove
// it) leaves an entry that is never read again: the next stream takes the destination over.
TEST_F(DuplicateList, EntryOfAFreedStreamIsNeverUsed) {
    CRTP_Duplicate_Channel_List& list = DuplicateChannelList();
    list.Clear();
    {
        auto pending = Stream("10.0.0.1", 40);
        list.Detect(pending);
        EXPECT_EQ(list.GetCount(), 1u);
    }
    EXPECT_EQ(list.Find("10.0.0.9", 7000), nullptr);
    auto next = Stream("10.0.0.2", 50);
    next->duplicateSnapshot = 7;
    list.Detect(next);
    EXPECT_EQ(list.Find("10.0.0.9", 7000), next);
    EXPECT_EQ(next->GetDuplicateDestination(), nullptr);
    // A stream that was set up leaves the list when it ends, while the check is enabled.
    next->pending = 0;
    next.reset();
    EXPECT_EQ(list.GetCount(), 0u);
    list.PreDetect(nullptr);
    list.Detect(nullptr);
}

} // namespace
