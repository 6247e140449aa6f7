#include "ui/model/StreamDetailFill.h"

#include "capture/PacketText.h"
#include "core/Clock_Time.h"
#include "core/TextHelpers.h"
#include "media/DTMFEvent.h"
#include "platform/StrFormat.h"
#include "ui/model/NetworkMonitorStatistics.h"
#include "ui/model/RowTexts.h"

#include <cmath>

namespace {

// The statistics list fills its rows from this many packet-interval samples on.
constexpr int64_t kMinimumSamples = 26;
constexpr const char* kNotCollected = "N/C";

std::string Decimals(double value, int decimals) {
    std::string text;
    FormatDecimalThousandsString(value, decimals, text);
    return text;
}

// A 32-bit count that the wire carries unsigned: 2^31 and more stay positive.
std::string Unsigned(uint32_t value) {
    return FormatCount(static_cast<int64_t>(value));
}

std::string AddressText(const std::string& address, int port) {
    return StrFormat("%s:%d", address.c_str(), port);
}

bool IsSource(StreamPass pass) {
    return pass == StreamPass::Source;
}

// --- Call Summary: the audio and video summary lists ---

// The first row of a block.
int FirstSummaryRow(CallDetailSet set, StreamKind kind, StreamPass pass) {
    if (IsSource(pass))
        return 0;
    const bool full = set == CallDetailSet::ActiveCalls || set == CallDetailSet::UserWatches;
    if (kind == StreamKind::Audio)
        return set == CallDetailSet::UserWatches ? 13 : 14;
    return full ? 13 : 14;
}

// The lost-packets label and value of a stream: a negative count (more packets than the
// sequence numbers account for) is shown as duplicates.
void WriteLostRow(CDetailList& list, int row, const char* side, int64_t lost) {
    if (lost >= 0) {
        list.SetText(row, 0, StrFormat("%s Lost Packets", side));
        list.SetText(row, 1, FormatCount(lost));
    } else {
        list.SetText(row, 0, StrFormat("%s Duplicate Packets", side));
        list.SetText(row, 1, FormatCount(-lost));
    }
}

std::string ChannelText(CallDetailSet set, StreamKind kind, StreamPass pass,
                        const RtpStreamSnapshot& stream) {
    const bool plain = !stream.address.empty() && stream.port != 0;
    if (set != CallDetailSet::ActiveCalls || kind != StreamKind::Audio || !IsSource(pass) || plain)
        return AddressText(stream.address, stream.port);
    if (!stream.sourceAddress.empty() && stream.sourcePort != 0)
        return AddressText(stream.sourceAddress, stream.sourcePort);
    return "N/A";
}

// --- Details: the statistics rows of a pass ---

struct StatisticsRows {
    int jitter = -1; // -1: the list has none (data)
    int interval = 0;
    int bandwidth = 0;
};

StatisticsRows RowsOf(StreamKind kind, StreamPass pass) {
    const int offset = IsSource(pass) ? 0 : 2;
    if (kind == StreamKind::Data)
        return {-1, offset, 5 + offset};
    return {offset, 5 + offset, 10 + offset};
}

void WriteStatistics(CDetailList& list, int row, double average, const MetricFigures& metric) {
    list.SetText(row, 1, Decimals(average, 3));
    list.SetText(row, 2, Decimals(metric.min, 3));
    list.SetText(row, 3, Decimals(metric.max, 3));
}

void BlankStatistics(CDetailList& list, int row) {
    for (const int r : {row, row + 1})
        for (int column = 1; column <= 3; ++column)
            list.SetText(r, column, std::string());
}

std::string LostText(int64_t lost) {
    return lost >= 0 ? FormatCount(lost) : std::string("0");
}

std::string DuplicateText(int64_t lost) {
    return lost < 0 ? FormatCount(-lost) : std::string("0");
}

double PictureRate(const RtpStreamSnapshot& stream) {
    const double seconds =
        static_cast<double>(stream.lastPacketTime - stream.firstPacketTime) / 1'000'000.0;
    if (stream.pictures <= 0 || seconds <= 0)
        return 0;
    return static_cast<double>(stream.pictures) / seconds;
}

// --- RTCP XR texts ---

const char* ConcealmentText(int value) {
    switch (value) {
    case 1:
        return "Disabled";
    case 2:
        return "Enhanced";
    case 3:
        return "Standard";
    default:
        return "Unspecified";
    }
}

const char* AdaptiveText(int value) {
    switch (value) {
    case 1:
        return "Reserved";
    case 2:
        return "Non Adaptive";
    case 3:
        return "Adaptive";
    default:
        return "Unknown";
    }
}

std::string Percent256(uint8_t value) {
    std::string text;
    FormatFixed8PercentString(value, text);
    return text;
}

// R factors and MOS values: 127 is "Unavailable".
std::string XrScore(uint8_t value, bool tenths) {
    if (value == 127)
        return "Unavailable";
    if (tenths)
        return Decimals(value / 10.0, 1);
    return FormatCount(value);
}

} // namespace

StreamInterval MeasureInterval(const RtpStreamSnapshot& now, int64_t baselineLastPacket,
                               int64_t baselinePackets, int64_t baselineBytes) {
    StreamInterval interval;
    interval.seconds = static_cast<double>(now.lastPacketTime - baselineLastPacket) / 1'000'000.0;
    interval.packets = now.packets - baselinePackets;
    if (interval.packets > 0 && interval.seconds != 0)
        interval.currentBandwidth = BytesToKbps(now.payloadBytes - baselineBytes, interval.seconds);
    return interval;
}

bool StreamQualityIndex(const RtpStreamSnapshot& stream, double& index) {
    const double optimalR = std::trunc(stream.optimalListeningR);
    if (stream.optimalListeningMos == 0 || optimalR == 0)
        return false;
    const double mos =
        PercentOfRounded(stream.qos.listeningMos / 256.0, stream.optimalListeningMos);
    const double r = Percentage(stream.qos.listeningR, static_cast<int64_t>(optimalR));
    index = (mos + r) / 2;
    return std::isfinite(index);
}

std::string FormatStreamQualityIndex(const RtpStreamSnapshot& stream) {
    double index = 0;
    if (!StreamQualityIndex(stream, index))
        return "N/A";
    return StrFormat("%s (%s)", ScoreToGrade(index), Decimals(index, 2).c_str());
}

void FillMediaSummaryBlock(CDetailList& list, CallDetailSet set, StreamKind kind, StreamPass pass,
                           const RtpStreamSnapshot& stream, bool voiceQuality,
                           uint32_t rtcpRoundTrip) {
    if (!stream.exists || stream.packets <= 0)
        return;
    const int first = FirstSummaryRow(set, kind, pass);
    const char* side = IsSource(pass) ? "Src" : "Dest";
    list.SetText(first + 0, 1, ChannelText(set, kind, pass, stream));
    list.SetText(first + 1, 1, stream.mediaType);
    list.SetText(first + 2, 1, FormatCount(stream.packets));
    list.SetText(first + 3, 1, Decimals(stream.jitter.last, 3));
    list.SetText(first + 4, 1, Decimals(stream.interval.mean, 3));
    list.SetText(first + 5, 1, Decimals(stream.bandwidth.mean, 3));
    const bool audio = kind == StreamKind::Audio;
    const bool vqLost = audio &&
                        (set == CallDetailSet::ActiveCalls || set == CallDetailSet::RecentCalls) &&
                        stream.hasPacketBlock && stream.packetBlock.lostPackets != 0;
    if (vqLost) {
        list.SetText(first + 6, 0, StrFormat("%s Lost Packets", side));
        list.SetText(first + 6, 1, Unsigned(stream.packetBlock.lostPackets));
    } else {
        WriteLostRow(list, first + 6, side, stream.lostPackets);
    }
    list.SetText(first + 7, 1, GetDSCPName(stream.tos));
    if (!audio)
        return;

    const bool recent = set == CallDetailSet::RecentCalls || set == CallDetailSet::RecentErrors;
    if (voiceQuality && stream.qosPackets > 0 && stream.hasQos) {
        list.SetText(first + 8, 1, FormatCount(stream.qos.listeningR));
        list.SetText(first + 9, 1, Decimals(stream.qos.listeningMos / 256.0, 2));
        if (recent) {
            list.SetText(first + 10, 1, FormatCount(stream.qos.conversationalR));
            list.SetText(first + 11, 1, Decimals(stream.qos.conversationalMos / 256.0, 2));
            list.SetText(first + 12, 1, FormatStreamQualityIndex(stream));
        } else {
            list.SetText(first + 10, 1,
                         StrFormat("%s/%s", Decimals(stream.optimalListeningR, 0).c_str(),
                                   Decimals(stream.optimalListeningMos, 2).c_str()));
            list.SetText(first + 11, 1, FormatStreamQualityIndex(stream));
        }
    }
    if (set == CallDetailSet::ActiveCalls)
        list.SetText(first + 12, 1, Unsigned(rtcpRoundTrip));
    else if (set == CallDetailSet::RecentCalls && !IsSource(pass) && voiceQuality)
        list.SetText(27, 1, Unsigned(rtcpRoundTrip));
}

std::string FormatOccurredAt(int64_t startMicroseconds, int64_t atMicroseconds) {
    int64_t seconds = atMicroseconds / 1'000'000 - startMicroseconds / 1'000'000;
    if (seconds < 0)
        seconds = 0;
    seconds %= 86400;
    return StrFormat("%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                     static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

void FillStreamStatistics(CDetailList& list, StreamKind kind, StreamPass pass,
                          const RtpStreamSnapshot& stream, const StreamExtremeTimes& times) {
    if (!stream.exists || stream.packets == 0)
        return;
    const StatisticsRows rows = RowsOf(kind, pass);
    if (stream.interval.count < kMinimumSamples) {
        for (const int row : {rows.jitter, rows.interval, rows.bandwidth})
            if (row >= 0)
                BlankStatistics(list, row);
        return;
    }
    // The jitter rows show its last value, the others their mean.
    if (rows.jitter >= 0)
        WriteStatistics(list, rows.jitter, stream.jitter.last, stream.jitter);
    WriteStatistics(list, rows.interval, stream.interval.mean, stream.interval);
    WriteStatistics(list, rows.bandwidth, stream.bandwidth.mean, stream.bandwidth);
    if (stream.startTime / 1'000'000 <= 0)
        return;
    const auto occurred = [&](int row, const ExtremeTimes& at) {
        if (row < 0)
            return;
        if (at.minAt / 1'000'000 > 0)
            list.SetText(row + 1, 2, FormatOccurredAt(stream.startTime, at.minAt));
        if (at.maxAt / 1'000'000 > 0)
            list.SetText(row + 1, 3, FormatOccurredAt(stream.startTime, at.maxAt));
    };
    occurred(rows.jitter, times.jitter);
    occurred(rows.interval, times.interval);
    occurred(rows.bandwidth, times.bandwidth);
}

void FillStreamParameters(CDetailList& list, StreamKind kind, StreamPass pass,
                          const RtpStreamSnapshot& stream, double currentBandwidth,
                          bool vqLostFirst) {
    if (!stream.exists || stream.packets == 0)
        return;
    const int column = IsSource(pass) ? 1 : 2;
    int row = 0;
    const auto put = [&](std::string text) { list.SetText(row++, column, std::move(text)); };
    put(stream.address);
    put(StrFormat("%d", stream.port));
    put(stream.mediaType);
    put(StrFormat("%08X", stream.ssrc));
    if (kind == StreamKind::Audio) {
        put(Decimals(stream.audioPerPacketMs, 0));
        put(FormatCount(stream.framesPerPacket));
    }
    put(FormatCount(stream.packets));
    if (vqLostFirst && stream.hasPacketBlock && stream.packetBlock.lostPackets != 0) {
        put(Unsigned(stream.packetBlock.lostPackets));
        put("0");
    } else {
        put(LostText(stream.lostPackets));
        put(DuplicateText(stream.lostPackets));
    }
    if (kind != StreamKind::Data) {
        put(FormatCount(stream.earlyPackets));
        put(FormatCount(stream.latePackets));
    }
    if (kind == StreamKind::Audio)
        put(stream.dtmfDigits);
    if (kind == StreamKind::Video) {
        put(FormatCount(stream.pictures));
        put(Decimals(PictureRate(stream), 3));
    }
    put(Decimals(currentBandwidth, kind == StreamKind::Data ? 3 : 2));
    put(Decimals(stream.burstLoss.max, 0));
    put(FormatCount(stream.payloadBytes));
}

std::vector<std::string> DtmfEventRow(const CDTMFEvent& event) {
    return {event.time.FormatTimeOfDay(),
            event.elapsed.FormatSpan(),
            StrFormat("0x%02x", static_cast<unsigned>(event.event)),
            StrFormat("%c", event.digit),
            StrFormat("%d", event.power & 0x7F),
            StrFormat("%d", static_cast<int>(event.duration)),
            event.IsEnd() ? "1" : "0",
            event.marker != 0 ? "1" : "0",
            StrFormat("%u", static_cast<unsigned>(event.sequence)),
            StrFormat("%u", event.timestamp)};
}

void FillDtmfEvents(CDetailList& list, const RtpStreamSnapshot& stream) {
    if (!stream.exists || stream.packets == 0)
        return;
    list.SetSummary(stream.dtmfDigits);
    const int64_t shown = list.GetRowCount();
    if (shown < stream.dtmfEventCount) {
        for (const auto& event : stream.dtmfEvents)
            list.AppendRow(DtmfEventRow(*event));
    } else if (shown > stream.dtmfEventCount) {
        list.SetSummary(std::string());
        list.DeleteAllRows();
    }
}

void FillRtcpColumn(CDetailList& list, int column, bool longLayout,
                    const RtcpStreamSnapshot& stream) {
    if (!stream.exists || stream.packets == 0)
        return;
    const auto put = [&](int row, std::string text) { list.SetText(row, column, std::move(text)); };
    put(0, AddressText(stream.senderAddress, stream.senderPort));
    put(1, AddressText(stream.receiverAddress, stream.receiverPort));
    put(3, FormatCount(stream.senderReports));
    put(4, FormatCount(stream.receiverReports));
    put(5, FormatCount(stream.sdesPackets));
    put(6, FormatCount(stream.byePackets));
    put(7, FormatCount(stream.appPackets));
    put(9, Unsigned(stream.senderPacketCount));
    put(10, Unsigned(stream.senderOctetCount));
    put(12, Decimals(stream.reportedJitter, 3));
    int row = 13;
    if (longLayout)
        put(row++, StrFormat("%u", stream.lastSR));
    // Unsigned 16.16 seconds: a delay of 2^31 or more is no negative number.
    put(row++, StrFormat("%6.2f", static_cast<double>(stream.delaySinceLastSR) / 65536.0));
    put(row++, Unsigned(stream.cumulativeLost));
    put(row++, Unsigned(stream.extendedHighestSequence));
    put(row++, Decimals(stream.fractionLost, 3));
    ++row; // spacer
    if (longLayout) {
        put(row++, Unsigned(stream.roundTrip));
        ++row; // spacer
    }
    for (size_t item = 0; item < stream.sdes.size(); ++item)
        put(row++, stream.sdes[item]);
}

std::string FormatXrLevel(int8_t level) {
    if (level == 127)
        return "(Unavailable)";
    return StrFormat("%d", static_cast<int>(level));
}

void FillRtcpXrColumn(CDetailList& list, int column, const RtcpStreamSnapshot& stream) {
    if (!stream.exists || stream.packets == 0 || !stream.hasXr)
        return;
    const VQmonXRVoIPMetrics& xr = stream.xr;
    const auto put = [&](int row, std::string text) { list.SetText(row, column, std::move(text)); };
    put(0, AddressText(stream.senderAddress, stream.senderPort));
    put(1, AddressText(stream.receiverAddress, stream.receiverPort));
    put(3, FormatCount(stream.xrPackets));
    put(4, Percent256(xr.lossRate));
    put(5, Percent256(xr.discardRate));
    put(6, Percent256(xr.burstDensity));
    put(7, Percent256(xr.gapDensity));
    put(8, FormatCount(xr.burstDuration));
    put(9, FormatCount(xr.gapDuration));
    put(10, FormatCount(xr.roundTripDelay));
    put(11, FormatCount(xr.endSystemDelay));
    put(12, FormatXrLevel(xr.signalLevel));
    put(13, FormatXrLevel(xr.noiseLevel));
    // The echo return loss is a plain number of dB, 127 when unavailable.
    put(14, xr.residualEchoReturnLoss == 127 ? std::string("(Unavailable)")
                                             : FormatCount(xr.residualEchoReturnLoss));
    put(15, FormatCount(xr.gmin));
    put(16, XrScore(xr.rFactor, false));
    put(17, XrScore(xr.externalRFactor, false));
    put(18, XrScore(xr.mosLq, true));
    put(19, XrScore(xr.mosCq, true));
    put(20, ConcealmentText(xr.receiverConfig >> 6 & 3));
    put(21, AdaptiveText(xr.receiverConfig >> 4 & 3));
    put(22, FormatCount(xr.receiverConfig & 0x0F));
    put(23, FormatCount(xr.jbNominal));
    put(24, FormatCount(xr.jbMaximum));
    put(25, FormatCount(xr.jbAbsoluteMaximum));
}

void FillAudioQosColumn(CDetailList& list, int column, const RtpStreamSnapshot& stream) {
    if (!stream.exists || stream.packets <= 0)
        return;
    const auto put = [&](int row, std::string text) { list.SetText(row, column, std::move(text)); };
    if (stream.qosPackets <= 0 || !stream.hasQos) {
        for (const int row : {0, 1, 2, 4, 5, 6, 7, 9, 11, 12, 14, 15, 16, 21, 22, 23, 24, 25})
            put(row, kNotCollected);
        put(18, stream.mediaType);
        return;
    }
    const VQmonStreamMetrics& qos = stream.qos;
    put(0, FormatCount(static_cast<int64_t>(std::trunc(stream.optimalListeningR))));
    put(1, FormatCount(qos.listeningR));
    put(2, FormatCount(qos.conversationalR));
    put(4, Decimals(stream.optimalListeningMos, 2));
    put(5, Decimals(qos.listeningMos / 256.0, 2));
    put(6, Decimals(qos.conversationalMos / 256.0, 2));
    put(7, Decimals(qos.p862RawMos / 256.0, 2));
    put(9, FormatStreamQualityIndex(stream));
    put(11, Decimals(stream.lossRate.last, 2));
    put(12, Decimals(qos.burstLossRate / 256.0, 2));
    put(14, Unsigned(qos.goodPackets));
    put(15, Unsigned(qos.lostPackets));
    put(16, Unsigned(qos.discardedPackets));
    put(18, stream.mediaType);
    if (stream.hasPacketBlock) {
        put(21, FormatCount(stream.packetBlock.jbMinDelay));
        put(22, FormatCount(stream.packetBlock.jbMaxDelay));
        put(23, FormatCount(stream.packetBlock.jbAvgDelay));
        put(24, FormatCount(stream.packetBlock.jbCurrentDelay));
    }
    put(25, stream.jitterBufferMode == 4 ? "Adaptive" : "Fixed");
}
