#pragma once

#include "calls/VoIPCall.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// Process-wide SIP call counts of the main view: started, passed and failed.
extern std::atomic<uint64_t> g_SipCallsStarted;
extern std::atomic<uint64_t> g_SipCallsSucceeded;
extern std::atomic<uint64_t> g_SipCallsFailed;

// One announced media description of a side: address, port and payload map.
struct CAnnouncedMedia {
    std::string address;
    uint16_t port = 0;
    CPayloadMap payloads;
};

// Counts of one kind of SIP transaction.
struct CSipTransactionCounts {
    uint64_t requests = 0;
    uint64_t provisional = 0;
    uint64_t successes = 0;
    uint64_t failures = 0;
};

// A SIP dialog or a SIP registration. The SIP call list holds a dialog by its Call-ID from its
// start to its end; the registration table holds a registration by its source URI.
class CSipCall : public CVoIPCall {
public:
    enum Media : int { CALLER_AUDIO, CALLEE_AUDIO, CALLER_VIDEO, CALLEE_VIDEO, kMediaCount };
    static constexpr int kNoMethod = 15;

    explicit CSipCall(const CClock_Time& time = CClock_Time());
    ~CSipCall() override;

    void Complete() override;
    void Register(CClock_Time time) override;
    void Unregister(CClock_Time time) override;
    void RegistrationError(int code, const std::string& text, CClock_Time time) override;
    void CallStarted() override;
    void CallSucceeded(CClock_Time time, int notify) override;
    // A dialog made only of other transactions (OPTIONS, SUBSCRIBE...) ends as succeeded.
    void CallFailed(int code, const std::string& text, CClock_Time time) override;
    void ConnectTimeout() override;
    void DeleteConnectTimer() override;

    std::string GetCallIdentifierText() const override { return m_callId; }
    std::string GetRegistrationId() const override { return m_sourceId; }
    std::string GetRegistrationAlias() const override { return m_sourceName; }
    std::string GetSourceName() const override;
    std::string GetDestName() const override;

    void SetCallID(const std::string& callId);
    void SetSourceID(const std::string& id);
    void SetDestID(const std::string& id);
    void SetSourceURI(const std::string& uri, int isRegister = 0);
    void SetDestURI(const std::string& uri, int isRegister = 0);
    void SetSourceName(const std::string& name);
    void SetDestName(const std::string& name);
    const std::string& GetCallID() const { return m_callId; }
    const std::string& GetSourceID() const { return m_sourceId; }
    const std::string& GetDestID() const { return m_destId; }
    const std::string& GetFullSourceURI() const { return m_sourceUri; }
    const std::string& GetDestURI() const { return m_destUri; }
    // The display names of the From and To headers.
    const std::string& GetSourceDisplayName() const { return m_sourceName; }
    const std::string& GetDestDisplayName() const { return m_destName; }

    void SetRegistrationPending(int pending) { m_registrationPending = pending; }
    bool IsRegistrationPending() const { return m_registrationPending != 0; }
    void SetCSeq(int cseq) { m_cseq = cseq; }
    int GetCSeq() const { return m_cseq; }
    void SetSignalingPort(int port) { m_sourceSignalingPort = port; }
    int GetSignalingPort() const { return m_sourceSignalingPort; }
    void SetDestSignalingPort(int port) { m_destSignalingPort = port; }
    int GetDestSignalingPort() const { return m_destSignalingPort; }
    void SetLastResponse(int method, const std::string& methodName, int code,
                         const std::string& reason);
    int GetLastResponseMethod() const { return m_lastMethod; }
    std::string GetLastResponseMethodName() const;
    int GetLastResponseCode() const { return m_lastCode; }
    std::string GetLastResponseReason() const;
    // Forgets the remembered response: a new INVITE transaction starts.
    void ClearLastResponse() { SetLastResponse(kNoMethod, std::string(), 0, std::string()); }

    // The endpoint key of a URI: a three-letter scheme ("sip:") and the port are cut off, any
    // other form (such as "sips:") stays whole.
    static std::string EndpointKey(const std::string& uri);
    static std::string_view EndpointKeyOf(std::string_view uri);

private:
    // First, in the four bytes after the call's own members.
    int m_cseq = 0;

public:
    uint64_t tcpMessages = 0;
    uint64_t udpMessages = 0;
    uint64_t tcpBytes = 0;
    uint64_t udpBytes = 0;
    CSipTransactionCounts registers;
    CSipTransactionCounts invites;
    uint64_t invitesBusy = 0;
    uint64_t acks = 0;
    CSipTransactionCounts byes;
    CSipTransactionCounts others;
    CAnnouncedMedia media[kMediaCount];

private:
    void RemoveRegistrationKey();
    size_t LastResponseSplit() const;
    std::shared_ptr<CEndpoint> FindEndpoint(const std::string& uri, int isRegister,
                                            const std::string& address, const std::string& id);

    TimerQueue::TimerId m_connectTimer = TimerQueue::kNoTimer;
    std::string m_callId;
    std::string m_sourceId;
    std::string m_destId;
    std::string m_sourceUri;
    std::string m_destUri;
    std::string m_sourceName;
    std::string m_destName;
    // The remembered response's method name and reason, one after the other: one string where
    // two would take the call past one of the allocator's size classes.
    std::string m_lastResponse;
    int m_lastMethodNameLength = 0;
    int m_lastMethod = kNoMethod;
    int m_lastCode = 0;
    int m_registrationPending = 0;
    int m_sourceSignalingPort = 0;
    int m_destSignalingPort = 0;
};
