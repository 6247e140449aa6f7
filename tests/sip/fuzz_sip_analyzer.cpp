// Drives the SIP analyzer with arbitrary UDP payloads on port 5060. Each byte 0xFF starts the
// next datagram; the first byte chooses replay or live analysis, and each datagram's length
// its flow (either direction over UDP, or a TCP flow). Every call and registration made is dropped
// again at the end.

#include "calls/AddressList.h"
#include "calls/RegistrationTable.h"
#include "calls/SipCallList.h"
#include "capture/APO.h"
#include "capture/Packet.h"
#include "core/Configuration.h"
#include "sip/SipAnalyzer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Configuration.SetReplayMode((data[0] & 1) != 0);
    Configuration.SetMaxCalls(50);
    Configuration.SetMaxRegistrations(50);
    auto forward = std::make_shared<CAPO>("192.0.2.10", 5060, "192.0.2.20", 5060, 17, nullptr);
    auto backward = std::make_shared<CAPO>("192.0.2.20", 5060, "192.0.2.10", 5060, 17, nullptr);
    auto stream = std::make_shared<CAPO>("192.0.2.10", 40000, "192.0.2.20", 5060, 6, nullptr);
    for (auto* flow : {forward.get(), backward.get(), stream.get()})
        flow->SetType(FLOW_SIP);

    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    int64_t time = 1000000;
    while (!rest.empty()) {
        const std::size_t cut = rest.find('\xff');
        const std::string_view datagram = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (datagram.empty())
            continue;
        CPacket packet(reinterpret_cast<const uint8_t*>(datagram.data()), datagram.size());
        CClock_Time captureTime;
        captureTime.SetTime(time += 1000);
        packet.SetCaptureTime(captureTime);
        const std::size_t direction = datagram.size() % 3;
        CAPO* flow = direction == 0   ? forward.get()
                     : direction == 1 ? backward.get()
                                      : stream.get();
        (void)SIP_Analyzer(&packet, flow);
    }

    SipCallList().Clear();
    RegistrationTable().RemoveAll();
    RTPAddressList().ClearUnlocked();
    RTCPAddressList().ClearUnlocked();
    Configuration.SetReplayMode(false);
    return 0;
}
