#include "h323/FastStartAnalyzer.h"

#include "asn1gen/H245.h"
#include "calls/MediaKeys.h"
#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "capture/PacketParameters.h"
#include "h323/Asn1Setup.h"
#include "h323/DataTypeClassifier.h"
#include "h323/H245Addresses.h"
#include "h323/H245Structure.h"
#include "h323/H323Call.h"
#include "h323/H323Reports.h"
#include "platform/asn1/Value.h"

#include <memory>

namespace h245 = asn1::h245;
namespace olc = asn1::h245::OpenLogicalChannel;

namespace {

constexpr const char* kClassifierEvents[] = {
    nullptr,
    "An Invalid Choice Was Indicated In The Decode Of An Audio Capability H.245 ASN.1 Message.",
    "An Invalid Choice Was Indicated In The Decode Of A Video Capability H.245 ASN.1 Message.",
    "An Invalid Choice Was Indicated In The Decode Of A DataType H.245 ASN.1 Message.",
};
constexpr const char* kMultiplexEvent =
    "An Invalid Choice Was Indicated In The Decode Of A Multiplex Parameters H.245 ASN.1 Message.";
constexpr const char* kOddRtcpWarning = "An Incorrect RTCP Port Number Was Specified In The Open "
                                        "Logical Channel Message. It Should Be An Odd Number.";

constexpr int kVideoData = 3;
constexpr int kAudioData = 4;

class CFastStartElement {
public:
    CFastStartElement(const CAPO& flow, const CPacket& packet)
        : m_flow(flow), m_packet(packet),
          m_reports(flow.GetParameters() != nullptr &&
                    flow.GetParameters()->Reports(CPacketParameters::kFastStartReports)) {
        // An address the element does not carry reads as 0.
        m_channel.mediaAddress = m_channel.mediaControlAddress = DottedAddress(0);
    }

    void Event(const char* text) const {
        if (m_reports && text != nullptr)
            ReportH323Fault(LAYER_H225, m_flow, m_packet, text, false);
    }
    void Warn(const char* text) const {
        if (m_reports)
            ReportH323Fault(LAYER_H225, m_flow, m_packet, text, true);
    }
    bool Reports() const { return m_reports; }

    // The classifier's outputs for one direction's dataType.
    void Classify(const asn1::Value& decoded, const asn1::Value& dataType, bool forward) {
        int alternative = 0, payloadType = -1, codec = 0;
        const int result = ClassifyDataType(decoded, dataType, &alternative, &payloadType, &codec,
                                            forward ? 1 : 0);
        if (result >= 1 && result <= 3)
            Event(kClassifierEvents[result]);
        m_channel.dataType = static_cast<int>(dataType.Alternative());
        m_channel.payloadType = payloadType;
        m_channel.codec = codec;
    }

    // Reads the H2250LogicalChannelParameters of one direction into the channel; false when
    // an address fault ends the element (reverse parameters with the reports on).
    bool ReadParameters(const asn1::Value& parameters, bool forward) {
        namespace p = h245::H2250LogicalChannelParameters;
        m_channel.sessionId = static_cast<int>(parameters.Get(p::sessionID).Int());
        if (const asn1::Value& control = parameters.Get(p::mediaControlChannel);
            control.Present()) {
            const H245Address read = ReadH245TransportAddress(control);
            if (!TakeAddress(read, forward, m_channel.mediaControlAddress,
                             m_channel.mediaControlPort))
                return false;
            if (forward && read.kind == H245AddressKind::IPv4 && read.port % 2 == 0)
                Warn(kOddRtcpWarning);
        }
        if (const asn1::Value& media = parameters.Get(p::mediaChannel); media.Present()) {
            const H245Address read = ReadH245TransportAddress(media);
            if (!TakeAddress(read, forward, m_channel.mediaAddress, m_channel.mediaPort))
                return false;
        }
        return true;
    }

    COLC& Channel() { return m_channel; }

private:
    bool TakeAddress(const H245Address& read, bool forward, std::string& address, int& port) {
        if (read.kind == H245AddressKind::IPv4) {
            address = DottedAddress(read.address);
            port = read.port;
            return true;
        }
        if (read.kind == H245AddressKind::WrongLength && !forward) {
            if (m_reports) {
                Event(H245AddressEventText(read.kind));
                return false;
            }
            // With the reports off the address is taken as it stands: its first four octets.
            uint32_t value = 0;
            for (size_t i = 0; i < 4; ++i)
                value = value << 8 |
                        (i < read.network.size() ? static_cast<uint8_t>(read.network[i]) : 0u);
            address = DottedAddress(value);
            port = read.port;
            return true;
        }
        Event(H245AddressEventText(read.kind));
        return true;
    }

    const CAPO& m_flow;
    const CPacket& m_packet;
    bool m_reports;
    COLC m_channel;
};

std::unique_ptr<COLC> Copy(const COLC& channel) {
    auto copy = std::make_unique<COLC>();
    copy->sessionId = channel.sessionId;
    copy->channelNumber = channel.channelNumber;
    copy->dataType = channel.dataType;
    copy->payloadType = channel.payloadType;
    copy->codec = channel.codec;
    copy->mediaAddress = channel.mediaAddress;
    copy->mediaPort = channel.mediaPort;
    copy->mediaControlAddress = channel.mediaControlAddress;
    copy->mediaControlPort = channel.mediaControlPort;
    return copy;
}

void RegisterMedia(const COLC& channel, const CAPO& flow, CH323Call& call, bool fromSetup) {
    const bool video = channel.dataType == kVideoData;
    if (!video && channel.dataType != kAudioData)
        return;
    // The calling side's media types are the answering side's plus four.
    const int mediaType = (video ? 1 : 0) + (fromSetup ? 4 : 0);
    const CPayloadMap payloads;
    call.AddRTCPMediaKey(channel.mediaControlAddress, channel.mediaControlPort, mediaType, payloads,
                         flow.GetSourceAddress());
    call.AddRTPMediaKey(channel.mediaAddress, channel.mediaPort, mediaType, payloads,
                        flow.GetSourceAddress());
    call.SetMediaSlot(fromSetup, video, channel.mediaAddress, channel.mediaPort);
}

} // namespace

int FastStartAnalyzer(CH225_Information& record, const uint8_t* octets, size_t length,
                      const CAPO& flow, const CPacket& packet, CH323Call& call, bool fromSetup) {
    H245Structure holder;
    if (const int error =
            holder.Decode(H245DecodeWorld, H245Structure::kOpenLogicalChannel, octets, length))
        return error;
    CFastStartElement element(flow, packet);
    if (holder.value.Pdu() != H245Structure::kOpenLogicalChannel) {
        element.Event("An Invalid Choice Was Indicated In The Decode Of An H.245 ASN.1 Message.");
        return -1;
    }
    const asn1::Value& decoded = holder.value.Root();
    element.Channel().channelNumber =
        static_cast<int>(decoded.Get(olc::forwardLogicalChannelNumber).Int());

    const COLC* forwardRecord = nullptr;
    const COLC* reverseRecord = nullptr;
    const asn1::Value& forward = decoded.Get(olc::forwardLogicalChannelParameters);
    {
        namespace f = h245::OpenLogicalChannel_forwardLogicalChannelParameters;
        element.Classify(decoded, forward.Get(f::dataType), true);
        const asn1::Value& multiplex = forward.Get(f::multiplexParameters);
        const uint32_t alternative = multiplex.Alternative();
        if (alternative == 4) {
            element.ReadParameters(multiplex.Chosen(), true);
            record.forwardFastStart.push_back(Copy(element.Channel()));
            forwardRecord = record.forwardFastStart.back().get();
        } else if (alternative < 1 || alternative > 5) {
            element.Event(kMultiplexEvent);
        }
    }

    if (const asn1::Value& reverse = decoded.Get(olc::reverseLogicalChannelParameters);
        reverse.Present()) {
        namespace r = h245::OpenLogicalChannel_reverseLogicalChannelParameters;
        element.Classify(decoded, reverse.Get(r::dataType), false);
        const asn1::Value& multiplex = reverse.Get(r::multiplexParameters);
        const uint32_t alternative = multiplex.Alternative();
        if (alternative == 3) {
            if (!element.ReadParameters(multiplex.Chosen(), false))
                return 0;
            record.reverseFastStart.push_back(Copy(element.Channel()));
            reverseRecord = record.reverseFastStart.back().get();
        } else if (alternative != 1 && alternative != 2 && alternative != 5) {
            element.Event(kMultiplexEvent);
        }
    }

    const COLC* announced = fromSetup ? reverseRecord : forwardRecord;
    if (announced != nullptr)
        RegisterMedia(*announced, flow, call, fromSetup);
    return 0;
}
