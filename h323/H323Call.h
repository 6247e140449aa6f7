#pragma once

#include "calls/SipCall.h"
#include "calls/VoIPCall.h"
#include "h323/DirectionRecord.h"
#include "h323/H225_Information.h"
#include "h323/H245_Information.h"
#include "h323/RAS_Information.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Process-wide H.323 call counts of the main view.
extern std::atomic<uint64_t> g_H323CallsStarted;
extern std::atomic<uint64_t> g_H323CallsSucceeded;
extern std::atomic<uint64_t> g_H323CallsFailed;

// A release reason or cause of one side, with whether the side sent one.
struct CH323ReleaseValue {
    int present = 0;
    int value = 0;
};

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
    // The audio or video address and port the calling [answering] side receives media on.
    void SetMediaSlot(bool callingSide, bool video, const std::string& address, int port) {
        CAnnouncedMedia& slot =
            media[(callingSide ? CSipCall::CALLER_AUDIO : CSipCall::CALLEE_AUDIO) +
                  (video ? CSipCall::CALLER_VIDEO : 0)];
        slot.address = address;
        slot.port = static_cast<uint16_t>(port);
    }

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

    // The calling [answering] side as the flow of its message shows it: MAC address and vendor
    // description always; its endpoint once per call (found by the side's party name, attached
    // when idle, created when new), counted as a placed [received] call. A new endpoint is
    // discovered at the call's start, or at `seen` (the message's time) while the call has none.
    void UpdateSourceEndpoint(const CAPO& flow, const CClock_Time* seen = nullptr);
    void UpdateDestEndpoint(const CAPO& flow, const CClock_Time* seen = nullptr);

    // The per-direction records of the call's RAS, H.225.0 and H.245 connections: the record of
    // the flow's direction (added when new) and the record of the answering direction.
    CRAS_Information& RasRecord(const CAPO& flow) { return DirectionRecordOf(rasRecords, flow); }
    CH225_Information& H225Record(const CAPO& flow) { return DirectionRecordOf(h225Records, flow); }
    CH245_Information& H245Record(const CAPO& flow) { return DirectionRecordOf(h245Records, flow); }
    CRAS_Information* OppositeRasRecord(const CAPO& flow) const {
        return OppositeRecordOf(rasRecords, flow);
    }
    CH225_Information* OppositeH225Record(const CAPO& flow) const {
        return OppositeRecordOf(h225Records, flow);
    }
    CH245_Information* OppositeH245Record(const CAPO& flow) const {
        return OppositeRecordOf(h245Records, flow);
    }

    const std::string& GetSourceE164() const { return sourceE164; }
    const std::string& GetDestE164() const { return destE164; }
    const std::string& GetSourceH323ID() const { return sourceH323Id; }
    const std::string& GetDestH323ID() const { return destH323Id; }
    const std::string& GetCallIdentifier() const { return m_callId; }
    const std::string& GetSourceProductID() const { return sourceProductId; }
    const std::string& GetDestProductID() const { return destProductId; }
    const std::string& GetSourceVersionID() const { return sourceVersionId; }
    const std::string& GetDestVersionID() const { return destVersionId; }
    int GetSourceSignalingPort() const { return sourceSignalingPort; }
    int GetDestSignalingPort() const { return destSignalingPort; }
    int GetRegistrarPort() const { return registrarPort; }
    void SetRasSequenceNumber(int number) { rasSequenceNumber = number & 0xFFFF; }
    int GetRasSequenceNumber() const { return rasSequenceNumber; }

    // The registration requests of a registration that no confirm or reject answered yet, so
    // that an answer is taken as the answer of its own request (by sequence number): a
    // keep-alive names no alias, and its rejection says nothing of the alias a full request
    // registered. The oldest are forgotten past kPendingRegistrationRequests.
    static constexpr size_t kPendingRegistrationRequests = 8;
    void NoteRegistrationRequest(int sequence, bool named);
    // The request `sequence` answers leaves the list: true, and whether it named an alias, when
    // it was there.
    bool TakeRegistrationRequest(int sequence, bool& named);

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
    // Release reasons and Q.931 causes of the calling and the answering side.
    CH323ReleaseValue callingReleaseReason, answeringReleaseReason;
    CH323ReleaseValue callingCause, answeringCause;
    int startupTimerStarted = 0;
    int rasSequenceNumber = 0;
    // Set by the first registration confirm: the gatekeeper accepted the endpoint's aliases.
    int registrationConfirmed = 0;
    int shutdownTimerStarted = 0;
    // The addresses the calling and the answering side signal from, which tell the direction
    // of a message.
    std::string callingSignalAddress;
    std::string answeringSignalAddress;
    // Where each side receives its audio and video (CSipCall::Media numbering).
    CAnnouncedMedia media[CSipCall::kMediaCount];

    DirectionRecordList<CRAS_Information> rasRecords;
    DirectionRecordList<CH225_Information> h225Records;
    DirectionRecordList<CH245_Information> h245Records;

private:
    // The endpoint of one side, as UpdateSourceEndpoint and UpdateDestEndpoint find it.
    std::shared_ptr<CEndpoint> SideEndpoint(const std::string& key, const std::string& address,
                                            const std::string& description, const std::string& mac,
                                            const CClock_Time* seen);

    struct PendingRequest {
        int sequence = 0;
        bool named = false;
    };

    std::string m_conferenceId;
    std::string m_callId;
    std::vector<PendingRequest> m_pendingRequests;
    int m_sourceEndpointDone = 0;
    int m_destEndpointDone = 0;
    // Set only when this object entered the table, so that it never removes another's key.
    int m_holdsRegistration = 0;
    // Set when the call raised the active-call count, so that it lowers it exactly once.
    std::atomic<int> m_countedActive{0};
};
