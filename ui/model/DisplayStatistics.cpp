#include "ui/model/DisplayStatistics.h"

#include "calls/SipCall.h"
#include "calls/SipCallList.h"
#include "capture/NetworkStatistics.h"
#include "capture/PerformanceClock.h"
#include "core/Statistics.h"
#include "h323/H323Call.h"
#include "h323/H323Statistics.h"
#include "media/CodecNames.h"
#include "media/RTCPAnalyzer.h"
#include "media/RTPAnalyzer.h"
#include "media/RTPFraming.h"
#include "sip/SipAnalyzer.h"

#include <algorithm>
#include <iterator>

DisplayStatistics g_DisplayStatistics;
double g_RefreshInterval = 0.0;
int64_t g_RefreshCounterStamp = 0;
int64_t g_RefreshTimeBase = 0;

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The codec slots of the display. A slot adds up a codec and the variants that its
// signalling names apart (G.711 at 64k and 56k, the AMR modes, the H.263 picture sizes).
enum class CodecSlot {
    None,
    G711Ulaw,
    G711Alaw,
    G721,
    G722,
    G723,
    G728,
    G729,
    Amr,
    Gsm,
    MpegAudio,
    H261,
    H263,
    H264,
    MpegVideo,
    kCount
};

CodecSlot SlotOf(int codec) {
    if (codec >= 144 && codec <= 154)
        return CodecSlot::Amr;
    if (codec >= 200 && codec <= 205)
        return CodecSlot::H263;
    switch (codec) {
    case CODEC_G711U:
    case 130:
    case 131:
        return CodecSlot::G711Ulaw;
    case CODEC_G711A:
    case 132:
    case 133:
        return CodecSlot::G711Alaw;
    case 2:
        return CodecSlot::G721;
    case CODEC_G722:
    case 134:
    case 135:
    case 136:
        return CodecSlot::G722;
    case CODEC_G723:
    case 137:
    case 138:
        return CodecSlot::G723;
    case CODEC_G728:
        return CodecSlot::G728;
    case CODEC_G729:
    case 155:
    case 156:
    case 157:
        return CodecSlot::G729;
    case 3:
        return CodecSlot::Gsm;
    case 14:
        return CodecSlot::MpegAudio;
    case CODEC_H261:
        return CodecSlot::H261;
    case CODEC_H263:
        return CodecSlot::H263;
    case 206:
        return CodecSlot::H264;
    case 32:
        return CodecSlot::MpegVideo;
    default:
        return CodecSlot::None;
    }
}

// The record's packet and byte fields of each slot, in the slots' order.
struct SlotFields {
    int64_t DisplayStatistics::*packets;
    int64_t DisplayStatistics::*bytes;
};

constexpr SlotFields kSlotFields[] = {
    {nullptr, nullptr},
    {&DisplayStatistics::G711UlawPackets, &DisplayStatistics::G711UlawBytes},
    {&DisplayStatistics::G711AlawPackets, &DisplayStatistics::G711AlawBytes},
    {&DisplayStatistics::G721Packets, &DisplayStatistics::G721Bytes},
    {&DisplayStatistics::G722Packets, &DisplayStatistics::G722Bytes},
    {&DisplayStatistics::G723Packets, &DisplayStatistics::G723Bytes},
    {&DisplayStatistics::G728Packets, &DisplayStatistics::G728Bytes},
    {&DisplayStatistics::G729Packets, &DisplayStatistics::G729Bytes},
    {&DisplayStatistics::AmrPackets, &DisplayStatistics::AmrBytes},
    {&DisplayStatistics::GsmPackets, &DisplayStatistics::GsmBytes},
    {&DisplayStatistics::MpegAudioPackets, &DisplayStatistics::MpegAudioBytes},
    {&DisplayStatistics::H261Packets, &DisplayStatistics::H261Bytes},
    {&DisplayStatistics::H263Packets, &DisplayStatistics::H263Bytes},
    {&DisplayStatistics::H264Packets, &DisplayStatistics::H264Bytes},
    {&DisplayStatistics::MpegVideoPackets, &DisplayStatistics::MpegVideoBytes},
};
static_assert(std::size(kSlotFields) == static_cast<size_t>(CodecSlot::kCount));

void FillProtocols(DisplayStatistics& s) {
    s.IpPackets = NetPackets(NetRow::Processed);
    s.IpBytes = NetBytes(NetRow::IP);

    const SipAnalyzerStatistics& sip = SipStatistics();
    s.SipPackets = sip.udpPackets.load(kRelaxed) + sip.tcpPackets.load(kRelaxed);
    s.SipBytes = sip.udpBytes.load(kRelaxed) + sip.tcpBytes.load(kRelaxed);

    const H323AnalyzerStatistics& h323 = H323Statistics();
    s.RasPackets = h323.rasPackets.load(kRelaxed);
    s.RasBytes = h323.rasBytes.load(kRelaxed);
    s.H225Packets = h323.h225Packets.load(kRelaxed);
    s.H225Bytes = h323.h225Bytes.load(kRelaxed);
    s.H245Packets = h323.h245Packets.load(kRelaxed);
    s.H245Bytes = h323.h245Bytes.load(kRelaxed);
    s.H323Packets = s.RasPackets + s.H225Packets + s.H245Packets;
    s.H323Bytes = s.RasBytes + s.H225Bytes + s.H245Bytes;

    s.MgcpPackets = NetPackets(NetRow::MGCP);
    s.MgcpBytes = NetBytes(NetRow::MGCP);
    s.MegacoPackets = NetPackets(NetRow::MEGACO);
    s.MegacoBytes = NetBytes(NetRow::MEGACO);

    const RtpAnalyzerCounters& rtp = RtpCounters();
    s.RtpPackets = rtp.packets.load(kRelaxed);
    s.RtpBytes = rtp.bytes.load(kRelaxed);
    const RtcpAnalyzerStatistics& rtcp = RtcpStatistics();
    s.RtcpPackets = rtcp.packets.load(kRelaxed);
    s.RtcpBytes = rtcp.bytes.load(kRelaxed);

    s.VoipPackets = s.SipPackets + s.H323Packets + s.MgcpPackets + s.MegacoPackets + s.RtpPackets +
                    s.RtcpPackets;
    s.VoipBytes = s.SipBytes + s.H323Bytes + s.MgcpBytes + s.MegacoBytes + s.RtpBytes + s.RtcpBytes;

    s.HttpPackets = NetPackets(NetRow::HTTP);
    s.HttpBytes = NetBytes(NetRow::HTTP);
    s.HttpsPackets = NetPackets(NetRow::HTTPS);
    s.HttpsBytes = NetBytes(NetRow::HTTPS);
    s.HttpTotalPackets = s.HttpPackets + s.HttpsPackets;
    s.HttpTotalBytes = s.HttpBytes + s.HttpsBytes;
    s.SmtpPackets = NetPackets(NetRow::SMTP);
    s.SmtpBytes = NetBytes(NetRow::SMTP);
    s.Pop3Packets = NetPackets(NetRow::POP3);
    s.Pop3Bytes = NetBytes(NetRow::POP3);
    s.FtpPackets = NetPackets(NetRow::FTP);
    s.FtpBytes = NetBytes(NetRow::FTP);
    s.SnmpPackets = NetPackets(NetRow::SNMP);
    s.SnmpBytes = NetBytes(NetRow::SNMP);
    s.RtspPackets = NetPackets(NetRow::RTSP);
    s.RtspBytes = NetBytes(NetRow::RTSP);
    s.TelnetPackets = NetPackets(NetRow::Telnet);
    s.TelnetBytes = NetBytes(NetRow::Telnet);
    s.OtherPackets = NetPackets(NetRow::Other);
    s.OtherBytes = NetBytes(NetRow::Other);
}

void FillCodecs(DisplayStatistics& s) {
    const RtpAnalyzerCounters& rtp = RtpCounters();
    s.AudioPackets = rtp.audioPackets.load(kRelaxed);
    s.AudioBytes = rtp.audioPayloadBytes.load(kRelaxed);
    s.VideoPackets = rtp.videoPackets.load(kRelaxed);
    s.VideoBytes = rtp.videoPayloadBytes.load(kRelaxed);
    for (const SlotFields& slot : kSlotFields)
        if (slot.packets != nullptr) {
            s.*slot.packets = 0;
            s.*slot.bytes = 0;
        }
    // "Other" audio is what no audio codec counter took: every audio codec number, comfort
    // noise and telephone events among them, is taken off. Counted while this runs, the sum
    // may briefly pass the total; the display never shows less than none.
    int64_t codedPackets = 0;
    int64_t codedBytes = 0;
    for (int codec = 0; codec < 256; ++codec) {
        const int64_t packets = rtp.codecPackets[codec].load(kRelaxed);
        const int64_t bytes = rtp.codecBytes[codec].load(kRelaxed);
        if (IsAudioCodec(codec)) {
            codedPackets += packets;
            codedBytes += bytes;
        }
        const SlotFields& slot = kSlotFields[static_cast<size_t>(SlotOf(codec))];
        if (slot.packets != nullptr) {
            s.*slot.packets += packets;
            s.*slot.bytes += bytes;
        }
    }
    s.OtherAudioPackets = std::max<int64_t>(s.AudioPackets - codedPackets, 0);
    s.OtherAudioBytes = std::max<int64_t>(s.AudioBytes - codedBytes, 0);
}

void FillCalls(DisplayStatistics& s) {
    s.CallsPassed = static_cast<int64_t>(g_SipCallsSucceeded.load(kRelaxed) +
                                         g_H323CallsSucceeded.load(kRelaxed));
    s.CallsFailed =
        static_cast<int64_t>(g_SipCallsFailed.load(kRelaxed) + g_H323CallsFailed.load(kRelaxed));
    s.CallsTimedOut = g_TotalSipTimeouts.load(kRelaxed) + g_TotalH323Timeouts.load(kRelaxed);
    s.CallsActive =
        static_cast<int64_t>(SipCallList().GetCount()) + g_ActiveH323Calls.load(kRelaxed);
}

} // namespace

void RebuildDisplayStatistics(DisplayStatistics& statistics) {
    FillProtocols(statistics);
    FillCodecs(statistics);
    FillCalls(statistics);
}

void StartRefreshClock(int64_t now) {
    g_RefreshTimeBase = 0;
    g_RefreshCounterStamp = now;
}

void MeasureLiveRefreshInterval(int64_t now) {
    g_RefreshInterval = ElapsedSeconds(now, g_RefreshCounterStamp);
    g_RefreshCounterStamp = now;
}

bool MeasureRefreshInterval(bool replaying, int64_t firstCaptureTime, int64_t latestCaptureTime,
                            int64_t now, int64_t& elapsedCaptureTime) {
    if (g_RefreshTimeBase == 0) {
        g_RefreshTimeBase = firstCaptureTime;
        return false;
    }
    // The first packet of a run sets only the first time: until a second one came, the latest
    // is the first.
    const int64_t latest = std::max(latestCaptureTime, firstCaptureTime);
    if (replaying) {
        g_RefreshInterval = static_cast<double>(latest - g_RefreshTimeBase) / 1000000.0;
        g_RefreshTimeBase = latest;
    } else {
        MeasureLiveRefreshInterval(now);
    }
    elapsedCaptureTime = latest - firstCaptureTime;
    return true;
}
