#pragma once

#include "calls/SipCall.h"

#include <cstdint>
#include <string>

// A Skinny call, from a station going off hook to the call's end. It stands in the "Skinny"
// address list under its signalling flow's key, the call manager's side (port 2000) first, so
// that the Skinny layer finds it from either direction.
class CSkinnyCall : public CVoIPCall {
public:
    static constexpr int kCallManagerPort = 2000;
    // Which way the call goes for the phone it follows.
    enum Direction { DIRECTION_UNKNOWN, DIRECTION_PLACED, DIRECTION_RECEIVED };

    explicit CSkinnyCall(const CClock_Time& time = CClock_Time());
    ~CSkinnyCall() override;

    void Complete() override;
    void CallStarted() override;
    void CallSucceeded(CClock_Time time, int notify) override;
    void CallFailed(int code, const std::string& text, CClock_Time time) override;
    void ConnectTimeout() override;
    void DeleteConnectTimer() override;

    // "%s::%d:%s:%d" with the port-2000 side first; empty when neither side uses port 2000.
    static std::string FlowKey(const std::string& sourceAddress, int sourcePort,
                               const std::string& destAddress, int destPort);
    const std::string& GetFlowKey() const { return m_flowKey; }

    // The station texts, each also recorded as the labelled value watches match against.
    void SetSourceID(const std::string& text);
    void SetDestID(const std::string& text);
    void SetSourceName(const std::string& text);
    void SetDestName(const std::string& text);
    void SetCallReference(int reference) { callReference = reference; }
    int GetCallReference() const { return callReference; }
    void SetSourcePort(int port) { sourceSignalingPort = port; }
    int GetSourcePort() const { return sourceSignalingPort; }
    void SetDestPort(int port) { destSignalingPort = port; }
    int GetDestPort() const { return destSignalingPort; }

    // The pass-through party of the phone's receive channel (OpenReceiveChannel); 0 until the
    // call manager opens one.
    void SetReceivePassThrough(uint32_t party) { m_receivePassThrough = party; }
    uint32_t GetReceivePassThrough() const { return m_receivePassThrough; }
    // A transmission under another pass-through party than the receive channel's is a copy of
    // the call's audio forked elsewhere (a recorder, a monitor), not one direction of the
    // conversation. Without a receive channel nothing tells them apart: every transmission
    // counts as the conversation's.
    bool IsForkedTransmission(uint32_t party) const {
        return m_receivePassThrough != 0 && party != m_receivePassThrough;
    }

    // Registers the RTP key of an announced media address and its RTCP key one port up.
    // Both phones of a conversation announce each of its two addresses: the phone that
    // listens there in its OpenReceiveChannelAck, the phone told to send there in its
    // StartMediaTransmission. A datagram feeds one call only, so the conversation's media stays
    // with the call that started first: a younger call of the other phone never takes an
    // address from it, whichever of the two announces last. Each direction then lands once,
    // as that call's source or destination stream, instead of each phone's call seeing one
    // direction and looking one-way. Returns false when the address stays with the older call.
    bool AnnounceMedia(const std::string& address, int port, int mediaType,
                       const CPayloadMap& payloads);
    // Calls made earlier have smaller numbers.
    uint64_t GetSequence() const { return m_sequence; }

    // The first sign of the direction holds: the phone dialling, or the call manager reporting
    // the call proceeding or ringing out, make it placed; ringing in makes it received.
    void SetDirection(Direction direction) {
        if (m_direction == DIRECTION_UNKNOWN)
            m_direction = direction;
    }
    Direction GetDirection() const { return m_direction; }
    // The phone's own number: the calling party of a call it placed, the called party of one it
    // received; empty while either is unknown.
    const std::string& GetStationNumber() const;
    // Gives the call its phone's endpoint, keyed by the phone's number, once the direction and
    // the number are known: the phone is the call's source, so a Skinny call has a source
    // endpoint only (the other phone's call gives the other party's). `flow` is the phone's
    // connection to its call manager, `seen` the time of the message that told the number.
    void UpdateStationEndpoint(const CAPO& flow, const CClock_Time& seen);
    // Starts the call afresh for a newly dialled number; the phone's endpoint stays attached,
    // since the phone and its off hook stay the same.
    void StartOver();

    // Only the two audio descriptions are filled: Skinny signals no video here.
    CAnnouncedMedia media[CSipCall::kMediaCount];
    std::string sourceId;
    std::string destId;
    std::string sourceName;
    std::string destName;
    int callReference = 0;
    int sourceSignalingPort = 0;
    int destSignalingPort = 0;

private:
    void RemoveFlowKey();
    // The endpoint under `key`, attached to this call: found idle, or made for the phone.
    std::shared_ptr<CEndpoint> StationEndpoint(const std::string& key, const CAPO& flow,
                                               const CClock_Time& seen);
    // Whether `holder`, holding `address`, is the other phone's call of this conversation.
    bool IsOtherEnd(const CSkinnyCall& holder, const std::string& address) const;

    TimerQueue::TimerId m_connectTimer = TimerQueue::kNoTimer;
    std::string m_flowKey;
    uint32_t m_receivePassThrough = 0;
    uint64_t m_sequence = 0;
    Direction m_direction = DIRECTION_UNKNOWN;
};
