#pragma once

#include "calls/SipCall.h"

#include <string>

// A Skinny call, from a station going off hook to the call's end. It stands in the "Skinny"
// address list under its signalling flow's key, the call manager's side (port 2000) first, so
// that the Skinny layer finds it from either direction.
class CSkinnyCall : public CVoIPCall {
public:
    static constexpr int kCallManagerPort = 2000;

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

    TimerQueue::TimerId m_connectTimer = TimerQueue::kNoTimer;
    std::string m_flowKey;
};
