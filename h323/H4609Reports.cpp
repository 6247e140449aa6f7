#include "h323/H4609Reports.h"

#include "asn1gen/H225.h"
#include "asn1gen/H4609.h"
#include "h323/Asn1Setup.h"
#include "platform/StrFormat.h"
#include "platform/asn1/Value.h"
#include "platform/asn1/World.h"

namespace {

namespace h225 = asn1::h225;
namespace h4609 = asn1::h4609;

bool IsStandard(const asn1::Value& id, const asn1::ChoiceNumber& number) {
    return id.Is(number.alt) && id.Chosen().Int() == number.value;
}

// The generic data of the messages that carry reports; null for the others.
const asn1::Value* GenericDataOf(const asn1::Value& rasMessage) {
    const asn1::Value& body = rasMessage.Chosen();
    if (rasMessage.Is(h225::RasMessage::disengageRequest))
        return &body.Get(h225::DisengageRequest::genericData);
    if (rasMessage.Is(h225::RasMessage::disengageConfirm))
        return &body.Get(h225::DisengageConfirm::genericData);
    if (rasMessage.Is(h225::RasMessage::infoRequestResponse))
        return &body.Get(h225::InfoRequestResponse::genericData);
    return nullptr;
}

int64_t Figure(const asn1::Value& measures, asn1::Field field) {
    const asn1::Value& value = measures.Get(field);
    return value.Present() ? value.Int() : -1;
}

// The receiving address of the channel's RTP, or the sending one when only that is given.
void RtpAddress(const asn1::Value& channelInfo, CH4609ChannelMeasures& out) {
    const asn1::Value& receive = channelInfo.Get(h225::TransportChannelInfo::recvAddress);
    const asn1::Value& address =
        receive.Present() ? receive : channelInfo.Get(h225::TransportChannelInfo::sendAddress);
    if (!address.Is(h225::TransportAddress::ipAddress))
        return;
    const auto ip = address.Chosen().Get(h225::TransportAddress_ipAddress::ip).Bytes();
    if (ip.size() != 4)
        return;
    out.rtpAddress = StrFormat("%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    out.rtpPort =
        static_cast<int>(address.Chosen().Get(h225::TransportAddress_ipAddress::port).Int());
}

void AddChannels(const asn1::Value& list, std::vector<CH4609ChannelMeasures>& channels) {
    namespace m = h4609::RTCPMeasures;
    namespace s = h4609::RTCPMeasures_mediaSenderMeasures;
    namespace r = h4609::RTCPMeasures_mediaReceiverMeasures;
    for (const asn1::Value& channel : list.Elements()) {
        CH4609ChannelMeasures out;
        RtpAddress(channel.Get(m::rtpAddress), out);
        out.sessionId = static_cast<int>(channel.Get(m::sessionId).Int());
        const asn1::Value& sender = channel.Get(m::mediaSenderMeasures);
        out.worstDelay = Figure(sender, s::worstEstimatedEnd2EndDelay);
        out.meanDelay = Figure(sender, s::meanEstimatedEnd2EndDelay);
        const asn1::Value& receiver = channel.Get(m::mediaReceiverMeasures);
        out.packetsLost = Figure(receiver, r::cumulativeNumberOfPacketsLost);
        out.packetLostRate = Figure(receiver, r::packetLostRate);
        out.worstJitter = Figure(receiver, r::worstJitter);
        out.meanJitter = Figure(receiver, r::meanJitter);
        channels.push_back(std::move(out));
    }
}

} // namespace

void ForEachH4609Report(const asn1::Value& rasMessage,
                        const std::function<void(std::span<const uint8_t>)>& report) {
    const asn1::Value* list = GenericDataOf(rasMessage);
    if (list == nullptr)
        return;
    for (const asn1::Value& data : list->Elements()) {
        if (!IsStandard(data.Get(h225::GenericData::id), h4609::qosMonitoringReportID))
            continue;
        for (const asn1::Value& parameter : data.Get(h225::GenericData::parameters).Elements()) {
            const asn1::Value& content = parameter.Get(h225::EnumeratedParameter::content);
            if (IsStandard(parameter.Get(h225::EnumeratedParameter::id),
                           h4609::qosMonitoringReportData) &&
                content.Is(h225::Content::raw))
                report(content.Chosen().Bytes());
        }
    }
}

int DecodeH4609Report(std::span<const uint8_t> octets,
                      std::vector<CH4609ChannelMeasures>& channels) {
    asn1::Decoded report;
    if (const int error = H4609DecodeWorld.Decode(1, octets.data(), octets.size(), report))
        return error;
    const asn1::Value& root = report.Root();
    if (root.Is(h4609::QosMonitoringReportData::final)) {
        AddChannels(root.Chosen().Get(h4609::FinalQosMonReport::mediaInfo), channels);
    } else if (root.Is(h4609::QosMonitoringReportData::interGK)) {
        AddChannels(root.Chosen().Get(h4609::InterGKQosMonReport::mediaInfo), channels);
    } else if (root.Is(h4609::QosMonitoringReportData::periodic)) {
        for (const asn1::Value& call :
             root.Chosen().Get(h4609::PeriodicQoSMonReport::perCallInfo).Elements())
            AddChannels(call.Get(h4609::PerCallQoSReport::mediaChannelsQoS), channels);
    }
    return 0;
}
