#include "tests/capture/PcapFrames.h"

#include "capture/IPLayer.h"
#include "core/Clock_Time.h"

#include <pcap/pcap.h>

namespace testkit {

std::vector<PcapFrame> ReadPcapFrames(const std::filesystem::path& path) {
    std::vector<PcapFrame> frames;
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t* handle = pcap_open_offline(path.c_str(), error);
    if (handle == nullptr)
        return frames;
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    while (pcap_next_ex(handle, &header, &data) == 1) {
        PcapFrame frame;
        frame.microseconds = int64_t{header->ts.tv_sec} * 1000000 + header->ts.tv_usec;
        frame.wireLength = header->len;
        frame.bytes.assign(data, data + header->caplen);
        frames.push_back(std::move(frame));
    }
    pcap_close(handle);
    return frames;
}

void AnalyzeFrames(const std::vector<PcapFrame>& frames, CAPOList& flows) {
    for (const PcapFrame& frame : frames) {
        CClock_Time captured;
        captured.SetTime(frame.microseconds);
        AnalyzeIPFrame(frame.bytes.data(), static_cast<int>(frame.bytes.size()), captured, -2,
                       flows, static_cast<int>(frame.wireLength));
    }
}

} // namespace testkit
