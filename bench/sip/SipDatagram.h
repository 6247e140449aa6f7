#pragma once

// Hands a SIP message to the analyzer the way the IP thread does: the flow list is asked for
// the datagram's flow, a new flow is made when it has none, the flow keeps the datagram's row,
// and the list disposes of the flow afterwards. Shared by the SIP benchmarks.

#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/LayerCodes.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "sip/SipAnalyzer.h"

#include <cstdint>
#include <memory>
#include <string>

inline void DeliverSipDatagram(const std::string& text, const std::string& source,
                               const std::string& dest, int64_t microseconds) {
    CClock_Time time;
    time.SetTime(microseconds);
    CAPOList& list = APOList();
    std::shared_ptr<CAPO> flow = list.Find(source, 5060, dest, 5060, 17);
    const bool createdHere = !flow;
    if (createdHere) {
        flow = std::make_shared<CAPO>(source, 5060, dest, 5060, 17, &DefaultPacketParameters);
        flow->SetType(FLOW_SIP);
        flow->SetMACs("00AA00000001", "00CC00000003");
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    ++flow->traffic.ipDatagrams;
    flow->AddPacket(bytes, static_cast<int>(text.size()), LAYER_IP_DATA, "IP Data", source, 5060,
                    dest, 5060, time, 0);
    CPacket packet(bytes, text.size());
    packet.SetCaptureTime(time);
    packet.SetAdapterIndex(0);
    list.Dispose(flow, createdHere, SIP_Analyzer(&packet, flow.get()));
}
