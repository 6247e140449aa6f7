#include "calls/SkinnyCall.h"

#include "calls/AddressList.h"
#include "calls/Endpoint.h"
#include "capture/APO.h"
#include "core/Log.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_nextSequence{1};

} // namespace

CSkinnyCall::CSkinnyCall(const CClock_Time& time)
    : CVoIPCall(time), m_sequence(g_nextSequence.fetch_add(1, std::memory_order_relaxed)) {
    SetProtocol(PROTOCOL_SKINNY);
}

CSkinnyCall::~CSkinnyCall() {
    DeleteConnectTimer();
}

std::string CSkinnyCall::FlowKey(const std::string& sourceAddress, int sourcePort,
                                 const std::string& destAddress, int destPort) {
    auto key = [](const std::string& a, int p, const std::string& b, int q) {
        return a + "::" + std::to_string(p) + ":" + b + ":" + std::to_string(q);
    };
    if (sourcePort == kCallManagerPort)
        return key(sourceAddress, sourcePort, destAddress, destPort);
    if (destPort == kCallManagerPort)
        return key(destAddress, destPort, sourceAddress, sourcePort);
    return std::string();
}

bool CSkinnyCall::IsOtherEnd(const CSkinnyCall& holder, const std::string& address) const {
    const std::string& phone = holder.GetSourceAddress();
    if (phone.empty())
        return false;
    // This phone is told to send where the holder's phone listens, or it listens where the
    // holder sends while itself sending to the holder's phone. A call merely told to send
    // somewhere once (one whose end was missed) is no end of the conversation of the phone
    // that listens there now.
    return phone == address || media[CSipCall::CALLEE_AUDIO].address == phone;
}

bool CSkinnyCall::AnnounceMedia(const std::string& address, int port, int mediaType,
                                const CPayloadMap& payloads) {
    const auto holder =
        std::dynamic_pointer_cast<CSkinnyCall>(RTPAddressList().FindByAddress(address, port));
    if (holder && holder.get() != this) {
        if (holder->GetSequence() < m_sequence && IsOtherEnd(*holder, address)) {
            LogDebug("SkinnyLayer: media %s:%d of call-id '%d' stays with call-id '%d', the "
                     "other end of its conversation.",
                     address.c_str(), port, callReference, holder->GetCallReference());
            return false;
        }
        // The control port goes along, so that a direction's RTCP meets its RTP in one call.
        holder->RemoveRTCPMediaKey(address, port + 1);
    }
    AddRTPMediaKey(address, port, mediaType, payloads);
    AddRTCPMediaKey(address, port + 1, mediaType, payloads);
    return true;
}

void CSkinnyCall::RemoveFlowKey() {
    if (!m_flowKey.empty())
        SkinnyAddressList().Remove(m_flowKey, this);
}

void CSkinnyCall::Complete() {
    if (!BeginEnding()) {
        CDataConnection::Complete();
        return;
    }
    RemoveFlowKey();
    UpdateQualityMetrics(IsRegistration() ? 1 : 0);
}

void CSkinnyCall::CallStarted() {
    m_flowKey =
        FlowKey(GetSourceAddress(), sourceSignalingPort, GetDestAddress(), destSignalingPort);
    if (!m_flowKey.empty())
        SkinnyAddressList().Add(m_flowKey, shared_from_this());
    CVoIPCall::CallStarted();
}

void CSkinnyCall::CallSucceeded(CClock_Time time, int notify) {
    SetEndTimeFrom(time);
    FinishEndpoints(true, true);
    CVoIPCall::CallSucceeded(time, notify);
    Complete();
}

void CSkinnyCall::CallFailed(int code, const std::string& text, CClock_Time time) {
    DeleteConnectTimer();
    SetEndTimeFrom(time);
    RecordFailure(code, text);
    FinishEndpoints(false, true);
    RemoveFlowKey();
    CVoIPCall::CallFailed(code, text, time);
    Complete();
}

void CSkinnyCall::ConnectTimeout() {
    CallFailed(480, "Call connect timeout", CClock_Time());
}

void CSkinnyCall::DeleteConnectTimer() {
    if (m_connectTimer == TimerQueue::kNoTimer)
        return;
    if (TimerQueue* queue = GetTimerQueue())
        queue->Cancel(m_connectTimer);
    m_connectTimer = TimerQueue::kNoTimer;
}

void CSkinnyCall::SetSourceID(const std::string& text) {
    sourceId = text;
    SetLabelValue("Src ID", text);
}

void CSkinnyCall::SetDestID(const std::string& text) {
    destId = text;
    SetLabelValue("Dest ID", text);
}

void CSkinnyCall::SetSourceName(const std::string& text) {
    sourceName = text;
    SetLabelValue("Src Name", text);
}

void CSkinnyCall::SetDestName(const std::string& text) {
    destName = text;
    SetLabelValue("Dest Name", text);
}

const std::string& CSkinnyCall::GetStationNumber() const {
    static const std::string none;
    switch (m_direction) {
    case DIRECTION_PLACED:
        return sourceId;
    case DIRECTION_RECEIVED:
        return destId;
    default:
        return none;
    }
}

std::shared_ptr<CEndpoint> CSkinnyCall::StationEndpoint(const std::string& key, const CAPO& flow,
                                                        const CClock_Time& seen) {
    if (auto endpoint = EndpointList().Find(key)) {
        // A phone already in another call (a second line, a call on hold) gives this one no
        // endpoint; it is looked for again with the next message.
        if (endpoint->IsActive() || endpoint->Attach(this) == 0)
            return nullptr;
        return endpoint;
    }
    const bool fromManager = flow.GetSourcePort() == kCallManagerPort;
    auto endpoint =
        std::make_shared<CEndpoint>(GetStartTime() != 0 ? GetStartTime() : TimeOrNow(seen));
    endpoint->SetAddress(GetSourceAddress());
    endpoint->SetID(key);
    endpoint->SetMACAddress(fromManager ? flow.GetDestMAC() : flow.GetSourceMAC());
    // The phone is registered with the call manager it talks to.
    endpoint->SetRegisteredWith(fromManager ? flow.GetSourceAddress() : flow.GetDestAddress());
    endpoint->SetProtocol("Skinny");
    return EndpointList().Add(key, endpoint, this) != 0 ? endpoint : nullptr;
}

void CSkinnyCall::UpdateStationEndpoint(const CAPO& flow, const CClock_Time& seen) {
    if (GetSourceEndpoint() || IsComplete())
        return;
    const std::string& key = GetStationNumber();
    if (key.empty())
        return;
    auto endpoint = StationEndpoint(key, flow, seen);
    if (!endpoint)
        return;
    m_direction == DIRECTION_PLACED ? endpoint->CountPlacedCall() : endpoint->CountReceivedCall();
    SetSourceEndpoint(std::move(endpoint));
}

void CSkinnyCall::StartOver() {
    std::shared_ptr<CEndpoint> endpoint = GetSourceEndpoint();
    Initialize();
    SetSourceEndpoint(std::move(endpoint));
}
