// The stream segments of a call set's fill on stream snapshots: the audio and video summary
// blocks, the statistics and parameters of the details pages, the DTMF events, the RTCP and
// RTCP XR columns and the voice quality, each with the edge cases of its figures (no packets,
// too few samples, duplicates, unavailable values, 32-bit values from 2^31 up).
#include "ui/model/StreamDetailFill.h"

#include "media/DTMFEvent.h"
#include "ui/model/CallDetailPanel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A stream with packets and enough samples to fill every row.
RtpStreamSnapshot Stream() {
    RtpStreamSnapshot s;
    s.exists = true;
    s.address = "127.0.0.1";
    s.port = 6000;
    s.sourceAddress = "127.0.0.1";
    s.sourcePort = 6000;
    s.mediaType = "G.711 U-Law";
    s.payloadType = 0;
    s.ssrc = 255;
    s.packets = 1234567;
    s.payloadBytes = 160;
    s.audioPerPacketMs = 20;
    s.framesPerPacket = 160;
    s.jitter = {100, 0.5, 0.25, 0.125, 1.5};
    s.interval = {100, 20, 20.001, 19.5, 20.5};
    s.bandwidth = {100, 64, 1234.5, 60, 68};
    return s;
}

struct Lists {
    CCallDetailPanel panel;
    explicit Lists(CallDetailSet set, bool vq = true) : panel(set, vq) {}
    CDetailList& operator()(DetailListRole role) { return *panel.FindList(role); }
};

TEST(StreamDetailFillTest, StatisticsRowsFollowTheSampleCountAndThePass) {
    struct Case {
        const char* what;
        int64_t packets;
        int64_t samples;
        StreamPass pass;
        int row;         // the jitter row the pass writes
        const char* low; // its "Low" cell
        int otherRow;    // a row of the other pass, which stays as it was
    };
    const Case cases[] = {
        {"no packets: untouched", 0, 100, StreamPass::Source, 0, "was", 2},
        {"25 samples: emptied", 10, 25, StreamPass::Source, 0, "", 2},
        {"26 samples: filled", 10, 26, StreamPass::Source, 0, "0.125", 2},
        {"destination pass", 10, 26, StreamPass::Destination, 2, "0.125", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lists lists(CallDetailSet::ActiveCalls);
        CDetailList& list = lists(DetailListRole::AudioStatistics);
        for (int row = 0; row < list.GetRowCount(); ++row)
            list.SetText(row, 2, "was");
        RtpStreamSnapshot s = Stream();
        s.packets = c.packets;
        s.interval.count = c.samples;
        FillStreamStatistics(list, StreamKind::Audio, c.pass, s);
        EXPECT_EQ(list.GetText(c.row, 2), c.low);
        EXPECT_EQ(list.GetText(c.otherRow, 2), "was");
        if (std::strcmp(c.low, "0.125") == 0) {
            // Jitter shows its last value, interval and bandwidth their means.
            EXPECT_EQ(list.GetText(c.row, 1), "0.500");
            EXPECT_EQ(list.GetText(c.row + 5, 1), "20.001");
            EXPECT_EQ(list.GetText(c.row + 10, 1), "1,234.500");
            EXPECT_EQ(list.GetText(c.row + 10, 3), "68.000");
        }
    }
    // The data lists have no jitter rows.
    Lists lists(CallDetailSet::RecentCalls);
    CDetailList& data = lists(DetailListRole::DataStatistics);
    RtpStreamSnapshot s = Stream();
    s.interval.count = 26;
    FillStreamStatistics(data, StreamKind::Data, StreamPass::Destination, s);
    EXPECT_EQ(data.GetText(2, 1), "20.001");
    EXPECT_EQ(data.GetText(7, 1), "1,234.500");
    EXPECT_EQ(data.GetText(0, 1), "");
}

TEST(StreamDetailFillTest, OccurredAtRowsShowTheSpanToEachKnownExtreme) {
    const std::pair<int64_t, const char*> spans[] = {
        {125, "00:02:05"}, {0, "00:00:00"}, {90000, "01:00:00"}, {-5, "00:00:00"}};
    constexpr int64_t kStartUs = 1'700'000'000'000'000;
    for (const auto& [seconds, text] : spans)
        EXPECT_EQ(FormatOccurredAt(kStartUs, kStartUs + seconds * 1'000'000), text) << seconds;

    struct Case {
        const char* what;
        int64_t start;
        StreamExtremeTimes times;
        int row;
        const char* low;
        const char* high;
    };
    StreamExtremeTimes jitterHigh;
    jitterHigh.jitter.maxAt = kStartUs + 125'000'000;
    StreamExtremeTimes bandwidthBoth;
    bandwidthBoth.bandwidth = {kStartUs + 1'000'000, kStartUs + 61'500'000};
    const Case cases[] = {
        {"a maximum 2 minutes 5 seconds in", kStartUs, jitterHigh, 1, "was", "00:02:05"},
        {"no times known", kStartUs, {}, 6, "was", "was"},
        {"both bandwidth extremes", kStartUs, bandwidthBoth, 11, "00:00:01", "00:01:01"},
        {"a stream without a start time", 0, bandwidthBoth, 11, "was", "was"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lists lists(CallDetailSet::ActiveCalls);
        CDetailList& list = lists(DetailListRole::VideoStatistics);
        for (int row = 0; row < list.GetRowCount(); ++row)
            for (int column = 1; column <= 3; ++column)
                list.SetText(row, column, "was");
        RtpStreamSnapshot s = Stream();
        s.startTime = c.start;
        FillStreamStatistics(list, StreamKind::Video, StreamPass::Source, s, c.times);
        EXPECT_EQ(list.GetText(c.row, 2), c.low);
        EXPECT_EQ(list.GetText(c.row, 3), c.high);
        EXPECT_EQ(list.GetText(c.row, 1), "was") << "the Average cell is never written";
    }
}

TEST(StreamDetailFillTest, ParametersShowLossDuplicatesAndTheirTextForms) {
    struct Case {
        const char* what;
        StreamKind kind;
        int64_t lost;
        uint32_t vqLost; // 0: the library has no count
        bool vqFirst;
        const char* lostText;
        const char* duplicateText;
    };
    const Case cases[] = {
        {"lost 1234", StreamKind::Audio, 1234, 0, false, "1,234", "0"},
        {"duplicates", StreamKind::Audio, -3, 0, false, "0", "3"},
        {"library count first", StreamKind::Audio, -3, 7, true, "7", "0"},
        {"library count 0 falls back", StreamKind::Audio, -3, 0, true, "0", "3"},
        {"library count only in the active set", StreamKind::Audio, 2, 7, false, "2", "0"},
        {"video duplicates", StreamKind::Video, -3, 0, false, "0", "3"},
        {"data", StreamKind::Data, 5, 0, false, "5", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lists lists(CallDetailSet::ActiveCalls);
        const DetailListRole role = c.kind == StreamKind::Audio   ? DetailListRole::AudioParameters
                                    : c.kind == StreamKind::Video ? DetailListRole::VideoParameters
                                                                  : DetailListRole::DataParameters;
        CDetailList& list = lists(role);
        RtpStreamSnapshot s = Stream();
        s.lostPackets = c.lost;
        s.hasPacketBlock = c.vqLost != 0 || c.vqFirst;
        s.packetBlock.lostPackets = c.vqLost;
        FillStreamParameters(list, c.kind, StreamPass::Destination, s, 0, c.vqFirst);
        const int lostRow = c.kind == StreamKind::Audio ? 7 : 5;
        EXPECT_EQ(list.GetText(lostRow, 0), "Lost Packets");
        EXPECT_EQ(list.GetText(lostRow, 2), c.lostText);
        EXPECT_EQ(list.GetText(lostRow + 1, 2), c.duplicateText);
        EXPECT_EQ(list.GetText(3, 2), "000000FF");
        EXPECT_EQ(list.GetText(lostRow - 1, 2), "1,234,567");
        EXPECT_EQ(list.GetText(0, 1), "") << "the destination pass writes column 2 only";
    }
    // A video stream without pictures, and the current bandwidth's decimals per kind.
    Lists lists(CallDetailSet::RecentCalls);
    RtpStreamSnapshot s = Stream();
    FillStreamParameters(lists(DetailListRole::VideoParameters), StreamKind::Video,
                         StreamPass::Source, s, 1.5, false);
    EXPECT_EQ(lists(DetailListRole::VideoParameters).GetText(9, 1), "0");
    EXPECT_EQ(lists(DetailListRole::VideoParameters).GetText(10, 1), "0.000");
    EXPECT_EQ(lists(DetailListRole::VideoParameters).GetText(11, 1), "1.50");
    FillStreamParameters(lists(DetailListRole::DataParameters), StreamKind::Data,
                         StreamPass::Source, s, 0, false);
    EXPECT_EQ(lists(DetailListRole::DataParameters).GetText(7, 1), "0.000");
    // No packets: nothing is written.
    s.packets = 0;
    FillStreamParameters(lists(DetailListRole::AudioParameters), StreamKind::Audio,
                         StreamPass::Destination, s, 0, false);
    EXPECT_EQ(lists(DetailListRole::AudioParameters).GetText(0, 2), "");
}

TEST(StreamDetailFillTest, TheCurrentBandwidthNeedsPacketsAndTime) {
    RtpStreamSnapshot now = Stream();
    now.lastPacketTime = 2'000'000;
    now.packets = 100;
    now.payloadBytes = 16000;
    const StreamInterval one = MeasureInterval(now, 1'000'000, 50, 8000);
    EXPECT_EQ(one.packets, 50);
    EXPECT_DOUBLE_EQ(one.currentBandwidth, 64.0);
    // No new packets, or no time between them: no bandwidth (and no division).
    EXPECT_DOUBLE_EQ(MeasureInterval(now, 1'000'000, 100, 8000).currentBandwidth, 0.0);
    EXPECT_DOUBLE_EQ(MeasureInterval(now, 2'000'000, 50, 8000).currentBandwidth, 0.0);
}

std::shared_ptr<const CDTMFEvent> Event(uint8_t code, uint8_t power, uint32_t timestamp,
                                        int64_t elapsedUs) {
    auto event = std::make_shared<CDTMFEvent>();
    event->time.SetTime(1'700'000'000'000'000 + elapsedUs);
    event->elapsed.SetTime(elapsedUs);
    event->event = code;
    event->digit = DTMFEventToChar(code);
    event->power = power;
    event->duration = 800;
    event->sequence = 7991;
    event->timestamp = timestamp;
    return event;
}

TEST(StreamDetailFillTest, DtmfRowsGrowWithTheEventsAndEmptyWhenTheyShrink) {
    Lists lists(CallDetailSet::UserWatches);
    CDetailList& list = lists(DetailListRole::SourceDtmf);
    RtpStreamSnapshot s = Stream();
    s.dtmfDigits = "#";
    s.dtmfEvents = {Event(11, 0x0A, 160, 0), Event(16, 0x8A, 160, 50'000)};
    s.dtmfEventCount = 2;
    FillDtmfEvents(list, s);
    ASSERT_EQ(list.GetRowCount(), 2);
    EXPECT_EQ(list.GetSummary(), "#");
    struct Row {
        int row;
        const char* event;
        const char* digit;
        const char* power;
        const char* endBit;
    };
    for (const Row& r : {Row{0, "0x0b", "#", "10", "0"}, Row{1, "0x10", "F", "10", "1"}}) {
        EXPECT_EQ(list.GetText(r.row, 2), r.event);
        EXPECT_EQ(list.GetText(r.row, 3), r.digit);
        EXPECT_EQ(list.GetText(r.row, 4), r.power);
        EXPECT_EQ(list.GetText(r.row, 6), r.endBit);
        EXPECT_EQ(list.GetText(r.row, 8), "7991");
        EXPECT_EQ(list.GetText(r.row, 9), "160");
    }
    EXPECT_EQ(list.GetText(0, 1), "00:00:00.000000");
    EXPECT_EQ(list.GetText(1, 1), "00:00:00.050000");
    // The next refresh brings only the new event.
    s.dtmfEvents = {Event(200, 0x80, 320, 0)};
    s.dtmfEventCount = 3;
    s.dtmfDigits = "#?";
    FillDtmfEvents(list, s);
    ASSERT_EQ(list.GetRowCount(), 3);
    EXPECT_EQ(list.GetText(2, 2), "0xc8");
    EXPECT_EQ(list.GetText(2, 3), "?");
    EXPECT_EQ(list.GetSummary(), "#?");
    // A stream with fewer events than rows: emptied, to be refilled.
    s.dtmfEvents.clear();
    s.dtmfEventCount = 1;
    FillDtmfEvents(list, s);
    EXPECT_EQ(list.GetRowCount(), 0);
    EXPECT_EQ(list.GetSummary(), "");
}

RtcpStreamSnapshot Rtcp() {
    RtcpStreamSnapshot r;
    r.exists = true;
    r.packets = 3;
    r.senderAddress = "127.0.0.1";
    r.senderPort = 6001;
    r.receiverAddress = "127.0.0.2";
    r.receiverPort = 7001;
    r.senderReports = 2;
    r.receiverReports = 1;
    r.sdes = {"cname@127.0.0.1", "", "", "", "", "tool", "", "private"};
    return r;
}

TEST(StreamDetailFillTest, RtcpColumnsFollowTheirLayoutAndKeepUnsignedValuesPositive) {
    struct Case {
        const char* what;
        uint32_t dlsr;
        uint32_t octets;
        uint32_t highest;
        const char* dlsrText;
        const char* octetText;
        const char* highestText;
    };
    const Case cases[] = {
        {"zeros", 0, 0, 0, "  0.00", "0", "0"},
        {"one and a half seconds", 98304, 3000000000u, 2147483648u, "  1.50", "3,000,000,000",
         "2,147,483,648"},
        {"the largest delay", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, "65536.00", "4,294,967,295",
         "4,294,967,295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool longLayout : {true, false}) {
            Lists lists(longLayout ? CallDetailSet::ActiveCalls : CallDetailSet::UserWatches);
            CDetailList& list = lists(DetailListRole::SourceRtcp);
            RtcpStreamSnapshot r = Rtcp();
            r.delaySinceLastSR = c.dlsr;
            r.senderOctetCount = c.octets;
            r.extendedHighestSequence = c.highest;
            r.lastSR = 0x80000000u;
            r.roundTrip = 12;
            r.fractionLost = 25;
            r.reportedJitter = 1234.5;
            FillRtcpColumn(list, 2, longLayout, r);
            EXPECT_EQ(list.GetText(0, 2), "127.0.0.1:6001");
            EXPECT_EQ(list.GetText(1, 2), "127.0.0.2:7001");
            EXPECT_EQ(list.GetText(9, 2), "0") << "no sender report";
            EXPECT_EQ(list.GetText(10, 2), c.octetText);
            EXPECT_EQ(list.GetText(12, 2), "1,234.500");
            const int dlsrRow = longLayout ? 14 : 13;
            EXPECT_EQ(list.GetText(dlsrRow, 0), "Delay Since Last SR (sec)");
            EXPECT_EQ(list.GetText(dlsrRow, 2), c.dlsrText);
            EXPECT_EQ(list.GetText(dlsrRow + 2, 2), c.highestText);
            EXPECT_EQ(list.GetText(dlsrRow + 3, 2), "25.000");
            const int cname = longLayout ? 21 : 18;
            EXPECT_EQ(list.GetText(cname, 0), "Canonical Name");
            EXPECT_EQ(list.GetText(cname, 2), "cname@127.0.0.1");
            EXPECT_EQ(list.GetText(cname + 7, 2), "private");
            if (longLayout) {
                EXPECT_EQ(list.GetText(13, 2), "2147483648");
                EXPECT_EQ(list.GetText(19, 2), "12");
            }
            EXPECT_EQ(list.GetText(0, 1), "") << "the audio column stays";
        }
    }
    // A stream without RTCP packets leaves its column.
    Lists lists(CallDetailSet::ActiveCalls);
    RtcpStreamSnapshot none = Rtcp();
    none.packets = 0;
    FillRtcpColumn(lists(DetailListRole::SourceRtcp), 1, true, none);
    EXPECT_EQ(lists(DetailListRole::SourceRtcp).GetText(0, 1), "");
}

TEST(StreamDetailFillTest, RtcpXrValuesReadAsTheReportBlockDefinesThem) {
    struct Case {
        const char* what;
        VQmonXRVoIPMetrics xr;
        int row;
        const char* text;
    };
    const auto with = [](auto set) {
        VQmonXRVoIPMetrics xr{};
        set(xr);
        return xr;
    };
    const Case cases[] = {
        {"loss rate 64", with([](auto& x) { x.lossRate = 64; }), 4, "25.00"},
        {"loss rate 0", with([](auto& x) { x.lossRate = 0; }), 4, " 0.00"},
        {"signal level 20", with([](auto& x) { x.signalLevel = 20; }), 12, "20"},
        {"signal level -20 (0xEC)", with([](auto& x) { x.signalLevel = -20; }), 12, "-20"},
        // Two's complement: 0x94 is -108 dB, not "-20" read as sign and magnitude.
        {"signal level 0x94", with([](auto& x) { x.signalLevel = static_cast<int8_t>(0x94); }), 12,
         "-108"},
        {"signal level unavailable", with([](auto& x) { x.signalLevel = 127; }), 12,
         "(Unavailable)"},
        {"noise level -70", with([](auto& x) { x.noiseLevel = -70; }), 13, "-70"},
        {"echo loss unavailable", with([](auto& x) { x.residualEchoReturnLoss = 127; }), 14,
         "(Unavailable)"},
        {"echo loss 200", with([](auto& x) { x.residualEchoReturnLoss = 200; }), 14, "200"},
        {"R unavailable", with([](auto& x) { x.rFactor = 127; }), 16, "Unavailable"},
        {"R 93", with([](auto& x) { x.rFactor = 93; }), 16, "93"},
        {"MOS-LQ 41", with([](auto& x) { x.mosLq = 41; }), 18, "4.1"},
        {"MOS-CQ unavailable", with([](auto& x) { x.mosCq = 127; }), 19, "Unavailable"},
        {"Gmin 127 is a number", with([](auto& x) { x.gmin = 127; }), 15, "127"},
        {"configuration 0xA8", with([](auto& x) { x.receiverConfig = 0xA8; }), 20, "Enhanced"},
        {"configuration 0xA8", with([](auto& x) { x.receiverConfig = 0xA8; }), 21, "Non Adaptive"},
        {"configuration 0xA8", with([](auto& x) { x.receiverConfig = 0xA8; }), 22, "8"},
        {"configuration 0x00", with([](auto& x) { x.receiverConfig = 0; }), 20, "Unspecified"},
        {"configuration 0x00", with([](auto& x) { x.receiverConfig = 0; }), 21, "Unknown"},
        {"configuration 0xF0", with([](auto& x) { x.receiverConfig = 0xF0; }), 20, "Standard"},
        {"configuration 0xF0", with([](auto& x) { x.receiverConfig = 0xF0; }), 21, "Adaptive"},
        {"absolute maximum 1500", with([](auto& x) { x.jbAbsoluteMaximum = 1500; }), 25, "1,500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lists lists(CallDetailSet::RecentErrors);
        CDetailList& list = lists(DetailListRole::DestRtcpXr);
        RtcpStreamSnapshot r = Rtcp();
        r.xrPackets = 4;
        r.hasXr = true;
        r.xr = c.xr;
        FillRtcpXrColumn(list, 1, r);
        EXPECT_EQ(list.GetText(c.row, 1), c.text);
        EXPECT_EQ(list.GetText(3, 1), "4");
    }
    // RTCP without a decodable XR report leaves the column empty, "Extended Reports" too.
    Lists lists(CallDetailSet::ActiveCalls);
    FillRtcpXrColumn(lists(DetailListRole::SourceRtcpXr), 2, Rtcp());
    EXPECT_EQ(lists(DetailListRole::SourceRtcpXr).GetText(3, 2), "");
    EXPECT_EQ(lists(DetailListRole::SourceRtcpXr).GetText(0, 2), "");
}

RtpStreamSnapshot Rated() {
    RtpStreamSnapshot s = Stream();
    s.qosPackets = 100;
    s.hasQos = true;
    s.qos.listeningR = 85;
    s.qos.conversationalR = 80;
    s.qos.listeningMos = 1075; // 4.199...
    s.qos.conversationalMos = 1024;
    s.qos.p862RawMos = 896;
    s.qos.burstLossRate = 512;
    s.qos.goodPackets = 12345;
    s.qos.lostPackets = 2147483648u;
    s.optimalListeningR = 93.2;
    s.optimalListeningMos = 4.4;
    s.lossRate.last = 1.5;
    s.hasPacketBlock = true;
    s.packetBlock.jbMinDelay = 20;
    s.packetBlock.jbMaxDelay = 1500;
    return s;
}

TEST(StreamDetailFillTest, AudioQosShowsTheLibrarysFiguresOrNotCollected) {
    struct Case {
        const char* what;
        RtpStreamSnapshot stream;
        int row;
        const char* text;
    };
    RtpStreamSnapshot uncounted = Rated();
    uncounted.qosPackets = 0;
    RtpStreamSnapshot failed = Rated();
    failed.hasQos = false;
    RtpStreamSnapshot fixed = Rated();
    fixed.jitterBufferMode = 1;
    RtpStreamSnapshot noOptimal = Rated();
    noOptimal.optimalListeningR = 0;
    noOptimal.optimalListeningMos = 0;
    RtpStreamSnapshot optimal937 = Rated();
    optimal937.optimalListeningR = 93.7;
    const Case cases[] = {
        {"optimal R 93.2 truncated", Rated(), 0, "93"},
        {"optimal R 93.7 truncated", optimal937, 0, "93"},
        {"listening R", Rated(), 1, "85"},
        {"optimal MOS", Rated(), 4, "4.40"},
        {"listening MOS", Rated(), 5, "4.20"},
        {"P.862 MOS", Rated(), 7, "3.50"},
        {"SQI", Rated(), 9, "A (93.43)"},
        {"optimal values of 0", noOptimal, 9, "N/A"},
        {"loss rate", Rated(), 11, "1.50"},
        {"burst loss", Rated(), 12, "2.00"},
        {"good packets", Rated(), 14, "12,345"},
        {"lost packets from 2^31", Rated(), 15, "2,147,483,648"},
        {"media type", Rated(), 18, "G.711 U-Law"},
        {"buffer max", Rated(), 22, "1,500"},
        {"adaptive", Rated(), 25, "Adaptive"},
        {"fixed", fixed, 25, "Fixed"},
        {"not counted yet", uncounted, 1, "N/C"},
        {"not counted yet: mode", uncounted, 25, "N/C"},
        {"not counted yet: media type", uncounted, 18, "G.711 U-Law"},
        {"query failed", failed, 14, "N/C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lists lists(CallDetailSet::ActiveCalls);
        CDetailList& list = lists(DetailListRole::AudioQos);
        FillAudioQosColumn(list, 2, c.stream);
        EXPECT_EQ(list.GetText(c.row, 2), c.text);
        EXPECT_EQ(list.GetText(c.row, 1), "");
        EXPECT_EQ(list.GetText(3, 2), "") << "spacers stay empty";
    }
}

TEST(StreamDetailFillTest, SummaryBlocksLabelLossesAndShowQualityPerSet) {
    struct Case {
        const char* what;
        CallDetailSet set;
        StreamKind kind;
        StreamPass pass;
        RtpStreamSnapshot stream;
        int row;
        int column;
        const char* text;
    };
    RtpStreamSnapshot duplicates = Rated();
    duplicates.lostPackets = -3;
    RtpStreamSnapshot vqLost = Rated();
    vqLost.packetBlock.lostPackets = 7;
    vqLost.lostPackets = -3;
    RtpStreamSnapshot noAddress = Rated();
    noAddress.address.clear();
    noAddress.port = 0;
    noAddress.sourceAddress = "127.0.0.9";
    noAddress.sourcePort = 9000;
    RtpStreamSnapshot nothing = noAddress;
    nothing.sourcePort = 0;
    const auto S = StreamPass::Source;
    const auto D = StreamPass::Destination;
    const auto A = StreamKind::Audio;
    const auto V = StreamKind::Video;
    const Case cases[] = {
        {"channel", CallDetailSet::RecentCalls, A, S, Rated(), 0, 1, "127.0.0.1:6000"},
        {"packets", CallDetailSet::RecentCalls, A, S, Rated(), 2, 1, "1,234,567"},
        {"bandwidth", CallDetailSet::RecentCalls, A, S, Rated(), 5, 1, "1,234.500"},
        {"DSCP", CallDetailSet::RecentCalls, A, S, Rated(), 7, 1, "Default (000000)"},
        {"video duplicates label", CallDetailSet::UserWatches, V, D, duplicates, 19, 0,
         "Dest Duplicate Packets"},
        {"video duplicates", CallDetailSet::UserWatches, V, D, duplicates, 19, 1, "3"},
        {"recent video starts at 14", CallDetailSet::RecentErrors, V, D, duplicates, 20, 0,
         "Dest Duplicate Packets"},
        {"library count in the active set", CallDetailSet::ActiveCalls, A, S, vqLost, 6, 0,
         "Src Lost Packets"},
        {"library count in the active set", CallDetailSet::ActiveCalls, A, S, vqLost, 6, 1, "7"},
        {"no library count in watches", CallDetailSet::UserWatches, A, S, vqLost, 6, 0,
         "Src Duplicate Packets"},
        {"latest source", CallDetailSet::ActiveCalls, A, S, noAddress, 0, 1, "127.0.0.9:9000"},
        {"no address", CallDetailSet::ActiveCalls, A, S, nothing, 0, 1, "N/A"},
        {"optimal pair", CallDetailSet::ActiveCalls, A, S, Rated(), 10, 1, "93/4.40"},
        {"active SQI", CallDetailSet::ActiveCalls, A, S, Rated(), 11, 1, "A (93.43)"},
        {"round trip", CallDetailSet::ActiveCalls, A, D, Rated(), 26, 1, "12"},
        {"recent conversational R", CallDetailSet::RecentCalls, A, D, Rated(), 24, 1, "80"},
        {"recent SQI", CallDetailSet::RecentCalls, A, D, Rated(), 26, 1, "A (93.43)"},
        {"recent round trip", CallDetailSet::RecentCalls, A, D, Rated(), 27, 1, "12"},
        {"watch destination starts at 13", CallDetailSet::UserWatches, A, D, Rated(), 13, 1,
         "127.0.0.1:6000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lists lists(c.set);
        CDetailList& list =
            lists(c.kind == A ? DetailListRole::AudioSummary : DetailListRole::VideoSummary);
        FillMediaSummaryBlock(list, c.set, c.kind, c.pass, c.stream, true, 12);
        EXPECT_EQ(list.GetText(c.row, c.column), c.text);
    }
    // Without the library, or without packets, the quality rows stay; the active set's
    // round trip is still written.
    Lists lists(CallDetailSet::ActiveCalls, false);
    CDetailList& list = lists(DetailListRole::AudioSummary);
    FillMediaSummaryBlock(list, CallDetailSet::ActiveCalls, A, S, Rated(), false, 5);
    EXPECT_EQ(list.GetText(8, 1), "");
    EXPECT_EQ(list.GetText(12, 1), "5");
    RtpStreamSnapshot silent = Rated();
    silent.packets = 0;
    FillMediaSummaryBlock(list, CallDetailSet::ActiveCalls, A, D, silent, true, 5);
    EXPECT_EQ(list.GetText(14, 1), "");
    EXPECT_EQ(list.GetText(26, 1), "");
}

// Every kind of bad or missing figure, one case each: what the cell it lands in shows.
TEST(StreamDetailFillTest, EachBadFigureIsACaseOfOneTable) {
    struct Case {
        const char* what;
        DetailListRole role;
        std::function<void(CDetailList&)> fill;
        int row;
        int column;
        const char* text;
    };
    const auto stream = [](auto change) {
        RtpStreamSnapshot s = Rated();
        change(s);
        return s;
    };
    const auto rtcp = [](auto change) {
        RtcpStreamSnapshot r = Rtcp();
        r.hasXr = true;
        r.xrPackets = 1;
        change(r);
        return r;
    };
    const Case cases[] = {
        {"a stream without packets", DetailListRole::AudioParameters,
         [&](CDetailList& l) {
             FillStreamParameters(l, StreamKind::Audio, StreamPass::Source,
                                  stream([](auto& s) { s.packets = 0; }), 0, true);
         },
         6, 1, ""},
        {"25 samples", DetailListRole::AudioStatistics,
         [&](CDetailList& l) {
             FillStreamStatistics(l, StreamKind::Audio, StreamPass::Source,
                                  stream([](auto& s) { s.interval.count = 25; }));
         },
         5, 1, ""},
        {"duplicates", DetailListRole::AudioParameters,
         [&](CDetailList& l) {
             FillStreamParameters(l, StreamKind::Audio, StreamPass::Source,
                                  stream([](auto& s) { s.lostPackets = -4; }), 0, false);
         },
         8, 1, "4"},
        {"a failed voice-quality query", DetailListRole::AudioQos,
         [&](CDetailList& l) {
             FillAudioQosColumn(l, 1, stream([](auto& s) { s.hasQos = false; }));
         },
         5, 1, "N/C"},
        {"an optimal R of 0", DetailListRole::AudioQos,
         [&](CDetailList& l) {
             FillAudioQosColumn(l, 1, stream([](auto& s) { s.optimalListeningR = 0.9; }));
         },
         9, 1, "N/A"},
        {"an optimal MOS of 0", DetailListRole::AudioSummary,
         [&](CDetailList& l) {
             FillMediaSummaryBlock(l, CallDetailSet::ActiveCalls, StreamKind::Audio,
                                   StreamPass::Source,
                                   stream([](auto& s) { s.optimalListeningMos = 0; }), true, 0);
         },
         11, 1, "N/A"},
        {"a 127 marker", DetailListRole::SourceRtcpXr,
         [&](CDetailList& l) { FillRtcpXrColumn(l, 1, rtcp([](auto& r) { r.xr.mosLq = 127; })); },
         18, 1, "Unavailable"},
        {"a level of 127", DetailListRole::SourceRtcpXr,
         [&](CDetailList& l) {
             FillRtcpXrColumn(l, 1, rtcp([](auto& r) { r.xr.noiseLevel = 127; }));
         },
         13, 1, "(Unavailable)"},
        {"a 32-bit value of 2^31", DetailListRole::SourceRtcp,
         [&](CDetailList& l) {
             FillRtcpColumn(l, 1, true, rtcp([](auto& r) { r.senderPacketCount = 2147483648u; }));
         },
         9, 1, "2,147,483,648"},
        {"no decodable XR", DetailListRole::SourceRtcpXr,
         [&](CDetailList& l) { FillRtcpXrColumn(l, 1, rtcp([](auto& r) { r.hasXr = false; })); }, 0,
         1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lists lists(CallDetailSet::ActiveCalls);
        CDetailList& list = lists(c.role);
        c.fill(list);
        EXPECT_EQ(list.GetText(c.row, c.column), c.text);
    }
}

} // namespace
