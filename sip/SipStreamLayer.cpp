#include "sip/SipStreamLayer.h"

#include "capture/APO.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/TCPLayer.h"
#include "capture/UDPLayer.h"
#include "core/TrafficLog.h"
#include "sip/Aggregate.h"
#include "sip/SipAnalyzer.h"

#include <string>
#include <string_view>

namespace {

// The SIP text of one TCP flow between messages.
class CSipStream : public CFlowStream {
public:
    CAggregate aggregate;
};

CAggregate& StreamOf(CAPO& flow) {
    auto* stream = dynamic_cast<CSipStream*>(flow.stream.get());
    if (stream == nullptr) {
        flow.stream = std::make_unique<CSipStream>();
        stream = static_cast<CSipStream*>(flow.stream.get());
    }
    return stream->aggregate;
}

uint64_t DroppedTexts(const CAggregate& aggregate) {
    const AggregateFaults& faults = aggregate.GetFaults();
    return faults.unknownMethod + faults.oversized + faults.overflow;
}

} // namespace

short SipStreamLayer(CPacket* segment, CAPO* flow) {
    if (segment == nullptr || flow == nullptr)
        return 1;
    CAggregate& aggregate = StreamOf(*flow);
    const uint64_t droppedBefore = DroppedTexts(aggregate);
    const uint64_t oversizedBefore = aggregate.GetFaults().oversized;
    aggregate.Append(std::string_view(reinterpret_cast<const char*>(segment->GetData()),
                                      static_cast<size_t>(segment->GetLength())));
    const LayerEntry analyzer = GetUDPAnalyzer(FLOW_SIP);
    std::string message;
    while (aggregate.GetNextMessage(message) != 0) {
        flow->NoteWholeMessage();
        CPacket packet(reinterpret_cast<const uint8_t*>(message.data()), message.size());
        packet.SetCaptureTime(segment->GetCaptureTime());
        packet.SetAdapterIndex(segment->GetAdapterIndex());
        if (analyzer != nullptr)
            analyzer(&packet, flow);
    }
    for (uint64_t dropped = droppedBefore; dropped < DroppedTexts(aggregate); ++dropped)
        CountNet(NetRow::Other, 0);
    if (aggregate.GetFaults().oversized > oversizedBefore) {
        SipStatistics().oversized.fetch_add(
            static_cast<int64_t>(aggregate.GetFaults().oversized - oversizedBefore));
        LogTrafficOverride(TrafficLine::Oversized, segment->GetCaptureTime(),
                           "SIP Analyzer: A SIP message longer than %d bytes was refused (%s:%d "
                           "-> %s:%d).",
                           static_cast<int>(aggregate.GetMaxMessageLength()),
                           flow->GetSourceAddress().c_str(), flow->GetSourcePort(),
                           flow->GetDestAddress().c_str(), flow->GetDestPort());
    }
    return 1;
}

std::size_t SipStreamBufferedLength(const CAPO& flow) {
    const auto* stream = dynamic_cast<const CSipStream*>(flow.stream.get());
    return stream != nullptr ? stream->aggregate.GetBufferedLength() : 0;
}

void InstallSipStreamLayer() {
    SetTCPAnalyzer(FLOW_SIP, &SipStreamLayer);
}
