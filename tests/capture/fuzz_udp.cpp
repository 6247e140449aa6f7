// Arbitrary Ethernet frames through the IPv4 layer and every layer above it (ICMP, UDP, TCP,
// TPKT, SIP over TCP) and their text forms: no crash, no read outside the frame.
#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/Detectors.h"
#include "capture/ICMPLayer.h"
#include "capture/IPLayer.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/TCPLayer.h"
#include "capture/TPKTLayer.h"
#include "capture/UDPLayer.h"
#include "core/Clock_Time.h"
#include "sip/SipStreamLayer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CAPOList flows;
    // Connections that live across inputs, so that stores and TPKT buffers meet every state.
    static CAPO sipStream("10.0.0.1", 40000, "10.0.0.2", 5060, 6, &DefaultPacketParameters);
    static CAPO tpktStream("10.0.0.1", 40000, "10.0.0.2", 1720, 6, &DefaultPacketParameters);
    static int runs = 0;
    static const bool installed = (InstallSipStreamLayer(), true);
    (void)installed;
    SetQuietReportingOverride(1);
    DefaultPacketParameters.Set(CPacketParameters::kTCPReports, 1);
    if (++runs % 1000 == 0) {
        flows.Clear();
        DataQueue().Flush();
        sipStream.tcpSegments.reset();
        sipStream.stream.reset();
        sipStream.ClearPackets();
        tpktStream.tcpSegments.reset();
        tpktStream.tpktBuffer.reset();
        tpktStream.ClearPackets();
    }
    CClock_Time time;
    time.SetTime(int64_t{1});
    const int length = static_cast<int>(size);
    // Read ahead as the IP thread does, then as captured whole, and as cut short by the capture.
    PrefetchIPFrameFlow(data, length, flows);
    AnalyzeIPFrame(data, length, time, 0, flows);
    AnalyzeIPFrame(data, length, time, 0, flows, length + 100);

    // The same bytes straight into the UDP and ICMP layers and the text forms.
    CPacket packet(data, size);
    CAPO udp("10.0.0.1", 5060, "10.0.0.2", 5060, 17, &DefaultPacketParameters);
    UDPLayer(&packet, &udp);
    CPacket again(data, size);
    CAPO icmp("10.0.0.1", 0, "10.0.0.2", 0, 1, &DefaultPacketParameters);
    ICMPLayer(&again, &icmp);
    CAPO h225("10.0.0.1", 40000, "10.0.0.2", 1720, 6, &DefaultPacketParameters);
    DetectH225(&h225, data, length);
    CAPO skinny("10.0.0.1", 2000, "10.0.0.2", 40000, 6, &DefaultPacketParameters);
    DetectSkinny(&skinny, data, length);
    // TCP segments on persistent SIP and H.225.0 connections, and TPKT bytes straight in.
    sipStream.SetType(FLOW_SIP);
    tpktStream.SetType(FLOW_H225);
    CPacket sipSegment(data, size);
    TCPLayer(&sipSegment, &sipStream);
    CPacket tpktSegment(data, size);
    TCPLayer(&tpktSegment, &tpktStream);
    CPacket tpktBytes(data, size);
    TPKTLayer(&tpktBytes, &tpktStream);
    CAPO untyped("10.0.0.1", 40000, "10.0.0.2", 40001, 6, &DefaultPacketParameters);
    CPacket untypedSegment(data, size);
    TCPLayer(&untypedSegment, &untyped);

    std::string text;
    FormatTCPDatagram(data, length, 3002, text);
    FormatTPKT(data, length, 5003, text);
    FormatTPKT(data, length, 5002, text);
    FormatUDPDatagram(data, length, text);
    FormatICMPDatagram(data, length, text);
    return 0;
}
