// Feeds arbitrary datagrams to the RTP analyzer as the RTP of a signalled call: the header,
// the framing of every codec the call maps (AMR's table of contents included), the telephone
// events and the measurements must take any bytes without a crash or a read past the end. The
// first byte chooses the flow (and so the stream and the sender); the rest is the datagram,
// copied into a buffer of exactly its size. Flows no call announces feed rogue streams, which
// come and go with the capture time.

#include "calls/SipCall.h"
#include "capture/APO.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "core/Configuration.h"
#include "media/AudioQOS.h"
#include "media/MediaRollupSink.h"
#include "media/RTPAnalyzer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct Setting {
    CPacketParameters parameters;
    std::shared_ptr<CSipCall> call;
    std::vector<std::shared_ptr<CAPO>> flows;
    int64_t time = 1480171979000000;

    Setting() {
        // Streams without signalling become rogue streams, aged by capture time as in a replay.
        Configuration.SetReplayMode(true);
        Configuration.SetMaxRogueStreams(2);
        InstallMediaSupport();
        StartVoiceQuality();
        call = std::make_shared<CSipCall>();
        CPayloadMap audio;
        for (const auto& [payloadType, codec] : {std::pair{0, 0},
                                                 {4, 4},
                                                 {8, 8},
                                                 {13, 13},
                                                 {18, 18},
                                                 {96, 145},
                                                 {97, 160},
                                                 {98, 158},
                                                 {101, 165}})
            audio.SetAt(payloadType, codec);
        CPayloadMap video;
        video.SetAt(34, 34);
        video.SetAt(99, 204);
        call->AddRTPMediaKey("10.0.0.2", 4000, MEDIA_DEST_AUDIO, audio);
        call->AddRTPMediaKey("10.0.0.1", 5000, MEDIA_SOURCE_AUDIO, audio);
        call->AddRTPMediaKey("10.0.0.2", 4002, MEDIA_DEST_VIDEO, video);
        call->AddRTPMediaKey("10.0.0.2", 4004, MEDIA_DEST_DATA, CPayloadMap());
        const struct {
            const char* source;
            int sourcePort;
            const char* dest;
            int destPort;
        } ends[] = {{"10.0.0.1", 5000, "10.0.0.2", 4000}, {"10.0.0.3", 5000, "10.0.0.2", 4000},
                    {"10.0.0.2", 4000, "10.0.0.1", 5000}, {"10.0.0.1", 5002, "10.0.0.2", 4002},
                    {"10.0.0.1", 5004, "10.0.0.2", 4004}, {"10.0.0.9", 7000, "10.0.0.2", 7002},
                    {"10.0.0.9", 7004, "10.0.0.2", 7006}, {"10.0.0.9", 700, "10.0.0.2", 7008}};
        for (const auto& end : ends) {
            auto flow = std::make_shared<CAPO>(end.source, end.sourcePort, end.dest, end.destPort,
                                               17, &parameters);
            flow->SetType(FLOW_RTP);
            flows.push_back(flow);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setting setting;
    if (size == 0)
        return 0;
    CAPO& flow = *setting.flows[data[0] % setting.flows.size()];
    const std::vector<uint8_t> datagram(data + 1, data + size);
    CPacket packet(datagram.data(), datagram.size());
    setting.time += 20000 + (data[0] >> 4) * 1000;
    CClock_Time time;
    time.SetTime(setting.time);
    packet.SetCaptureTime(time);
    ++flow.totalDatagrams;
    RTP_Analyzer(&packet, &flow);
    return 0;
}
