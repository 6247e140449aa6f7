#pragma once

#include "calls/VoIPCall.h"

#include <atomic>
#include <cstdint>
#include <string>

// Process-wide H.323 call counts of the main view.
extern std::atomic<uint64_t> g_H323CallsStarted;
extern std::atomic<uint64_t> g_H323CallsSucceeded;
extern std::atomic<uint64_t> g_H323CallsFailed;

// An H.323 call or an H.323 registration. A call stands in the H.323 call list under every
// key its analyzers gave it; a registration stands in the registration table under
// "%s:%d::%s:%d" (endpoint address and port, gatekeeper address and port).
class CH323Call : public CVoIPCall {
public:
    explicit CH323Call(const CClock_Time& time = CClock_Time());
    ~CH323Call() override;

    void Complete() override;
    // Enters the registration table unless another registration already holds the key: that
    // one keeps it, and this object is not counted as registered.
    void Register(CClock_Time time) override;
    void Unregister(CClock_Time time) override;
    void RegistrationError(int code, const std::string& text, CClock_Time time) override;
    void CallStarted() override;
    void CallSucceeded(CClock_Time time, int notify) override;
    void CallFailed(int code, const std::string& text, CClock_Time time) override;

    std::string GetSourceName() const override;
    std::string GetDestName() const override;
    std::string GetCallIdentifierText() const override { return m_conferenceId; }
    std::string GetRegistrationId() const override { return sourceH323Id; }
    std::string GetRegistrationAlias() const override { return sourceE164; }

    // "%s:%d::%s:%d" of the source address and port and the registrar address and port.
    std::string RegistrationKey() const;
    // Adds the call to the H.323 call list under "%d.%d.%d.%d:%d".
    void AddH245Address(const uint8_t addressBytes[4], int port);
    void NoteMediaAddress(const std::string& /*address*/, int /*port*/) {}

    void SetConferenceID(const std::string& text) { m_conferenceId = text; }
    const std::string& GetConferenceID() const { return m_conferenceId; }
    void SetCallID(const std::string& text);
    const std::string& GetCallID() const { return m_callId; }
    void SetSourceE164(const std::string& text);
    void SetDestE164(const std::string& text);
    void SetSourceH323ID(const std::string& text);
    void SetDestH323ID(const std::string& text);
    void SetCallingPartyNumber(const std::string& text);
    void SetCalledPartyNumber(const std::string& text);
    void SetDisplay(const std::string& text);
    const std::string& GetCallingPartyNumber() const { return callingPartyNumber; }
    const std::string& GetDisplay() const { return display; }

    void SetSourceEndpointDone() { m_sourceEndpointDone = 1; }
    bool IsSourceEndpointDone() const { return m_sourceEndpointDone != 0; }
    void SetDestEndpointDone() { m_destEndpointDone = 1; }
    bool IsDestEndpointDone() const { return m_destEndpointDone != 0; }
    bool HoldsRegistration() const { return m_holdsRegistration != 0; }

    uint64_t rasPackets = 0, rasBytes = 0;
    uint64_t h225Packets = 0, h225Bytes = 0;
    uint64_t h245Packets = 0, h245Bytes = 0;
    int registrationRequests = 0;
    int admissions = 0;
    int disengages = 0;
    int setups = 0, callProceedings = 0, alertings = 0, connects = 0, releaseCompletes = 0;
    int masterSlaveAcks = 0;
    int endSessionCommands = 0;
    int admitted = 0;
    std::string sourceE164, destE164;
    std::string sourceH323Id, destH323Id;
    std::string callReference;
    std::string callingPartyNumber, calledPartyNumber;
    std::string display;
    std::string sourceProductId, destProductId;
    std::string sourceVersionId, destVersionId;
    int sourceSignalingPort = 0;
    int destSignalingPort = 0;
    int registrarPort = 0;
    int startupTimerStarted = 0;
    int rasSequenceNumber = 0;
    int shutdownTimerStarted = 0;

private:
    std::string m_conferenceId;
    std::string m_callId;
    int m_sourceEndpointDone = 0;
    int m_destEndpointDone = 0;
    // Set only when this object entered the table, so that it never removes another's key.
    int m_holdsRegistration = 0;
    // Set when the call raised the active-call count, so that it lowers it exactly once.
    std::atomic<int> m_countedActive{0};
};
