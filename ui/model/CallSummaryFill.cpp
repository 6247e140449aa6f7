#include "ui/model/CallSummaryFill.h"

#include "calls/SipCall.h"
#include "calls/SkinnyCall.h"
#include "calls/VoIPCall.h"
#include "core/TextHelpers.h"
#include "h323/H323Call.h"
#include "media/RTCPAnalyzer.h"
#include "media/RTPAnalyzer.h"
#include "platform/StrFormat.h"
#include "ui/model/RowTexts.h"

namespace {

// Rows of the signalling list.
enum SignalingRow : int {
    kSourceAddress = 0,
    kSourceId = 1,
    kSourceName = 2,
    kDestAddress = 4,
    kDestId = 5,
    kDestName = 6,
    kStartTime = 8,
    kStopTime = 9,
    kDuration = 10,
    kTerminator = 12,
    kProxy = 14,
    kFirstSetRow = 16,
};

constexpr int kValue = 1;
constexpr int kBytes = 2;

// The identity captions and values of one protocol.
struct Identity {
    const char* sourceId;
    const char* sourceName;
    const char* destId;
    const char* destName;
    const char* proxy;
};

constexpr Identity kSipIdentity{"Src ID", "Src Name", "Dest ID", "Dest Name", "Proxy"};
constexpr Identity kH323Identity{"Src E.164", "Src H.323 ID", "Dest E.164", "Dest H.323 ID",
                                 "Gatekeeper"};

void WriteIdentity(CDetailList& list, const Identity& captions, const std::string& sourceId,
                   const std::string& sourceName, const std::string& destId,
                   const std::string& destName) {
    list.SetText(kSourceId, 0, captions.sourceId);
    list.SetText(kSourceName, 0, captions.sourceName);
    list.SetText(kDestId, 0, captions.destId);
    list.SetText(kDestName, 0, captions.destName);
    list.SetText(kProxy, 0, captions.proxy);
    list.SetText(kSourceId, kValue, sourceId);
    list.SetText(kSourceName, kValue, sourceName);
    list.SetText(kDestId, kValue, destId);
    list.SetText(kDestName, kValue, destName);
}

std::string YesNo(bool yes) {
    return yes ? "Yes" : "No";
}

// The letter grade in two characters, then the score with three decimals in seven.
std::string ScoreText(double score, int blanks) {
    std::string number;
    FormatDecimalThousandsString(score, 3, number);
    return StrFormat("%-2.2s%*s%7s", ScoreToGrade(score), blanks, "", number.c_str());
}

void WriteCount(CDetailList& list, int row, uint64_t packets, uint64_t bytes) {
    list.SetText(row, kValue, FormatCount(static_cast<int64_t>(packets)));
    list.SetText(row, kBytes, FormatCount(static_cast<int64_t>(bytes)));
}

void WriteZero(CDetailList& list, int row) {
    list.SetText(row, kValue, "0");
    list.SetText(row, kBytes, "0");
}

uint64_t MediaCounter(CVoIPCall& call, int offset) {
    return call.Counter(
        static_cast<enum CVoIPCall::Counter>(CVoIPCall::kFirstMediaCounter + offset));
}

} // namespace

std::string FormatCallDuration(int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    return StrFormat("%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                     static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

void FillSignaling(CDetailList& list, CallDetailSet set, CVoIPCall& call) {
    list.SetText(kSourceAddress, kValue, call.GetSourceAddress());
    list.SetText(kDestAddress, kValue, call.GetDestAddress());
    switch (call.GetProtocol()) {
    case PROTOCOL_SIP:
        if (const auto* sip = dynamic_cast<const CSipCall*>(&call))
            WriteIdentity(list, kSipIdentity, sip->GetFullSourceURI(), sip->GetSourceDisplayName(),
                          sip->GetDestURI(), sip->GetDestDisplayName());
        break;
    case PROTOCOL_H323:
        if (const auto* h323 = dynamic_cast<const CH323Call*>(&call))
            WriteIdentity(list, kH323Identity, h323->GetSourceE164(), h323->GetSourceH323ID(),
                          h323->GetDestE164(), h323->GetDestH323ID());
        break;
    case PROTOCOL_SKINNY:
        // Every set names a Skinny call's parties, as it does a SIP call's.
        if (const auto* skinny = dynamic_cast<const CSkinnyCall*>(&call))
            WriteIdentity(list, kSipIdentity, skinny->sourceId, skinny->sourceName, skinny->destId,
                          skinny->destName);
        break;
    default:
        break;
    }
    list.SetText(kStartTime, kValue, FormatClockTime(call.GetStartTime()));
    if (call.IsComplete())
        list.SetText(kStopTime, kValue, FormatClockTime(call.GetEndTime()));
    if (const int64_t duration = call.GetDuration(); duration > 0)
        list.SetText(kDuration, kValue, FormatCallDuration(duration));
    list.SetText(kTerminator, kValue, call.GetCallTerminatorText());
    if (!call.GetCallIdText().empty())
        list.SetText(kProxy, kValue, call.GetCallIdText());

    if (set == CallDetailSet::ActiveCalls) {
        const bool recording = call.IsRecording();
        list.SetText(kFirstSetRow, kValue, YesNo(recording));
        list.SetText(kFirstSetRow + 1, kValue,
                     YesNo(!recording && !call.GetRecordFileName().empty()));
        list.SetText(kFirstSetRow + 2, kValue, YesNo(!call.GetCaptureFileName().empty()));
        list.SetText(kFirstSetRow + 3, kValue, call.GetRecordFileName());
        list.SetText(kFirstSetRow + 4, kValue, call.GetCaptureFileName());
        return;
    }
    const double scores[] = {call.GetOverallScore(), call.GetSignallingScore(),
                             call.GetMediaScore()};
    const int blanks[] = {8, 4, 4};
    for (int i = 0; i < 3; ++i)
        if (scores[i] > 0)
            list.SetText(kFirstSetRow + i, kValue, ScoreText(scores[i], blanks[i]));
    list.SetText(kFirstSetRow + 8, kValue, call.GetRecordFileName());
    list.SetText(kFirstSetRow + 9, kValue, call.GetCaptureFileName());
}

void FillProtocolCounts(CDetailList& list, CVoIPCall& call) {
    const FlowTraffic& traffic = call.GetTraffic();
    WriteCount(list, 0, traffic.ipDatagrams, traffic.frameBytes);
    WriteCount(list, 2, 0, 0);
    WriteCount(list, 3, traffic.udpDatagrams, traffic.udpBytes);
    WriteCount(list, 4, traffic.tcpSegments, traffic.tcpBytes);

    const auto* h323 =
        call.GetProtocol() == PROTOCOL_H323 ? dynamic_cast<const CH323Call*>(&call) : nullptr;
    if (h323 != nullptr) {
        WriteCount(list, 6, h323->rasPackets + h323->h225Packets + h323->h245Packets,
                   h323->rasBytes + h323->h225Bytes + h323->h245Bytes);
        WriteCount(list, 7, h323->rasPackets, h323->rasBytes);
        WriteCount(list, 8, traffic.tpktMessages, traffic.tpktBytes);
        WriteCount(list, 9, h323->h225Packets, h323->h225Bytes);
        WriteCount(list, 10, h323->h245Packets, h323->h245Bytes);
    } else {
        for (const int row : {6, 7, 8, 9, 10})
            WriteZero(list, row);
    }

    const auto* sip =
        call.GetProtocol() == PROTOCOL_SIP ? dynamic_cast<const CSipCall*>(&call) : nullptr;
    if (sip != nullptr)
        WriteCount(list, 12, sip->tcpMessages + sip->udpMessages, sip->tcpBytes + sip->udpBytes);
    else
        WriteZero(list, 12);

    WriteCount(list, 14, MediaCounter(call, RTP_CALL_PACKETS), MediaCounter(call, RTP_CALL_BYTES));
    WriteCount(
        list, 15,
        MediaCounter(call, RTCP_COUNT_SOURCE_PACKETS) + MediaCounter(call, RTCP_COUNT_DEST_PACKETS),
        MediaCounter(call, RTCP_COUNT_SOURCE_BYTES) + MediaCounter(call, RTCP_COUNT_DEST_BYTES));
    WriteCount(list, 17, 0, 0);
}

void FillCallMetrics(CDetailList& list, CVoIPCall& call) {
    list.SetText(0, kValue, call.GetInitialResponseTimeText());
    list.SetText(1, kValue, call.GetRingingDelayText());
    list.SetText(2, kValue, call.GetRingDurationText());
    list.SetText(3, kValue, call.GetAnswerDelayText());
    list.SetText(4, kValue, call.GetTimeToConnectText());
    list.SetText(5, kValue, call.GetTeardownTimeText());
    list.SetText(6, kValue, call.GetConnectedDurationText());
    list.SetText(7, kValue, call.GetEndToEndTimeText());
    list.SetText(8, kValue, call.GetSignallingTimeText());
    list.SetText(10, kValue, call.GetMediaDelayText1());
    list.SetText(11, kValue, call.GetMediaDelayText2());
    list.SetText(12, kValue, call.GetMediaDelayText3());
    list.SetText(13, kValue, call.GetMediaDelayText4());
}

void RelabelCallMetrics(CDetailList& list, CallDetailSet set, const CVoIPCall& call) {
    // The recent sets keep the layout's captions for every call.
    if (set != CallDetailSet::ActiveCalls && set != CallDetailSet::UserWatches)
        return;
    switch (call.GetProtocol()) {
    case PROTOCOL_H323:
        list.SetText(1, 0, "");
        list.SetText(2, 0, "");
        list.SetText(3, 0, "Time To Admit");
        break;
    case PROTOCOL_SIP:
    case PROTOCOL_SKINNY:
        list.SetText(1, 0, "Post-Dial Delay");
        list.SetText(2, 0, "Ring Duration");
        list.SetText(3, 0, "Time To Answer");
        break;
    default:
        break;
    }
}
