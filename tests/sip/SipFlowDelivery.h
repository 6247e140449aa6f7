#pragma once

#include "capture/APOList.h"
#include "capture/LayerCodes.h"
#include "capture/PacketParameters.h"
#include "sip/SipAnalyzer.h"
#include "tests/sip/SipAnalyzerFixture.h"

#include <memory>
#include <string>

namespace testkit {

// Hands `text` to the analyzer the way the IP thread does: the flow list is asked for the flow of
// the datagram, a new flow is made when the list has none, the frame becomes the flow's row, and
// the list disposes of the flow by the analyzer's result. `flowOut`, when given, keeps the flow.
inline short DeliverThroughFlowList(const std::string& text, const SipParty& from,
                                    const SipParty& to, double time, const char* destMac,
                                    std::shared_ptr<CAPO>* flowOut = nullptr) {
    CAPOList& list = APOList();
    std::shared_ptr<CAPO> flow = list.Find(from.address, from.port, to.address, to.port, 17);
    const bool createdHere = !flow;
    if (createdHere) {
        flow = std::make_shared<CAPO>(from.address, from.port, to.address, to.port, 17,
                                      &DefaultPacketParameters);
        flow->SetType(FLOW_SIP);
        flow->SetMACs("00AA00000001", destMac);
    }
    ++flow->traffic.ipDatagrams;
    flow->AddPacket(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()),
                    LAYER_IP_DATA, "IP Data", from.address, from.port, to.address, to.port,
                    At(time), 0);
    CPacket packet(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    packet.SetCaptureTime(At(time));
    packet.SetAdapterIndex(0);
    const short result = SIP_Analyzer(&packet, flow.get());
    list.Dispose(flow, createdHere, result);
    if (flowOut != nullptr)
        *flowOut = std::move(flow);
    return result;
}

// A SIP analyzer test whose datagrams go through the flow list, which starts and ends empty.
class SipFlowListTest : public SipAnalyzerTest {
protected:
    void SetUp() override {
        SipAnalyzerTest::SetUp();
        APOList().Clear();
    }
    void TearDown() override {
        SipAnalyzerTest::TearDown();
        sink->Clear();
        APOList().Clear();
    }
};

} // namespace testkit
