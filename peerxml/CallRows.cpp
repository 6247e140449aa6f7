#include "peerxml/CallRows.h"

#include "calls/QualityRollup.h"
#include "calls/SipCall.h"
#include "calls/VoIPCall.h"
#include "capture/IPThread.h"
#include "capture/TranslationTable.h"
#include "core/Configuration.h"
#include "core/TextHelpers.h"
#include "h323/H323Call.h"
#include "media/AudioQOS.h"
#include "media/CallMediaChannels.h"
#include "media/FinishedStream.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTPAnalyzer.h"
#include "media/RTP_Media_Channel.h"
#include "peerxml/CallSummaryElements.h"
#include "peerxml/DBQueueItem.h"
#include "peerxml/database/MySQLDatabase.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace {

// The stop of the run that a call still up is measured to, on its stamps' clock: the capture's
// last frame read for a call of a replay, the system clock otherwise.
int64_t StopMicroseconds(const CVoIPCall& call) {
    if (call.IsReplayed())
        return LastCaptureSeconds() * 1000000;
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "YYYY-MM-DD HH:MM:SS" in local time of whole seconds, as the report rows write it; empty
// (stored as NULL) for a time that is not set.
std::string Timestamp(int64_t time) {
    return time == 0 ? std::string() : FormatLocalTime(time, "%Y-%m-%d %H:%M:%S");
}

// The name of this machine as the database client knows it.
std::string ReportingHost() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

int64_t Half(int64_t a, int64_t b) {
    return (a + b) / 2;
}

struct StreamSlot {
    CRTP_Media_Channel* stream;
    CRTCP_Media_Channel* rtcp;
    bool audio;
    bool source;
    int callTypeBit;
};

void AddMediaRows(CCallSummaryElement& call, const StreamSlot& slot, const std::string& dtmfOut) {
    CRTP_Media_Channel& stream = *slot.stream;
    const StreamQualityInputs quality = ReadQualityInputs(stream, slot.audio, true);
    auto media = std::make_unique<CMediaSummaryElement>();
    media->type = slot.audio ? 0 : 1;
    media->addr = stream.mediaAddress;
    media->port = stream.mediaPort;
    media->codecid = stream.codec;
    media->codecname = stream.codecDescription;
    media->interval = stream.perfectInterval;
    media->avgjitter = stream.jitter.GetMean();
    media->avginterval = stream.packetInterval.GetMean();
    media->avgbandwidth = stream.bandwidth.GetMean();
    media->score = stream.score;
    media->issrc = slot.source;
    media->tos = stream.tos;
    if (slot.audio) {
        media->avglmos = quality.hasVoiceQuality ? quality.listeningMos / 256.0 : 0.0;
        media->avglrfactor = quality.hasVoiceQuality ? quality.listeningR : 0;
        media->avgcmos = quality.hasVoiceQuality ? quality.conversationalMos / 256.0 : 0.0;
        media->avgcrfactor = quality.hasVoiceQuality ? quality.conversationalR : 0;
        VQmonG107Params g107{};
        media->crtd = stream.voiceQuality.GetG107Params(g107) ? g107.roundTripDelay : 0;
    } else {
        media->avglmos = -1.0;
        media->avgcmos = -1.0;
        media->crtd = -1;
    }

    auto detail = std::make_unique<CMediaDetailElement>();
    detail->macaddr = slot.source ? stream.sourceMAC : stream.destMAC;
    detail->lowjitter = stream.jitter.GetMin();
    detail->highjitter = stream.jitter.GetMax();
    detail->rptjitter = slot.rtcp != nullptr ? slot.rtcp->jitter.GetLast() : 0.0;
    detail->lowinterval = stream.packetInterval.GetMin();
    detail->highinterval = stream.packetInterval.GetMax();
    detail->packetsin = static_cast<int32_t>(stream.packets);
    detail->packetslost = static_cast<int32_t>(stream.lostPackets);
    detail->rptloss = slot.rtcp != nullptr ? static_cast<int32_t>(slot.rtcp->cumulativeLost) : 0;
    detail->totalbytes = static_cast<int32_t>(stream.totalBytes);
    detail->mediabytes = static_cast<int32_t>(stream.mediaBytes);
    detail->duration = stream.GetDuration().GetTime();
    if (slot.audio) {
        if (auto* audio = dynamic_cast<CRTP_Audio_Media_Channel*>(&stream))
            detail->dtmfin = audio->GetDTMFDigits();
        detail->dtmfout = dtmfOut;
    }
    detail->earlypackets = static_cast<int32_t>(stream.earlyPackets);
    detail->latepackets = static_cast<int32_t>(stream.latePackets);
    detail->payloadsize = slot.audio ? static_cast<int32_t>(stream.packetSize.GetLast()) : 0;
    detail->ssrc = stream.ssrc;
    media->AddChild(std::move(detail));
    call.AddChild(std::move(media));
}

void AddRtcpRows(CCallSummaryElement& call, CRTCP_Media_Channel& channel, bool audio) {
    auto rtcp = std::make_unique<CRTCPElement>();
    rtcp->addr = channel.sourceAddress;
    rtcp->port = channel.sourcePort;
    rtcp->macaddr = channel.sourceMAC;
    auto report = std::make_unique<CRTCPReportElement>();
    report->type = audio ? 0 : 1;
    report->ssrc = channel.srSsrc != 0 ? channel.srSsrc : channel.rrSsrc;
    report->sr = channel.srPackets;
    report->rr = channel.rrPackets;
    report->loss.last = channel.fractionLost.GetLast();
    report->loss.avg = channel.fractionLost.GetMean();
    report->loss.low = channel.fractionLost.GetMin();
    report->loss.high = channel.fractionLost.GetMax();
    report->lost = static_cast<int32_t>(channel.cumulativeLost);
    report->jitter.last = channel.jitter.GetLast();
    report->jitter.avg = channel.jitter.GetMean();
    report->jitter.low = channel.jitter.GetMin();
    report->jitter.high = channel.jitter.GetMax();
    report->sendssrc = channel.srSsrc;
    report->sendpkts = channel.senderPacketCount;
    report->sendbytes = channel.senderOctetCount;
    rtcp->AddChild(std::move(report));
    call.AddChild(std::move(rtcp));
}

void FillIdentity(CVoIPCall& call, CCallSummaryElement& row, CCallDetailElement& detail) {
    if (auto* sip = dynamic_cast<CSipCall*>(&call)) {
        row.srcport = sip->GetSignalingPort();
        row.srcid = sip->GetSourceID();
        row.dstport = sip->GetDestSignalingPort();
        row.dstid = sip->GetDestID();
        row.callid = sip->GetCallID();
        detail.srcname = sip->GetSourceDisplayName();
        detail.dstname = sip->GetDestDisplayName();
    } else if (auto* h323 = dynamic_cast<CH323Call*>(&call)) {
        row.srcport = h323->GetSourceSignalingPort();
        row.srcid = h323->GetSourceE164();
        row.dstport = h323->GetDestSignalingPort();
        row.dstid = h323->GetDestE164();
        row.callid = h323->GetCallIdentifier();
        row.confid = h323->GetConferenceID();
        detail.srcname = h323->GetSourceH323ID();
        detail.dstname = h323->GetDestH323ID();
    } else {
        row.srcport = 0;
        row.dstport = 0;
    }
}

} // namespace

std::unique_ptr<CCallSummaryElement> BuildCallRows(CVoIPCall& call) {
    using S = CVoIPCall;
    auto row = std::make_unique<CCallSummaryElement>();
    auto detail = std::make_unique<CCallDetailElement>();
    const CClock_Time& end = call.GetStamp(S::STAMP_END);
    const CClock_Time& connected = call.GetStamp(S::STAMP_CONNECTED);
    const CClock_Time& disconnect = call.GetStamp(S::STAMP_DISCONNECT);
    // A call that never connected has no duration (not the time since 1970).
    int64_t span = 0;
    if (end.GetTime() != 0 && connected.GetTime() != 0 && disconnect.GetTime() != 0)
        span = std::llabs(disconnect.GetTime() - connected.GetTime());
    else if (connected.GetTime() != 0 && disconnect.GetTime() == 0 && call.GetEndTime() == 0)
        // Still up when the run stopped: connected until the stop.
        span = std::max<int64_t>(StopMicroseconds(call) - connected.GetTime(), 0);

    row->protocol = call.GetProtocol();
    // The call's times as its report rows show them: a call first seen mid-way has no start
    // stamp, and one ended by a timer no end stamp, yet both have their times.
    row->start = Timestamp(call.GetStartTime());
    row->end = Timestamp(call.GetEndTime());
    row->duration = static_cast<int>((span + 500000) / 1000000);
    row->resultcode = call.GetState();
    row->result = call.GetStateText();
    // As the far side of the network edge knows the parties: behind address translation, by
    // the public addresses the translations file names.
    row->srcip = TranslationTable().Translate(call.GetSourceAddress(), 1);
    row->dstip = TranslationTable().Translate(call.GetDestAddress(), 0);
    row->publisher = ReportingHost();
    // A call still up when the run stopped is rated as it stands; an ended one keeps its scores.
    const CallQualityScores scores = CurrentQualityScores(call);
    row->score = scores.overall;
    switch (call.GetCallTerminator()) {
    case TERMINATOR_SOURCE:
        row->terminator = 1;
        break;
    case TERMINATOR_DESTINATION:
        row->terminator = 2;
        break;
    default:
        row->terminator = 0;
        break;
    }
    FillIdentity(call, *row, *detail);

    detail->srcmac = call.sourceMAC;
    detail->srcdesc = call.sourceDescription;
    detail->dstmac = call.destMAC;
    detail->dstdesc = call.destDescription;
    detail->connected = span;
    detail->totaltime = call.GetEndToEndTime();
    detail->responsetime = call.GetInitialResponseTime();
    detail->answertime = call.GetTimeToConnect();
    detail->alerttime = call.GetRingDuration();
    detail->teardowntime = call.GetTeardownTime();
    detail->avgtrans = Half(detail->alerttime, detail->teardowntime);
    detail->netlatency = Half(detail->responsetime, detail->teardowntime);
    detail->totalbytes = static_cast<int64_t>(call.GetTraffic().frameBytes);
    detail->totalpackets = static_cast<int64_t>(call.GetTraffic().ipDatagrams);
    const auto media = [&call](int which) {
        return static_cast<int64_t>(
            call.Counter(static_cast<enum CVoIPCall::Counter>(S::kFirstMediaCounter + which)));
    };
    detail->mediabytes = media(RTP_CALL_BYTES);
    detail->mediapackets = media(RTP_CALL_PACKETS);
    detail->signalscore = scores.signalling;
    detail->mediascore = scores.media;

    int callType = 0;
    int64_t lost = 0;
    std::vector<StreamSlot> streams;
    std::vector<std::pair<CRTCP_Media_Channel*, bool>> flows;
    CCallMediaChannels* channels = CCallMediaChannels::Of(call);
    if (channels != nullptr) {
        const StreamSlot slots[] = {
            {channels->sourceAudio.get(), channels->sourceAudioRtcp.get(), true, true, 1},
            {channels->destAudio.get(), channels->destAudioRtcp.get(), true, false, 2},
            {channels->sourceVideo.get(), channels->sourceVideoRtcp.get(), false, true, 4},
            {channels->destVideo.get(), channels->destVideoRtcp.get(), false, false, 8},
            {channels->sourceData.get(), nullptr, false, true, 16},
            {channels->destData.get(), nullptr, false, false, 32},
        };
        for (const StreamSlot& slot : slots) {
            if (slot.stream == nullptr)
                continue;
            lost += slot.stream->lostPackets;
            if (slot.stream->packets == 0)
                continue;
            callType |= slot.callTypeBit;
            // The data streams only count in the call type.
            if (slot.callTypeBit <= 8)
                streams.push_back(slot);
        }
        for (const StreamSlot& slot : slots) {
            if (slot.rtcp != nullptr && (slot.rtcp->srPackets != 0 || slot.rtcp->rrPackets != 0))
                flows.emplace_back(slot.rtcp, slot.audio);
        }
    }
    row->type = callType;
    detail->lostpackets = lost;
    row->AddChild(std::move(detail));
    const auto digits = [](CRTP_Media_Channel* stream) {
        auto* audio = dynamic_cast<CRTP_Audio_Media_Channel*>(stream);
        return audio != nullptr ? audio->GetDTMFDigits() : std::string();
    };
    for (const StreamSlot& slot : streams) {
        // The digits "sent" by a stream's side are those the other audio stream carried.
        CRTP_Media_Channel* other =
            slot.source ? channels->destAudio.get() : channels->sourceAudio.get();
        AddMediaRows(*row, slot, slot.audio ? digits(other) : std::string());
    }
    for (const auto& [channel, audio] : flows)
        AddRtcpRows(*row, *channel, audio);
    return row;
}

bool QueueCallRows(CVoIPCall& call) {
    if (Configuration.IsReplayMode())
        return false;
    return QueueDatabaseItem(std::make_unique<CDBQueueItem>(&g_Database, BuildCallRows(call)));
}
