#include "calls/SkinnyCall.h"

#include "calls/AddressList.h"

CSkinnyCall::CSkinnyCall(const CClock_Time& time) : CVoIPCall(time) {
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
