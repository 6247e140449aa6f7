#include "calls/SipCall.h"

#include "calls/Endpoint.h"
#include "calls/RegistrationTable.h"
#include "calls/SipCallList.h"
#include "core/InstanceCounters.h"
#include "core/Log.h"

#include <algorithm>
#include <cctype>

// With the count that std::make_shared puts before it (16 bytes), a call fits the allocator's
// 2,560-byte class; the next is 3,072, and a thousand calls at once hold a thousand.
static_assert(sizeof(CSipCall) <= 2560 - 16);

std::atomic<uint64_t> g_SipCallsStarted{0};
std::atomic<uint64_t> g_SipCallsSucceeded{0};
std::atomic<uint64_t> g_SipCallsFailed{0};

CSipCall::CSipCall(const CClock_Time& time) : CVoIPCall(time) {
    SetProtocol(PROTOCOL_SIP);
    BumpCounter(InstanceCounter::SipCallsCreated);
}

CSipCall::~CSipCall() {
    DeleteConnectTimer();
    BumpCounter(InstanceCounter::SipCallsDeleted);
}

void CSipCall::Complete() {
    if (!BeginEnding()) {
        CDataConnection::Complete();
        return;
    }
    SipCallList().Remove(this);
    UpdateQualityMetrics(IsRegistration() ? 1 : 0);
}

void CSipCall::Register(CClock_Time time) {
    const std::string& key = m_sourceUri;
    if (auto old = RegistrationTable().Find(key); old && old.get() != this) {
        LogError("SipCall::Register: An entry %08x already exists in the Registration Table for "
                 "the key '%s'.  Unregistering old entry...",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(old.get())), key.c_str());
        old->Unregister(time);
        // An old entry that did not give its key back must not block the new registration.
        RegistrationTable().Remove(key, old.get());
    }
    if (auto self = std::static_pointer_cast<CVoIPCall>(shared_from_this()))
        RegistrationTable().Add(key, self);
    CVoIPCall::Register(time);
}

void CSipCall::RemoveRegistrationKey() {
    RegistrationTable().Remove(m_sourceUri, this);
}

void CSipCall::Unregister(CClock_Time time) {
    CVoIPCall::Unregister(time);
    RemoveRegistrationKey();
}

void CSipCall::RegistrationError(int code, const std::string& text, CClock_Time time) {
    RemoveRegistrationKey();
    m_registrationPending = 0;
    CVoIPCall::RegistrationError(code, text, time);
}

void CSipCall::CallStarted() {
    g_SipCallsStarted.fetch_add(1, std::memory_order_relaxed);
    SipCallList().Add(std::static_pointer_cast<CVoIPCall>(shared_from_this()));
    CVoIPCall::CallStarted();
}

void CSipCall::CallSucceeded(CClock_Time time, int notify) {
    g_SipCallsSucceeded.fetch_add(1, std::memory_order_relaxed);
    SetEndTimeFrom(time);
    FinishEndpoints(true, true);
    CVoIPCall::CallSucceeded(time, notify);
    Complete();
}

void CSipCall::CallFailed(int code, const std::string& text, CClock_Time time) {
    DeleteConnectTimer();
    if (others.requests > 0 && registers.requests == 0 && invites.requests == 0) {
        CallSucceeded(time, 1);
        return;
    }
    SetEndTimeFrom(time);
    if (!HasError() && (code < 17 || code > 19))
        g_SipCallsFailed.fetch_add(1, std::memory_order_relaxed);
    RecordFailure(code, text);
    FinishEndpoints(false, true);
    CVoIPCall::CallFailed(code, text, time);
    Complete();
}

void CSipCall::ConnectTimeout() {
    CallFailed(480, "Call connect timeout", CClock_Time());
}

void CSipCall::DeleteConnectTimer() {
    if (m_connectTimer == TimerQueue::kNoTimer)
        return;
    if (TimerQueue* queue = GetTimerQueue())
        queue->Cancel(m_connectTimer);
    m_connectTimer = TimerQueue::kNoTimer;
}

std::string CSipCall::GetSourceName() const {
    for (const std::string* text : {&m_sourceId, &m_sourceName, &m_callId}) {
        if (!text->empty())
            return *text;
    }
    return GetSourceAddress();
}

std::string CSipCall::GetDestName() const {
    for (const std::string* text : {&m_destId, &m_destName, &m_callId}) {
        if (!text->empty())
            return *text;
    }
    return GetDestAddress();
}

void CSipCall::SetCallID(const std::string& callId) {
    m_callId = callId;
    SetLabelValue("Call ID", callId);
}

void CSipCall::SetSourceID(const std::string& id) {
    m_sourceId = id;
    SetLabelValue("Src. ID", id);
}

void CSipCall::SetDestID(const std::string& id) {
    m_destId = id;
    SetLabelValue("Dest. ID", id);
}

void CSipCall::SetSourceURI(const std::string& uri, int isRegister) {
    m_sourceUri = uri;
    SetLabelValue("Src. URI", uri);
    SetSourceEndpoint(FindEndpoint(uri, isRegister, GetSourceAddress(), m_sourceId));
    if (const auto& endpoint = GetSourceEndpoint()) {
        endpoint->CountPlacedCall();
        endpoint->SetRegisteredWith(GetRegistrar());
    }
}

void CSipCall::SetDestURI(const std::string& uri, int isRegister) {
    m_destUri = uri;
    SetLabelValue("Dest. URI", uri);
    SetDestEndpoint(FindEndpoint(uri, isRegister, GetDestAddress(), m_destId));
    if (const auto& endpoint = GetDestEndpoint()) {
        endpoint->CountReceivedCall();
        endpoint->SetRegisteredWith(GetRegistrar());
    }
}

std::shared_ptr<CEndpoint> CSipCall::FindEndpoint(const std::string& uri, int isRegister,
                                                  const std::string& address,
                                                  const std::string& id) {
    const std::string_view key = EndpointKeyOf(uri);
    if (auto endpoint = EndpointList().Find(key)) {
        // A party already in another call gives this one no endpoint.
        if (endpoint->IsActive() || endpoint->Attach(this) == 0)
            return nullptr;
        return endpoint;
    }
    if (isRegister != 0 || key.empty())
        return nullptr;
    auto endpoint = std::make_shared<CEndpoint>(GetStartTime());
    endpoint->SetAddress(address);
    endpoint->SetID(id);
    endpoint->SetProtocol("SIP");
    return EndpointList().Add(std::string(key), endpoint, this) != 0 ? endpoint : nullptr;
}

void CSipCall::SetSourceName(const std::string& name) {
    m_sourceName = name;
    SetLabelValue("Src. Name", name);
}

void CSipCall::SetDestName(const std::string& name) {
    m_destName = name;
    SetLabelValue("Dest. Name", name);
}

void CSipCall::SetLastResponse(int method, const std::string& methodName, int code,
                               const std::string& reason) {
    m_lastMethod = method;
    m_lastResponse = methodName;
    m_lastResponse += reason;
    m_lastMethodNameLength = static_cast<int>(methodName.size());
    m_lastCode = code;
}

// A view may ask while the analyzer remembers another response: the split never passes the end.
size_t CSipCall::LastResponseSplit() const {
    return std::min(static_cast<size_t>(m_lastMethodNameLength), m_lastResponse.size());
}

std::string CSipCall::GetLastResponseMethodName() const {
    return m_lastResponse.substr(0, LastResponseSplit());
}

std::string CSipCall::GetLastResponseReason() const {
    return m_lastResponse.substr(LastResponseSplit());
}

std::string CSipCall::EndpointKey(const std::string& uri) {
    return std::string(EndpointKeyOf(uri));
}

// A view of the URI's text: a call looks its two parties up before it makes either endpoint.
std::string_view CSipCall::EndpointKeyOf(std::string_view uri) {
    size_t start = 0;
    while (start < uri.size() && std::isspace(static_cast<unsigned char>(uri[start])))
        ++start;
    std::string_view key = uri.substr(start);
    if (key.find(':') != 3)
        return key;
    key.remove_prefix(4);
    return key.substr(0, key.find(':'));
}
