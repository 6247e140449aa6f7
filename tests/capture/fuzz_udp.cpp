// Arbitrary frames through the IPv4, UDP and ICMP layers and their text forms: no crash, no
// read outside the frame.
#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/Detectors.h"
#include "capture/ICMPLayer.h"
#include "capture/IPLayer.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/UDPLayer.h"
#include "core/Clock_Time.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CAPOList flows;
    static int runs = 0;
    SetQuietReportingOverride(1);
    if (++runs % 1000 == 0) {
        flows.Clear();
        DataQueue().Flush();
    }
    CClock_Time time;
    time.SetTime(int64_t{1});
    const int length = static_cast<int>(size);
    // As captured whole, and as cut short by the capture.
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
    std::string text;
    FormatUDPDatagram(data, length, text);
    FormatICMPDatagram(data, length, text);
    return 0;
}
