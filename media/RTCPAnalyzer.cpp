#include "media/RTCPAnalyzer.h"

#include "calls/AddressList.h"
#include "calls/MediaKeys.h"
#include "calls/VoIPCall.h"
#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/UDPLayer.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/TrafficLog.h"
#include "media/CallMediaChannels.h"
#include "media/RTCPTypes.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTPAnalyzer.h"
#include "media/RTP_Media_Channel.h"
#include "media/RTP_Media_Channel_List.h"
#include "platform/ByteReader.h"
#include "platform/StrFormat.h"

#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kRtcpLayer = LAYER_RTCP;
constexpr int kMinimumPayload = 12;
constexpr size_t kReportBlockSize = 24;
constexpr size_t kSenderPartSize = 28;
constexpr size_t kPacketHeaderSize = 8;
constexpr int kPacketRowLimit = 200;
constexpr int kXrVoipMetrics = 7;
// A VoIP-metrics body is 28 bytes; a longer block's tail is of no use to the decoder.
constexpr size_t kMaxXrBody = 256;
constexpr int kComponentReport = 4;
constexpr int kComponentXr = 5;

// What a series of an RTCP stream is called and measures.
struct SeriesName {
    const char* text;
    int component;
    int kind;
};
constexpr SeriesName kFractionLost{"Fraction Lost", kComponentReport, 24};
constexpr SeriesName kRtcpJitter{"RTCP Jitter", kComponentReport, 2};

// The XR series with their names, in the order the reports' decoder fills them.
template <class Visit>
void ForEachXrSeries(CRtcpXrSeries& x, Visit visit) {
    visit(x.burstDensity, {"Burst Density", kComponentXr, 12});
    visit(x.burstDuration, {"Burst Duration", kComponentXr, 13});
    visit(x.gapDensity, {"Gap Density", kComponentXr, 14});
    visit(x.gapDuration, {"Gap Duration", kComponentXr, 15});
    visit(x.roundTripDelay, {"Round Trip Delay", kComponentXr, 16});
    visit(x.endDelay, {"End Delay", kComponentXr, 17});
    visit(x.signalLevel, {"Signal DB", kComponentXr, 18});
    visit(x.noiseLevel, {"Noise DB", kComponentXr, 19});
    visit(x.echoLevel, {"Echo DB", kComponentXr, 20});
    visit(x.minGap, {"Min Gap", kComponentXr, 21});
    visit(x.rFactor, {"R Factor", kComponentXr, 22});
    visit(x.extRFactor, {"Ext R Factor", kComponentXr, 23});
    visit(x.listeningMOS, {"Listening MOS", kComponentXr, 6});
    visit(x.conversationalMOS, {"Conversational MOS", kComponentXr, 8});
}

void Bump(std::atomic<int64_t>& counter, int64_t by = 1) {
    counter.fetch_add(by, std::memory_order_relaxed);
}

// The direction of one RTCP stream within its call, from the media type of its descriptor.
struct Direction {
    CRTCP_Media_Channel* self = nullptr;
    CRTCP_Media_Channel* other = nullptr;
    const char* label = "";
    int side = 0;
    bool audio = false;
    bool source = false;
};

bool PickDirection(CCallMediaChannels& media, int mediaType, Direction& out) {
    switch (mediaType) {
    case 0:
        out = {media.sourceAudioRtcp.get(),
               media.destAudioRtcp.get(),
               "Source Audio Channel",
               1,
               true,
               true};
        return true;
    case 1:
        out = {media.sourceVideoRtcp.get(),
               media.destVideoRtcp.get(),
               "Source Video Channel",
               1,
               false,
               true};
        return true;
    case 4:
        out = {media.destAudioRtcp.get(),
               media.sourceAudioRtcp.get(),
               "Destination Audio Channel",
               2,
               true,
               false};
        return true;
    case 5:
        out = {media.destVideoRtcp.get(),
               media.sourceVideoRtcp.get(),
               "Destination Video Channel",
               2,
               false,
               false};
        return true;
    default:
        return false;
    }
}

// The RTP streams that an XR VoIP metrics block may report on, in the order they are looked
// at: the call's audio and video streams, or a rogue stream and the one that answers it.
using ReportedStreams = std::array<CRTP_Media_Channel*, 4>;

ReportedStreams CallStreams(const CCallMediaChannels& media) {
    // Only the streams the call has used can carry the SSRC.
    return {media.sourceAudio.Find(), media.destAudio.Find(), media.sourceVideo.Find(),
            media.destVideo.Find()};
}

// One packet's walk through its compound RTCP: the flow, the call (none for a rogue stream's
// RTCP) and the channel it feeds.
class RtcpRun {
public:
    RtcpRun(CPacket& packet, CAPO& flow, CVoIPCall* call, const ReportedStreams& streams,
            const Direction& direction)
        : m_packet(packet), m_flow(flow), m_call(call), m_streams(streams), m_dir(direction),
          m_channel(*direction.self), m_time(packet.GetCaptureTime()) {}

    void Reinitialise();
    short Walk();

private:
    bool Reports() const {
        const CPacketParameters* parameters = m_flow.GetParameters();
        return parameters != nullptr && parameters->Reports(CPacketParameters::kRTCPReports);
    }
    void Event(const char* text) const {
        if (Reports())
            ReportConnectionEvent(kRtcpLayer, m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                                  m_flow.GetDestAddress(), m_flow.GetDestPort(), m_time, text);
    }
    void Warning(const std::string& text) const {
        ReportConnectionWarning(kRtcpLayer, m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                                m_flow.GetDestAddress(), m_flow.GetDestPort(), m_time,
                                text.c_str());
    }
    short Stop() const { return m_read > 0 ? 1 : 0; }
    void ReadBlocks(ByteReader body, int count);
    void SenderReport(ByteReader rtcp, int count);
    void ReceiverReport(ByteReader rtcp, int count);
    bool SourceDescription(ByteReader rtcp, int count);
    void ExtendedReport(ByteReader rtcp);
    void RoundTrip();
    void FeedXr(const VQmonXRVoIPMetrics& report);
    CRTP_Media_Channel* FindStream(uint32_t ssrc) const;

    CPacket& m_packet;
    CAPO& m_flow;
    CVoIPCall* m_call;
    ReportedStreams m_streams;
    Direction m_dir;
    CRTCP_Media_Channel& m_channel;
    CClock_Time m_time;
    int m_read = 0;
};

void RtcpRun::Reinitialise() {
    CRTCP_Media_Channel& c = m_channel;
    c.cumulativeLost = 0;
    c.extendedHighestSequence = 0;
    c.lastSR = 0;
    c.delaySinceLastSR = 0;
    c.lastRoundTrip = 0;
    c.packets = 1;
    c.firstSR = c.firstRR = c.firstSDES = c.firstXR = 1;
    c.srPackets = c.rrPackets = c.sdesPackets = c.byePackets = c.appPackets = c.xrPackets = 0;
    c.senderPacketCount = 0;
    c.senderOctetCount = 0;
    c.srSsrc = c.rrSsrc = c.sdesSsrc = c.xrSsrc = 0;
    c.reportSourceSsrc = 0;
    c.sourceMAC = m_flow.GetSourceMAC();
    {
        std::lock_guard texts(c.textLock);
        c.sdesItems.Clear();
        c.sourceAddress = m_flow.GetSourceAddress();
        c.destAddress = m_flow.GetDestAddress();
    }
    c.sourcePort = static_cast<uint16_t>(m_flow.GetSourcePort());
    c.destPort = static_cast<uint16_t>(m_flow.GetDestPort());

    // A rogue stream has no party.
    const std::string party = m_call == nullptr ? std::string()
                              : m_dir.source    ? m_call->GetSourceName()
                                                : m_call->GetDestName();
    const CMetric::Naming naming =
        CMetric::Name(m_call, c.sourceAddress, c.sourcePort, c.destAddress, c.destPort, party);
    auto setUp = [&](CMetric& metric, const SeriesName& name) {
        metric.Setup(naming, name.text, 0, name.component, name.kind, m_dir.side);
    };
    setUp(c.fractionLost, kFractionLost);
    setUp(c.jitter, kRtcpJitter);
    // XR series that an earlier report made take the new identity too; those not made yet take
    // it from the fraction lost series when they are.
    if (CRtcpXrSeries* xr = c.GetXrSeries())
        ForEachXrSeries(*xr, setUp);
    c.reset = 0;
}

short RtcpRun::Walk() {
    ByteReader payload = m_packet.Reader();
    for (;;) {
        if (payload.Remaining() < 4)
            return 1;
        const size_t at = payload.Offset();
        const uint8_t first = payload.PeekU8(at);
        const int version = first >> 6;
        if (version == 0 || version == 3)
            return 0;
        const int type = payload.PeekU8(at + 1);
        const int count = first & 0x1F;
        const size_t length = (size_t{payload.PeekU16(at + 2)} + 1) * 4;
        if (version == 1) {
            Event("An Incorrect Version Number Was Received In An RTCP Packet.");
            return Stop();
        }
        if (length > payload.Remaining()) {
            Event("An RTCP Packet Contained An Invalid Report Length Field");
            return Stop();
        }
        ByteReader rtcp = payload.Take(length);
        switch (type) {
        case RTCP_FIR:
        case RTCP_NACK:
            ++m_read;
            break;
        case RTCP_SR:
            SenderReport(rtcp, count);
            break;
        case RTCP_RR:
            ReceiverReport(rtcp, count);
            break;
        case RTCP_SDES:
            if (!SourceDescription(rtcp, count))
                return 0;
            break;
        case RTCP_BYE:
            ++m_read;
            ++m_channel.byePackets;
            break;
        case RTCP_APP:
            ++m_read;
            ++m_channel.appPackets;
            break;
        case RTCP_XR:
            ExtendedReport(rtcp);
            break;
        default:
            Event("The Packet Type Of An RTCP Packet Contains A Non-Standard Value.");
            return Stop();
        }
    }
}

// Report blocks follow a header; only whole blocks are read, at most `count` of them.
void RtcpRun::ReadBlocks(ByteReader body, int count) {
    for (int i = 0; i < count && body.Remaining() >= kReportBlockSize; ++i) {
        ByteReader block = body.Take(kReportBlockSize);
        uint8_t bytes[kReportBlockSize];
        for (uint8_t& b : bytes)
            b = block.U8();
        ReadRTCPReportBlock(bytes, m_channel, m_time);
    }
}

void RtcpRun::SenderReport(ByteReader rtcp, int count) {
    ++m_read;
    ++m_channel.srPackets;
    CRTCP_Media_Channel& c = m_channel;
    const uint32_t ssrc = rtcp.PeekU32(4);
    c.senderPacketCount = rtcp.PeekU32(20);
    c.senderOctetCount = rtcp.PeekU32(24);
    if (rtcp.Size() >= kSenderPartSize)
        c.AddSenderReportTime(rtcp.PeekU32(10), m_time);
    const bool hadBlocks = count > 0 && rtcp.Size() >= kSenderPartSize + kReportBlockSize;
    if (rtcp.Size() > kSenderPartSize)
        ReadBlocks(rtcp.Window(kSenderPartSize, rtcp.Size() - kSenderPartSize), count);

    if (c.firstSR == 0 && c.srSsrc != 0 && ssrc != 0 && ssrc != c.srSsrc) {
        LogDebug("The SDES SSRC has changed between %s:%d and %s:%d.  Previous: %d, current: %d",
                 c.sourceAddress.c_str(), c.sourcePort, c.destAddress.c_str(), c.destPort,
                 static_cast<int>(c.srSsrc), static_cast<int>(ssrc));
        c.lastSR = 0;
        c.delaySinceLastSR = 0;
        c.lastRoundTrip = 0;
        const std::string& source = m_flow.GetSourceAddress();
        const std::string& dest = m_flow.GetDestAddress();
        if (source != c.sourceAddress) {
            LogDebug("The source IP address has changed between %s:%d and %s:%d.  Previous: %s, "
                     "current: %s",
                     c.sourceAddress.c_str(), c.sourcePort, c.destAddress.c_str(), c.destPort,
                     c.sourceAddress.c_str(), source.c_str());
            std::lock_guard texts(c.textLock);
            c.sourceAddress = source;
        }
        if (dest != c.destAddress) {
            LogDebug("The destination IP address has changed between %s:%d and %s:%d.  "
                     "Previous: %s, current: %s",
                     c.sourceAddress.c_str(), c.sourcePort, c.destAddress.c_str(), c.destPort,
                     c.destAddress.c_str(), dest.c_str());
            std::lock_guard texts(c.textLock);
            c.destAddress = dest;
        }
        if (m_flow.GetSourcePort() != c.sourcePort) {
            LogDebug("The source port has changed between %s:%d and %s:%d.  Previous: %d, "
                     "current: %d",
                     c.sourceAddress.c_str(), c.sourcePort, c.destAddress.c_str(), c.destPort,
                     c.sourcePort, m_flow.GetSourcePort());
            c.sourcePort = static_cast<uint16_t>(m_flow.GetSourcePort());
        }
        if (m_flow.GetDestPort() != c.destPort) {
            LogDebug("The destination port has changed between %s:%d and %s:%d.  Previous: %d, "
                     "current: %d",
                     c.sourceAddress.c_str(), c.sourcePort, c.destAddress.c_str(), c.destPort,
                     c.destPort, m_flow.GetDestPort());
            c.destPort = static_cast<uint16_t>(m_flow.GetDestPort());
        }
    }
    c.srSsrc = ssrc;
    c.firstSR = 0;
    if (hadBlocks)
        RoundTrip();
}

void RtcpRun::RoundTrip() {
    CRTCP_Media_Channel& c = m_channel;
    if (m_dir.other == nullptr || c.delaySinceLastSR == 0)
        return;
    CClock_Time sent;
    if (!m_dir.other->FindSenderReportTime(c.lastSR, sent))
        return;
    const int64_t now = m_time.GetTime();
    const int64_t then = sent.GetTime();
    const double dlsrMicros = static_cast<double>(c.delaySinceLastSR) / 65536.0 * 1000000.0;
    const double roundTrip = static_cast<double>(now - then) - dlsrMicros;

    // The trace is written per sender report: traffic decides how often, so it has a budget.
    if (AdmitTrafficOverride(TrafficLine::RtcpRoundTrip, m_time)) {
        char nowText[64];
        char thenText[64];
        m_time.FormatTimeOfDay(nowText, sizeof nowText);
        sent.FormatTimeOfDay(thenText, sizeof thenText);
        LogOverride("*******************************");
        LogOverride("* IP Packet %lld, RTCP Packet %lld,  @ %s",
                    static_cast<long long>(m_flow.totalDatagrams),
                    static_cast<long long>(c.packets), nowText);
        LogOverride("* %s --> %s (%lld total packets)", c.sourceAddress.c_str(),
                    c.destAddress.c_str(), static_cast<long long>(c.packets));
        LogOverride("*   ThisSR: %lld (%s)", static_cast<long long>(now), nowText);
        LogOverride("* - LastSR: %lld (%s)", static_cast<long long>(then), thenText);
        LogOverride("*------------------------------");
        LogOverride("*           %lld", static_cast<long long>(now - then));
        LogOverride("* - DLSR:   %lld (%u)", static_cast<long long>(dlsrMicros),
                    c.delaySinceLastSR);
        LogOverride("*==============================");
        LogOverride("*           %0.3f (ms)\r\n", roundTrip / 1000.0);
    }

    if (roundTrip < 0)
        return;
    const double rounded = std::round(roundTrip / 1000.0 * 1000.0) / 1000.0;
    if (!(rounded < 65536.0))
        return; // no delay that a stream could use; nothing to store
    const auto whole = static_cast<int32_t>(rounded);
    if (whole == c.lastRoundTrip)
        return;
    c.lastRoundTrip = whole;
    if (m_dir.audio && c.companion != nullptr)
        c.companion->voiceQuality.SetG107Params(static_cast<uint16_t>(whole));
}

void RtcpRun::ReceiverReport(ByteReader rtcp, int count) {
    ++m_read;
    ++m_channel.rrPackets;
    CRTCP_Media_Channel& c = m_channel;
    const uint32_t ssrc = rtcp.PeekU32(4);
    if (c.firstRR == 0 && ssrc != c.rrSsrc)
        Warning(StrFormat("The RTCP Receiver Report SSRC Has Changed For The %s\nExpected = "
                          "%08x\nReceived = %08x",
                          m_dir.label, c.rrSsrc, ssrc));
    c.rrSsrc = ssrc;
    c.firstRR = 0;
    if (rtcp.Size() > kPacketHeaderSize)
        ReadBlocks(rtcp.Window(kPacketHeaderSize, rtcp.Size() - kPacketHeaderSize), count);
}

bool RtcpRun::SourceDescription(ByteReader rtcp, int count) {
    ++m_read;
    ++m_channel.sdesPackets;
    CRTCP_Media_Channel& c = m_channel;
    const uint32_t ssrc = rtcp.PeekU32(4);
    if (c.firstSDES == 0 && ssrc != c.sdesSsrc)
        Warning(StrFormat("The RTCP SDES SSRC Has Changed For The %s\nExpected = %08x\nReceived "
                          "= %08x",
                          m_dir.label, c.sdesSsrc, ssrc));
    c.sdesSsrc = ssrc;
    c.firstSDES = 0;

    rtcp.Skip(4);
    for (int chunk = 0; chunk < count && rtcp.Remaining() >= 4; ++chunk) {
        const size_t chunkStart = rtcp.Offset();
        rtcp.Skip(4); // the SSRC or CSRC of the chunk
        for (;;) {
            if (rtcp.Remaining() == 0)
                return true;
            const uint8_t item = rtcp.U8();
            if (item == 0)
                break;
            const uint8_t length = rtcp.U8();
            if (rtcp.Failed() || rtcp.Remaining() < length)
                return true; // an item that runs past the packet ends the packet's items
            if (item > CRTCP_Media_Channel::kSdesItemCount) {
                Event("The Packet Type Of An RTCP Packet Contains A Non-Standard Value.");
                return false;
            }
            std::string text(length, '\0');
            for (char& ch : text)
                ch = static_cast<char>(rtcp.U8());
            std::lock_guard texts(c.textLock);
            c.sdesItems.Set(item - 1, std::move(text));
        }
        // The chunk ends on a 32-bit boundary.
        const size_t used = rtcp.Offset() - chunkStart;
        const size_t pad = (4 - used % 4) % 4;
        if (!rtcp.Skip(pad))
            return true;
    }
    return true;
}

CRTP_Media_Channel* RtcpRun::FindStream(uint32_t ssrc) const {
    for (CRTP_Media_Channel* stream : m_streams)
        if (stream != nullptr && stream->ssrc == ssrc)
            return stream;
    return nullptr;
}

void RtcpRun::FeedXr(const VQmonXRVoIPMetrics& r) {
    CRtcpXrSeries* made = m_channel.GetXrSeries();
    if (made == nullptr) {
        made = &m_channel.MakeXrSeries();
        ForEachXrSeries(*made, [&](CMetric& metric, const SeriesName& name) {
            metric.SetupLike(m_channel.fractionLost, name.text, name.component, name.kind);
        });
    }
    CRtcpXrSeries& c = *made;
    c.burstDensity.AddSample(r.burstDensity * 100.0 / 256.0, m_time, 0);
    c.burstDuration.AddSample(r.burstDuration, m_time, 0);
    c.gapDensity.AddSample(r.gapDensity * 100.0 / 256.0, m_time, 0);
    c.gapDuration.AddSample(r.gapDuration, m_time, 0);
    c.roundTripDelay.AddSample(r.roundTripDelay, m_time, 0);
    c.endDelay.AddSample(r.endSystemDelay, m_time, 0);
    c.signalLevel.AddSample(r.signalLevel, m_time, 0);
    c.noiseLevel.AddSample(r.noiseLevel, m_time, 0);
    c.echoLevel.AddSample(r.residualEchoReturnLoss, m_time, 0);
    c.minGap.AddSample(r.gmin, m_time, 0);
    c.rFactor.AddSample(r.rFactor, m_time, 0);
    c.extRFactor.AddSample(r.externalRFactor, m_time, 0);
    c.listeningMOS.AddSample(r.mosLq / 10.0, m_time, 0);
    c.conversationalMOS.AddSample(r.mosCq / 10.0, m_time, 0);
}

void RtcpRun::ExtendedReport(ByteReader rtcp) {
    ++m_read;
    ++m_channel.xrPackets;
    CRTCP_Media_Channel& c = m_channel;
    const uint32_t sender = rtcp.PeekU32(4);
    if (c.firstXR == 0 && sender != c.xrSsrc)
        Warning(StrFormat("The RTCP Extended Report SSRC Has Changed For The %s\nExpected = "
                          "%08x\nReceived = %08x",
                          m_dir.label, c.xrSsrc, sender));
    c.xrSsrc = sender;
    c.firstXR = 0;
    if (!rtcp.Skip(kPacketHeaderSize))
        return;
    while (rtcp.Remaining() >= 4) {
        const size_t at = rtcp.Offset();
        const int blockType = rtcp.PeekU8(at);
        const size_t blockLength = (size_t{rtcp.PeekU16(at + 2)} + 1) * 4;
        if (blockLength > rtcp.Remaining())
            return; // a block that claims more than its packet holds ends the packet
        ByteReader block = rtcp.Take(blockLength);
        if (blockType != kXrVoipMetrics || blockLength < 8)
            continue;
        const uint32_t source = block.PeekU32(4);
        CRTP_Media_Channel* stream = FindStream(source);
        if (stream == nullptr)
            continue;
        const uint32_t handle = stream->voiceQuality.GetStreamHandle();
        if (handle == 0)
            continue;
        // The decoder reads the block's body: the bytes after its header and SSRC.
        const size_t bodyLength = blockLength - 8;
        uint8_t body[kMaxXrBody];
        const size_t copied = bodyLength < sizeof body ? bodyLength : sizeof body;
        ByteReader content = block.Window(8, copied);
        for (size_t i = 0; i < copied; ++i)
            body[i] = content.U8();
        // Only a block that decodes feeds the series: a failed one must not count the previous
        // report a second time.
        if (c.xr.XRPacketReceived(handle, copied, body, m_time, sender, source) == 0)
            continue;
        VQmonXRVoIPMetrics report{};
        if (c.xr.GetReport(report))
            FeedXr(report);
    }
}

uint64_t& CallCounter(CVoIPCall& call, int slot) {
    return call.Counter(
        static_cast<enum CVoIPCall::Counter>(int{CVoIPCall::kFirstMediaCounter} + slot));
}

// A stream that moved to another address or port starts its counts again.
void FollowMove(const CAPO& flow, const Direction& direction) {
    CRTCP_Media_Channel& channel = *direction.self;
    if (channel.packets == 0)
        return;
    const bool sourceMoved = flow.GetSourceAddress() != channel.sourceAddress ||
                             flow.GetSourcePort() != channel.sourcePort;
    const bool destMoved =
        flow.GetDestAddress() != channel.destAddress || flow.GetDestPort() != channel.destPort;
    if (!sourceMoved && !destMoved)
        return;
    {
        std::lock_guard texts(channel.textLock);
        channel.sourceAddress = flow.GetSourceAddress();
        channel.destAddress = flow.GetDestAddress();
    }
    channel.sourcePort = static_cast<uint16_t>(flow.GetSourcePort());
    channel.destPort = static_cast<uint16_t>(flow.GetDestPort());
    channel.reset = 1;
    if (direction.other != nullptr)
        direction.other->lastRoundTrip = 0;
}

short Analyze(CPacket& packet, CAPO& flow, CVoIPCall* call, const ReportedStreams& streams,
              const Direction& direction) {
    RtcpRun run(packet, flow, call, streams, direction);
    if (direction.self->reset != 0)
        run.Reinitialise();
    return run.Walk();
}

// Holds the rogue list's lock while the RTCP of one of its streams is taken, so that the
// inactivity timers and the view never take the stream (and its RTCP stream) off meanwhile.
class RogueListLock {
public:
    explicit RogueListLock(CRTP_Media_Channel_List& list) : m_list(list) { m_list.Lock(); }
    ~RogueListLock() { m_list.Unlock(); }
    RogueListLock(const RogueListLock&) = delete;
    RogueListLock& operator=(const RogueListLock&) = delete;

private:
    CRTP_Media_Channel_List& m_list;
};

// RTCP that no call announced: that of a rogue stream when it comes from the port above the
// stream's source port and goes to the port above its destination port, as RTCP goes beside
// its RTP. Its XR VoIP metrics blocks report on that stream or on the rogue stream that
// answers it (the one between the same ports the other way). Without a listed stream the
// datagram is not taken: a rogue stream is made by its RTP alone.
short RogueRTCP(CPacket& packet, CAPO& flow) {
    const int sourcePort = flow.GetSourcePort();
    const int destPort = flow.GetDestPort();
    CRTP_Media_Channel_List& rogues = RogueChannelList();
    if (sourcePort <= 1 || destPort <= 1 || rogues.GetCount() == 0)
        return 0;
    const RogueListLock lock(rogues);
    const std::shared_ptr<CRTP_Media_Channel> stream =
        rogues.Find(flow.GetSourceAddress(), sourcePort - 1, flow.GetDestAddress(), destPort - 1);
    if (!stream || stream->Get_Stop() != 0)
        return 0;
    CRTCP_Media_Channel* self = rogues.RtcpChannelOf(*stream, true);
    if (self == nullptr)
        return 0;
    const std::shared_ptr<CRTP_Media_Channel> answer =
        rogues.Find(flow.GetDestAddress(), destPort - 1, flow.GetSourceAddress(), sourcePort - 1);
    const bool audio = stream->GetClass() == CRTP_Media_Channel::Class::Audio;
    const Direction direction{self,
                              answer ? rogues.RtcpChannelOf(*answer) : nullptr,
                              audio ? "Rogue Audio Channel" : "Rogue Video Channel",
                              2,
                              audio,
                              false};
    FollowMove(flow, direction);
    ++self->packets;
    // No call keeps the datagram's rows, and the flow must not pile them up.
    flow.ClearPackets();
    return Analyze(packet, flow, nullptr, {stream.get(), answer.get(), nullptr, nullptr},
                   direction);
}

} // namespace

RtcpAnalyzerStatistics& RtcpStatistics() {
    static RtcpAnalyzerStatistics statistics;
    return statistics;
}

void ReadRTCPReportBlock(const uint8_t* block, CRTCP_Media_Channel& channel,
                         const CClock_Time& time) {
    ByteReader reader(block, kReportBlockSize);
    channel.reportSourceSsrc = reader.U32();
    const uint8_t fraction = reader.U8();
    channel.fractionLost.AddSample(fraction * 100.0 / 256.0, time, 0);
    channel.cumulativeLost = (uint32_t{reader.U8()} << 16) | reader.U16();
    channel.extendedHighestSequence = reader.U32();
    const uint32_t jitter = reader.U32();
    channel.jitter.AddSample(jitter / 1000.0, time, 0);
    channel.lastSR = reader.U32();
    channel.delaySinceLastSR = reader.U32();
}

short RTCPAnalyzer(CPacket* packet, CAPO* flow) {
    if (flow == nullptr || packet == nullptr) {
        ReportProgramError(kRtcpLayer, "Program Error 16 - A Packet Entered This Layer With A "
                                       "Null Object.\nThe Packet Will Be Ignored.");
        return 0;
    }
    if (flow->GetProtocol() != 17) {
        ReportProgramError(kRtcpLayer, "Program Error 18 - A Packet Entered This Layer With An "
                                       "Incorrect Protocol.\nThe Packet Will Be Ignored.");
        return 0;
    }
    if (flow->GetParameters() == nullptr) {
        ReportProgramError(kRtcpLayer,
                           "Program Error 24 - A Packet Entered This Layer With A Packet "
                           "Parameter List Of NULL.\nThe Packet Will Be Ignored.");
        return 0;
    }
    if (flow->GetType() != FLOW_RTCP) {
        ReportProgramError(kRtcpLayer, "Program Error 21 - A Packet Entered This Layer With An "
                                       "Incorrect Type.\nThe Packet Will Be Ignored.");
        return 0;
    }
    const int length = packet->GetLength();
    if (length < kMinimumPayload)
        return 0;

    RtcpAnalyzerStatistics& statistics = RtcpStatistics();
    Bump(statistics.packets);
    Bump(statistics.bytes, length);
    Bump(statistics.words, 4);

    auto call = RTCPAddressList().FindCallByAddress(flow->GetDestAddress(), flow->GetDestPort());
    if (!call)
        return RogueRTCP(*packet, *flow);
    // The media byte counts are the RTP analyzer's, shared by both media analyzers.
    RtpAnalyzerCounters& rtpCounters = RtpCounters();
    rtpCounters.ApplyReset();
    if (call->GetProtocol() == PROTOCOL_SIP)
        rtpCounters.Add(rtpCounters.sipMediaBytes, length);
    else if (call->GetProtocol() == PROTOCOL_H323)
        rtpCounters.Add(rtpCounters.h323MediaBytes, length);
    else
        return 0;
    CCallMediaChannels* media = CCallMediaChannels::Of(*call);
    if (media == nullptr)
        return 0;

    const auto descriptor = call->FindRTCPDescriptor(flow->GetDestAddress(), flow->GetDestPort());
    if (!descriptor)
        return 0;
    Direction direction;
    if (!PickDirection(*media, descriptor->GetMediaType(), direction))
        return 0;
    CRTCP_Media_Channel& channel = *direction.self;
    FollowMove(*flow, direction);
    ++channel.packets;

    // The call keeps the first RTCP packets of each flow as rows; later ones only reach its
    // record file.
    const bool fromSource = flow->GetSourceAddress() == call->GetSourceAddress();
    const int packetsSlot = fromSource ? RTCP_COUNT_SOURCE_PACKETS : RTCP_COUNT_DEST_PACKETS;
    const int bytesSlot = fromSource ? RTCP_COUNT_SOURCE_BYTES : RTCP_COUNT_DEST_BYTES;
    CallCounter(*call, packetsSlot) += 1;
    CallCounter(*call, bytesSlot) += static_cast<uint64_t>(length);
    if (flow->totalDatagrams <= static_cast<uint64_t>(kPacketRowLimit) ||
        Configuration.IsReplayMode()) {
        call->AddPackets(flow->weak_from_this().lock(), packet->GetData(), length, kRtcpLayer,
                         "RTCP", flow->GetSourceAddress().c_str(), flow->GetSourcePort(),
                         flow->GetDestAddress().c_str(), flow->GetDestPort(),
                         packet->GetCaptureTime(), packet->GetAdapterIndex());
    } else {
        if (call->IsRecording()) {
            CPacketRows& rows = flow->GetPacketRows();
            std::vector<uint8_t> scratch;
            rows.ForEach([&](const CPacketRow& row) {
                if (row.packetType != CDataConnection::kFrameRowType)
                    return;
                const std::span<const uint8_t> bytes = row.bytes.Read(scratch);
                call->RecordPacket(bytes.data(), static_cast<int>(bytes.size()), row.captureTime);
            });
        }
        flow->ClearPackets();
    }

    if (channel.IsStopped())
        return 1;
    return Analyze(*packet, *flow, call.get(), CallStreams(*media), direction);
}

void InstallRTCPAnalyzer() {
    SetUDPAnalyzer(FLOW_RTCP, &RTCPAnalyzer);
}
