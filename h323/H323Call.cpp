#include "h323/H323Call.h"

#include "calls/Endpoint.h"
#include "calls/H323CallList.h"
#include "calls/RegistrationTable.h"
#include "core/InstanceCounters.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <cstdio>

std::atomic<uint64_t> g_H323CallsStarted{0};
std::atomic<uint64_t> g_H323CallsSucceeded{0};
std::atomic<uint64_t> g_H323CallsFailed{0};

CH323Call::CH323Call(const CClock_Time& time) : CVoIPCall(time) {
    SetProtocol(PROTOCOL_H323);
    BumpCounter(InstanceCounter::H323CallsCreated);
}

CH323Call::~CH323Call() {
    BumpCounter(InstanceCounter::H323CallsDeleted);
}

std::string CH323Call::RegistrationKey() const {
    return CRegistrationTable::AddressKey(GetSourceAddress(), sourceSignalingPort, GetRegistrar(),
                                          registrarPort);
}

void CH323Call::Complete() {
    if (!BeginEnding()) {
        CDataConnection::Complete();
        return;
    }
    if (m_countedActive.exchange(0) != 0)
        g_ActiveH323Calls.fetch_sub(1, std::memory_order_relaxed);
    H323CallList().Remove(this);
    UpdateQualityMetrics(0);
}

void CH323Call::Register(CClock_Time time) {
    const std::string key = RegistrationKey();
    auto self = std::static_pointer_cast<CVoIPCall>(shared_from_this());
    if (auto holder = RegistrationTable().Find(key); holder && holder != self) {
        LogError("H323Call::Register: An entry %08x already exists in the Registration Table for "
                 "the key '%s'.",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(holder.get())), key.c_str());
    } else if (RegistrationTable().Add(key, self) != 0) {
        m_holdsRegistration = 1;
    }
    CVoIPCall::Register(time);
}

void CH323Call::Unregister(CClock_Time time) {
    if (m_holdsRegistration != 0)
        RegistrationTable().Remove(RegistrationKey(), this);
    m_holdsRegistration = 0;
    CVoIPCall::Unregister(time);
}

void CH323Call::RegistrationError(int code, const std::string& text, CClock_Time time) {
    if (m_holdsRegistration != 0)
        RegistrationTable().Remove(RegistrationKey(), this);
    m_holdsRegistration = 0;
    CVoIPCall::RegistrationError(code, text, time);
}

void CH323Call::CallStarted() {
    if (m_countedActive.exchange(1) == 0)
        g_ActiveH323Calls.fetch_add(1, std::memory_order_relaxed);
    g_H323CallsStarted.fetch_add(1, std::memory_order_relaxed);
    CVoIPCall::CallStarted();
}

void CH323Call::CallSucceeded(CClock_Time time, int notify) {
    g_H323CallsSucceeded.fetch_add(1, std::memory_order_relaxed);
    SetEndTimeFrom(time);
    FinishEndpoints(true, false);
    CVoIPCall::CallSucceeded(time, notify);
    Complete();
}

void CH323Call::CallFailed(int code, const std::string& text, CClock_Time time) {
    SetEndTimeFrom(time);
    if (!HasError() && (code < 17 || code > 19))
        g_H323CallsFailed.fetch_add(1, std::memory_order_relaxed);
    RecordFailure(code, text);
    FinishEndpoints(false, false);
    CVoIPCall::CallFailed(code, text, time);
    Complete();
}

std::string CH323Call::GetSourceName() const {
    for (const std::string* text : {&sourceH323Id, &sourceE164, &callingPartyNumber, &display}) {
        if (!text->empty())
            return *text;
    }
    return GetSourceAddress();
}

std::string CH323Call::GetDestName() const {
    for (const std::string* text : {&destH323Id, &destE164, &calledPartyNumber, &display}) {
        if (!text->empty())
            return *text;
    }
    return GetDestAddress();
}

void CH323Call::AddH245Address(const uint8_t addressBytes[4], int port) {
    char key[48];
    std::snprintf(key, sizeof key, "%d.%d.%d.%d:%d", addressBytes[0], addressBytes[1],
                  addressBytes[2], addressBytes[3], port);
    H323CallList().Add(std::static_pointer_cast<CVoIPCall>(shared_from_this()), key);
}

void CH323Call::NoteRegistrationRequest(int sequence, bool named) {
    const int number = sequence & 0xFFFF;
    std::erase_if(m_pendingRequests,
                  [number](const PendingRequest& request) { return request.sequence == number; });
    if (m_pendingRequests.size() >= kPendingRegistrationRequests)
        m_pendingRequests.erase(m_pendingRequests.begin());
    m_pendingRequests.push_back({number, named});
}

bool CH323Call::TakeRegistrationRequest(int sequence, bool& named) {
    const int number = sequence & 0xFFFF;
    const auto found = std::find_if(
        m_pendingRequests.begin(), m_pendingRequests.end(),
        [number](const PendingRequest& request) { return request.sequence == number; });
    if (found == m_pendingRequests.end())
        return false;
    named = found->named;
    m_pendingRequests.erase(found);
    return true;
}

void CH323Call::SetCallID(const std::string& text) {
    m_callId = text;
    SetLabelValue("Call ID", text);
}

void CH323Call::SetSourceE164(const std::string& text) {
    sourceE164 = text;
    SetLabelValue("Src. E.164", text);
}

void CH323Call::SetDestE164(const std::string& text) {
    destE164 = text;
    SetLabelValue("Dest. E.164", text);
}

void CH323Call::SetSourceH323ID(const std::string& text) {
    sourceH323Id = text;
    SetLabelValue("Src. H.323 ID", text);
}

void CH323Call::SetDestH323ID(const std::string& text) {
    destH323Id = text;
    SetLabelValue("Dest. H.323 ID", text);
}

void CH323Call::SetCallingPartyNumber(const std::string& text) {
    callingPartyNumber = text;
    SetLabelValue("Calling Party Number", text);
}

void CH323Call::SetCalledPartyNumber(const std::string& text) {
    calledPartyNumber = text;
    SetLabelValue("Called Party Number", text);
}

void CH323Call::SetDisplay(const std::string& text) {
    display = text;
    SetLabelValue("Display", text);
}

std::shared_ptr<CEndpoint> CH323Call::SideEndpoint(const std::string& key,
                                                   const std::string& address,
                                                   const std::string& description,
                                                   const std::string& mac,
                                                   const CClock_Time* seen) {
    if (key.empty())
        return nullptr;
    if (auto endpoint = EndpointList().Find(key)) {
        // A terminal already in another call gives this one no endpoint.
        if (endpoint->IsActive() || endpoint->Attach(this) == 0)
            return nullptr;
        return endpoint;
    }
    // The Setup names its parties before it sets the call's start: an endpoint made then would
    // be discovered at no time at all.
    const int64_t discovered =
        GetStartTime() == 0 && seen != nullptr ? TimeOrNow(*seen) : GetStartTime();
    auto endpoint = std::make_shared<CEndpoint>(discovered);
    endpoint->SetAddress(address);
    endpoint->SetID(key);
    endpoint->SetDescription(description);
    endpoint->SetMACAddress(mac);
    endpoint->SetProtocol("H.323");
    return EndpointList().Add(key, endpoint, this) != 0 ? endpoint : nullptr;
}

void CH323Call::UpdateSourceEndpoint(const CAPO& flow, const CClock_Time* seen) {
    sourceMAC = flow.GetSourceMAC();
    sourceDescription = StrFormat("%s %s", sourceProductId.c_str(), sourceVersionId.c_str());
    if (IsSourceEndpointDone())
        return;
    auto endpoint =
        SideEndpoint(GetSourceName(), GetSourceAddress(), sourceDescription, sourceMAC, seen);
    if (!endpoint)
        return;
    endpoint->CountPlacedCall();
    SetSourceEndpoint(std::move(endpoint));
    SetSourceEndpointDone();
}

void CH323Call::UpdateDestEndpoint(const CAPO& flow, const CClock_Time* seen) {
    destMAC = flow.GetSourceMAC();
    destDescription = StrFormat("%s %s", destProductId.c_str(), destVersionId.c_str());
    if (IsDestEndpointDone())
        return;
    auto endpoint = SideEndpoint(GetDestName(), GetDestAddress(), destDescription, destMAC, seen);
    if (!endpoint)
        return;
    endpoint->CountReceivedCall();
    SetDestEndpoint(std::move(endpoint));
    SetDestEndpointDone();
}
