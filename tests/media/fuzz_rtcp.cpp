// Feeds arbitrary payloads to the RTCP analyzer for a call that has RTCP addresses in both
// directions and an audio stream that XR blocks can name: nothing may crash or read past the
// payload. The first byte chooses the direction; the rest is the payload.

#include "calls/AddressList.h"
#include "calls/SipCall.h"
#include "capture/APO.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "core/Log.h"
#include "media/AudioQOS.h"
#include "media/CallMediaChannels.h"
#include "media/MediaRollupSink.h"
#include "media/RTCPAnalyzer.h"
#include "media/RTP_Media_Channel.h"

#include <cstdint>
#include <memory>

namespace {

struct World {
    CPacketParameters parameters;
    std::shared_ptr<CSipCall> call;
    std::shared_ptr<CAPO> forward;
    std::shared_ptr<CAPO> backward;

    World() {
        InstallMediaSupport();
        StartVoiceQuality();
        parameters.Set(CPacketParameters::kRTCPReports, 1);
        call = std::make_shared<CSipCall>();
        call->SetSourceIP("192.0.2.10");
        call->SetDestIP("192.0.2.20");
        call->AddRTCPMediaKey("192.0.2.20", 5005, 0, CPayloadMap());
        call->AddRTCPMediaKey("192.0.2.10", 6005, 4, CPayloadMap());
        CCallMediaChannels* media = CCallMediaChannels::Of(*call);
        media->destAudio->ssrc = 0x0D0D0D0D;
        media->destAudio->voiceQuality.CreateStream("192.0.2.20", 6004, "192.0.2.10", 5004,
                                                    0x0D0D0D0D, 0, 0, 0);
        forward = Flow("192.0.2.10", 5005, "192.0.2.20", 5005);
        backward = Flow("192.0.2.20", 6005, "192.0.2.10", 6005);
    }
    std::shared_ptr<CAPO> Flow(const char* source, int sourcePort, const char* dest, int destPort) {
        auto flow = std::make_shared<CAPO>(source, sourcePort, dest, destPort, 17, &parameters);
        flow->SetType(FLOW_RTCP);
        return flow;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = new World();
    if (size == 0)
        return 0;
    CPacket packet(data + 1, size - 1);
    CClock_Time time;
    time.SetTime(static_cast<int64_t>(data[0]) * 20000);
    packet.SetCaptureTime(time);
    CAPO& flow = (data[0] & 1) == 0 ? *world->forward : *world->backward;
    // Rows would pile up across runs; the analyzer's own bounds are what is under test.
    flow.totalDatagrams = 1000;
    RTCPAnalyzer(&packet, &flow);
    return 0;
}
