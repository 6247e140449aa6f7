#include "calls/SkinnyLayer.h"

#include "calls/SkinnyCall.h"
#include "calls/SkinnyMessages.h"
#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "capture/TCPLayer.h"
#include "core/Log.h"
#include "platform/ByteReader.h"
#include "platform/StrFormat.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// The layer's program errors go out under the code next to its row type.
constexpr int kGuardCode = 21000;

// The call states of a CallState message that move a call.
enum StationCallState : uint32_t {
    kOffHook = 1,
    kOnHook = 2,
    kRingOut = 3,
    kRingIn = 4,
    kConnected = 5,
    kProceed = 12,
};

// What a phone's flow keeps between segments: the start of a message the segment cut off.
class CSkinnyStream : public CFlowStream {
public:
    std::vector<uint8_t> pending;
};

CSkinnyStream& StreamOf(CAPO& flow) {
    auto* stream = dynamic_cast<CSkinnyStream*>(flow.stream.get());
    if (stream == nullptr) {
        flow.stream = std::make_unique<CSkinnyStream>();
        stream = static_cast<CSkinnyStream*>(flow.stream.get());
    }
    return *stream;
}

// The call the flow serves: its first user while that call goes on, else the call standing in
// the Skinny list under the phone connection's key.
std::shared_ptr<CSkinnyCall> CallOfFlow(const CAPO& flow) {
    if (auto* user = dynamic_cast<CSkinnyCall*>(flow.GetFirstUser())) {
        auto call = std::static_pointer_cast<CSkinnyCall>(user->weak_from_this().lock());
        if (call && !call->IsComplete())
            return call;
    }
    return FindSkinnyCall(flow);
}

// One payload's walk through its messages, with the call they belong to.
class SkinnyRun {
public:
    SkinnyRun(const CPacket& packet, CAPO& flow)
        : m_packet(packet), m_flow(flow), m_time(packet.GetCaptureTime()),
          m_call(CallOfFlow(flow)) {}

    void Decode(const Skinny::Message& message) {
        if (m_call && m_call->IsComplete())
            m_call = FindSkinnyCall(m_flow);
        Act(message);
        if (m_call)
            m_call->UpdateStationEndpoint(m_flow, m_time);
        Store(message.bytes, message.Size(), Skinny::MessageName(message));
    }

    // Bytes that do not frame as a message: stored whole under the name of their first
    // identifier.
    void StoreUnframed(std::span<const uint8_t> bytes) {
        if (m_call && m_call->IsComplete())
            m_call = FindSkinnyCall(m_flow);
        const ByteReader reader(bytes);
        const uint32_t id = reader.Window(8, 4).U32LE();
        Store(bytes.data(), bytes.size(), StrFormat("Unknown (0x%02x)", id));
    }

    bool HasCall() const { return m_call != nullptr; }

private:
    void Act(const Skinny::Message& m) {
        switch (m.id) {
        case Skinny::kOnHook:
            if (m_call)
                m_call->SetDisconnectTime(
                    m_time, m_call->GetSourceAddress() != m_flow.GetSourceAddress() ? 1 : 0);
            break;
        case Skinny::kOpenReceiveChannelAck: {
            const Skinny::MediaAddress media = Skinny::ReadMediaAddress(m);
            if (!media.valid)
                break;
            LogDebug("OpenReceiveChannelAckMessage: Received media connection information for: "
                     "%s:%d",
                     media.address.c_str(), static_cast<int>(media.port));
            if (m_call)
                ConnectMedia(media, true);
            break;
        }
        case Skinny::kOpenReceiveChannel:
            // ConferenceID, then the pass-through party that names this media connection.
            if (m_call)
                m_call->SetReceivePassThrough(m.Int(4));
            break;
        case Skinny::kStartMediaTransmission:
            if (m_call) {
                const Skinny::MediaAddress media = Skinny::ReadMediaAddress(m);
                if (!media.valid)
                    break;
                const uint32_t party = m.Int(4);
                if (m_call->IsForkedTransmission(party)) {
                    LogDebug("SkinnyLayer: media %s:%d of call-id '%d' (pass-through party %u) "
                             "is a copy of the call's audio, not one of its directions; no media "
                             "key.",
                             media.address.c_str(), static_cast<int>(media.port),
                             m_call->GetCallReference(), party);
                    break;
                }
                ConnectMedia(media, false);
            }
            break;
        case Skinny::kCallInfo:
            if (m_call) {
                m_call->SetSourceID(m.Text(40, 24));
                m_call->SetSourceName(m.Text(0, 40));
                m_call->SetDestID(m.Text(104, 24));
                m_call->SetDestName(m.Text(64, 40));
                m_call->SetAnswerTime(m_time);
            }
            break;
        case Skinny::kConnectionsStatisticsReq:
            if (m_call && m_call->destId.empty())
                m_call->SetDestID(m.Text(0, 24));
            break;
        case Skinny::kCallState:
            CallState(m.Int(0), static_cast<int>(m.Int(8)));
            break;
        case Skinny::kDialedNumber:
            if (m_call) {
                // The phone dials a new call on the object that its off hook made.
                m_call->StartOver();
                m_call->SetDirection(CSkinnyCall::DIRECTION_PLACED);
                m_call->SetDialTime(m_time);
                m_call->SetDestID(m.Text(0, 24));
                m_call->SetStartTime(m_time);
            }
            break;
        case Skinny::kCallInfoV2:
            if (m_call)
                FillParties(Skinny::ReadCallInfoV2(m));
            break;
        default:
            break;
        }
    }

    void CallState(uint32_t state, int reference) {
        if (state == kOffHook) {
            if (!m_call) {
                m_call = std::make_shared<CSkinnyCall>(m_time);
                m_call->SetCallReference(reference);
            }
            m_call->SetAnswerTime(m_time);
            // The call manager tells the phone: the phone is the calling side.
            if (m_call->GetSourceAddress().empty()) {
                m_call->SetSourceIP(m_flow.GetDestAddress());
                m_call->SetSourcePort(m_flow.GetDestPort());
                m_call->SetDestIP(m_flow.GetSourceAddress());
                m_call->SetDestPort(m_flow.GetSourcePort());
            }
            m_call->CallStarted();
            m_call->SetState(2);
            m_call->SetStateText("Off hook");
            return;
        }
        // The other states move only the call they name.
        if (!m_call || m_call->GetCallReference() != reference)
            return;
        CSkinnyCall& call = *m_call;
        switch (state) {
        case kOnHook: {
            call.SetDisconnectTime(m_time,
                                   call.GetSourceAddress() != m_flow.GetDestAddress() ? 1 : 0);
            const int previous = call.GetState();
            if (previous == STATE_RINGING) {
                call.SetState(STATE_NO_ANSWER);
                call.SetStateText("No answer");
            } else if (previous == STATE_CONNECTED) {
                call.SetState(STATE_COMPLETED);
                call.SetStateText("Completed");
            } else {
                call.SetState(14);
                call.SetStateText("Cancelled");
            }
            call.SetEndTime(m_time);
            call.CallSucceeded(m_time, 1);
            break;
        }
        case kProceed: {
            const CClock_Time& answer = call.GetStamp(CVoIPCall::STAMP_ANSWER);
            const CClock_Time& ringing = call.GetStamp(CVoIPCall::STAMP_RINGING);
            if (answer.GetTime() != 0 && ringing.GetTime() != 0 && answer == ringing) {
                call.SetStartTime(m_time);
                call.SetRingingTime(m_time);
            }
            FillAddresses();
            call.SetDirection(CSkinnyCall::DIRECTION_PLACED);
            call.SetState(STATE_CONNECTING);
            call.SetStateText("Proceeding");
            call.SetInitialResponseTime(m_time);
            break;
        }
        case kRingOut:
        case kRingIn:
            FillAddresses();
            call.SetDirection(state == kRingOut ? CSkinnyCall::DIRECTION_PLACED
                                                : CSkinnyCall::DIRECTION_RECEIVED);
            call.SetStartTime(m_time);
            call.SetState(STATE_RINGING);
            call.SetStateText("Ringing");
            call.SetRingingTime(m_time);
            break;
        case kConnected:
            // A phone that connects without having dialled or heard it ring out answered.
            call.SetDirection(CSkinnyCall::DIRECTION_RECEIVED);
            call.SetState(STATE_CONNECTED);
            call.SetStateText("Connected");
            call.SetConnectedTime(m_time);
            break;
        default:
            break;
        }
    }

    void FillAddresses() {
        if (!m_call->GetSourceAddress().empty())
            return;
        m_call->SetSourceIP(m_flow.GetSourceAddress());
        m_call->SetSourcePort(m_flow.GetSourcePort());
        m_call->SetDestIP(m_flow.GetDestAddress());
        m_call->SetDestPort(m_flow.GetDestPort());
    }

    void FillParties(const Skinny::CallParties& parties) {
        CSkinnyCall& call = *m_call;
        if (call.sourceId.empty())
            call.SetSourceID(parties.callingNumber);
        if (call.sourceName.empty())
            call.SetSourceName(parties.callingName);
        if (call.destId.empty())
            call.SetDestID(parties.calledNumber);
        if (call.destName.empty())
            call.SetDestName(parties.calledName);
    }

    // The media address belongs to the calling side when it is that phone's own, or when that
    // phone sent the message. What the phone listens on carries the other side's audio, and
    // the reverse.
    void ConnectMedia(const Skinny::MediaAddress& media, bool log) {
        CSkinnyCall& call = *m_call;
        if (media.port > 0xFFFF) {
            LogDebug("SkinnyLayer: media port %u of call-id '%d' is out of range, ignored.",
                     media.port, call.GetCallReference());
            return;
        }
        const int port = static_cast<int>(media.port);
        const bool sourceSide = media.address == call.GetSourceAddress() ||
                                m_flow.GetSourceAddress() == call.GetSourceAddress();
        if (log)
            LogDebug("OpenReceiveChannelAckMessage: Connecting media channel %s:%d to %s side of "
                     "call-id '%d' on %s:%d",
                     media.address.c_str(), port, sourceSide ? "source" : "destination",
                     call.GetCallReference(),
                     (sourceSide ? call.GetSourceAddress() : call.GetDestAddress()).c_str(),
                     sourceSide ? call.GetSourcePort() : call.GetDestPort());
        CAnnouncedMedia& own =
            call.media[sourceSide ? CSipCall::CALLER_AUDIO : CSipCall::CALLEE_AUDIO];
        const CAnnouncedMedia& other =
            call.media[sourceSide ? CSipCall::CALLEE_AUDIO : CSipCall::CALLER_AUDIO];
        own.address = media.address;
        own.port = static_cast<uint16_t>(port);
        const int mediaType = sourceSide ? MEDIA_DEST_AUDIO : MEDIA_SOURCE_AUDIO;
        call.AnnounceMedia(media.address, port, mediaType, other.payloads);
    }

    void Store(const uint8_t* bytes, size_t length, const std::string& name) {
        if (!m_call)
            return;
        const std::shared_ptr<CAPO> flow = m_flow.weak_from_this().lock();
        if (!flow)
            return;
        m_call->AddPackets(flow, bytes, static_cast<int>(length), LAYER_SKINNY, name.c_str(),
                           m_flow.GetSourceAddress().c_str(), m_flow.GetSourcePort(),
                           m_flow.GetDestAddress().c_str(), m_flow.GetDestPort(), m_time,
                           m_packet.GetAdapterIndex());
    }

    const CPacket& m_packet;
    CAPO& m_flow;
    CClock_Time m_time;
    std::shared_ptr<CSkinnyCall> m_call;
};

// True when bytes that did not frame are the start of a message that may still come whole.
bool IsCutMessage(std::span<const uint8_t> rest) {
    if (rest.size() < Skinny::kHeaderSize)
        return true;
    const uint32_t length = ByteReader(rest).U32LE();
    return length >= 4 && length <= kSkinnyMaxPendingBytes - 8;
}

} // namespace

short SkinnyLayer(CPacket* packet, CAPO* flow) {
    if (packet == nullptr || flow == nullptr) {
        ReportProgramError(kGuardCode, kNullObjectError);
        return 0;
    }
    if (flow->GetParameters() == nullptr) {
        ReportProgramError(kGuardCode, kNullParametersError);
        return 0;
    }
    if (flow->GetType() != FLOW_SKINNY) {
        ReportProgramError(kGuardCode, kIncorrectTypeError);
        return 0;
    }

    CSkinnyStream& stream = StreamOf(*flow);
    std::vector<uint8_t> joined;
    std::span<const uint8_t> bytes = packet->Bytes();
    if (!stream.pending.empty()) {
        joined.swap(stream.pending);
        joined.insert(joined.end(), bytes.begin(), bytes.end());
        bytes = joined;
    }

    SkinnyRun run(*packet, *flow);
    size_t consumed = 0;
    for (const Skinny::Message& message : Skinny::Split(bytes.data(), bytes.size())) {
        flow->NoteWholeMessage();
        run.Decode(message);
        consumed += message.Size();
    }
    const std::span<const uint8_t> rest = bytes.subspan(consumed);
    bool waiting = false;
    if (!rest.empty()) {
        if (IsCutMessage(rest)) {
            stream.pending.assign(rest.begin(), rest.end());
            waiting = true;
        } else {
            run.StoreUnframed(rest);
        }
    }

    if (!run.HasCall()) {
        // No call took the flow's rows: drop them rather than let a phone's idle traffic pile
        // up in a flow that lives as long as its connection.
        flow->ClearPackets();
    }
    return consumed > 0 || waiting || run.HasCall() ? 1 : 0;
}

void InstallSkinnyLayer() {
    SetTCPAnalyzer(FLOW_SKINNY, &SkinnyLayer);
}
