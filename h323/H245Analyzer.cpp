#include "h323/H245Analyzer.h"

#include "asn1gen/H245.h"
#include "calls/H323CallList.h"
#include "calls/MediaKeys.h"
#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "capture/Packet.h"
#include "capture/PacketText.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/TrafficLog.h"
#include "h323/Asn1Setup.h"
#include "h323/DataTypeClassifier.h"
#include "h323/H245Addresses.h"
#include "h323/H245Structure.h"
#include "h323/H323Call.h"
#include "h323/H323CallSupport.h"
#include "h323/H323Reports.h"
#include "h323/H323Statistics.h"
#include "platform/StrFormat.h"
#include "platform/asn1/Value.h"

#include <iterator>
#include <memory>
#include <string>

namespace h245 = asn1::h245;

namespace {

constexpr int kUnknownCode = 8099;
constexpr const char* kUnknownName = "Unknown";

constexpr const char* kRequestNames[] = {
    "Non Std Req",
    "MSD",
    "TCS",
    "OLC",
    "CLC",
    "Req Chnl Close",
    "Mult Entry Snd",
    "Req Mult Ent",
    "Request Mode",
    "RTD",
    "Maint Loop Req",
    "Com Mode Req",
    "Conf Req",
};
constexpr const char* kResponseNames[] = {
    "Non Std Res",
    "MSD Ack",
    "MSD Rej",
    "TCS Ack",
    "TCS Rej",
    "OLC Ack",
    "OLC Rej",
    "CLC Ack",
    "Req Chnl Close Ack",
    "Req Chnl Close Rej",
    "Mult Ent Snd Ack",
    "Mult Ent Snd Rej",
    "Req Mult Ent Ack",
    "Req Mult Ent Rej",
    "Req Mode Ack",
    "Req Mode Rej",
    "RTD Res",
    "Maint Loop Req Ack",
    "Maint Loop Req Rej",
    "Com Mode Res",
    "Conf Res",
};
constexpr const char* kCommandNames[] = {
    "Non Std Com", "Maint Loop Off", "Snd TCS",       "Encryption", "Flow Control",
    "End Session", "Misc Command",   "Comm Mode Cmd", "Conf Cmd",   "Mult Recon",
};
constexpr const char* kIndicationNames[] = {
    "Non Std Ind",
    "Func Not Understood",
    "MSD Rel",
    "TCS Rel",
    "OLC Conf",
    "Req Chnl Close Rel",
    "Mult Ent Snd Rel",
    "Req Mult Ent Rel",
    "Req Mode Rel",
    "Misc Ind",
    "Jitter Ind",
    "H.223 Skew",
    "New ATMVC",
    "User Input",
    "H.225 Max Skew",
    "MC Location",
    "Conf Ind",
    "Vendor ID",
    "Func Not Supprd",
    "H.245 Multilink Indication",
    "H.245 Logical Channel Rate Release",
    "H.245 Flow Control Indication",
    "H.245 Mbl Multilink Rcnfgrtn Indication",
};

struct CodeTable {
    int firstCode;
    const char* const* names;
    unsigned count;
    const char* refusal;
};

const CodeTable kTables[] = {
    {8001, kRequestNames, std::size(kRequestNames),
     "An Invalid Choice Was Indicated In The Decode Of A Request H.245 ASN.1 Message."},
    {8014, kResponseNames, std::size(kResponseNames),
     "An Invalid Choice Was Indicated In The Decode Of A Responce H.245 ASN.1 Message."},
    {8035, kCommandNames, std::size(kCommandNames),
     "An Invalid Choice Was Indicated In The Decode Of A Command H.245 ASN.1 Message."},
    {8045, kIndicationNames, std::size(kIndicationNames),
     "An Invalid Choice Was Indicated In The Decode Of An Indication H.245 ASN.1 Message."},
};

constexpr const char* kNoAckParameters =
    "There Are No Logical Channel Acknowledge Parameters In This Open Logical Channel Acknowledge "
    "ASN.1 Message, Unable To Verify Port Numbers.";

// One H.245 message on its way through the analyzer.
class CH245MessageRun {
public:
    CH245MessageRun(CPacket& packet, CAPO& flow)
        : m_packet(packet), m_flow(flow), m_time(packet.GetCaptureTime()) {}

    short Run();

private:
    bool FindOrStartCall();
    void FindDirection();
    void Decode();
    void Handle(const asn1::Value& message);
    void OpenLogicalChannel(const asn1::Value& olc);
    void OpenLogicalChannelAck(const asn1::Value& ack);
    bool ReadAckAddress(const asn1::Value& transport, uint32_t& address, int& port, bool& isIPv4);
    void MatchAck(int channelNumber, uint32_t rtpAddress, int rtpPort, uint32_t rtcpAddress,
                  int rtcpPort);
    void RecordPacket();
    short EndSession();

    void Event(const char* text) const {
        if (text != nullptr)
            ReportH323Fault(LAYER_H245, m_flow, m_packet, text, false);
    }
    void Warn(const char* text) const { ReportH323Fault(LAYER_H245, m_flow, m_packet, text, true); }

    CPacket& m_packet;
    CAPO& m_flow;
    CClock_Time m_time;
    std::shared_ptr<CH323Call> m_call;
    CH245_Information* m_record = nullptr;
    int m_code = kUnknownCode;
    const char* m_shortName = kUnknownName;
    int m_direction = 2;
    bool m_newCall = false;
    bool m_endSession = false;
};

short CH245MessageRun::Run() {
    H323AnalyzerStatistics& statistics = H323Statistics();
    Bump(statistics.h245Packets);
    Bump(statistics.h245Bytes, m_packet.GetLength());
    if (!FindOrStartCall())
        return 0;
    m_record = &m_call->H245Record(m_flow);
    FindDirection();
    Decode();
    RecordPacket();
    if (m_newCall) {
        m_call->CallStarted();
        RaisePeakCalls();
    }
    if (m_endSession)
        return EndSession();
    return 1;
}

bool CH245MessageRun::FindOrStartCall() {
    const std::string& source = m_flow.GetSourceAddress();
    const std::string& dest = m_flow.GetDestAddress();
    const int sourcePort = m_flow.GetSourcePort();
    const int destPort = m_flow.GetDestPort();
    std::shared_ptr<CVoIPCall> found =
        m_flow.IsTunnelledH245()
            ? H323CallList().FindWithCallRef(source, sourcePort, dest, destPort,
                                             m_flow.GetTunnelCallReference())
            : H323CallList().Find(source, sourcePort, dest, destPort);
    m_call = std::dynamic_pointer_cast<CH323Call>(found);
    if (m_call)
        return true;
    if (!Configuration.IsReplayMode())
        return false;
    const int64_t active = ActiveCallCount();
    if (active >= Configuration.GetMaxCalls()) {
        RaisePeakCalls();
        Bump(H323Statistics().refusedByLimit);
        LogTrafficDebug(TrafficLine::TooManyCalls, m_time,
                        "H.245 Analyzer: Too many active calls (%d).", static_cast<int>(active));
        return false;
    }
    LogDebug("H.245: Missed H.225 'H.245 Address' %s:%d::%s:%d, Starting Call With H.245 Layer",
             source.c_str(), sourcePort, dest.c_str(), destPort);
    Bump(H323Statistics().missedCalls);
    auto call = std::make_shared<CH323Call>(m_time);
    H323CallList().AddByAddresses(call, source, sourcePort, dest, destPort);
    RaisePeakCalls();
    call->SetSourceIP(source);
    call->sourceSignalingPort = sourcePort;
    call->SetDestIP(dest);
    call->destSignalingPort = destPort;
    call->SetState(STATE_CONNECTED);
    call->SetStateText("Connected");
    m_call = std::move(call);
    m_newCall = true;
    return true;
}

void CH245MessageRun::FindDirection() {
    m_direction = SignalDirection(*m_call, m_flow);
    if (m_direction == 2)
        LogDebug("H.245 Analyzer - Direction Unknown - %s:%d::%s:%d",
                 m_flow.GetSourceAddress().c_str(), m_flow.GetSourcePort(),
                 m_flow.GetDestAddress().c_str(), m_flow.GetDestPort());
}

void CH245MessageRun::Decode() {
    H245Structure holder;
    const int error = holder.Decode(H245DecodeWorld, H245Structure::kMultimediaSystemControlMessage,
                                    m_packet.GetData(), static_cast<size_t>(m_packet.GetLength()));
    if (error != 0) {
        Bump(H323Statistics().decodeErrors);
        const std::string& text = H245DecodeWorld.ErrorMessage();
        Event(StrFormat("%s\n%s", "An Error Occured When Decoding An H.245 ASN.1 Message.",
                        text.size() > 8 ? text.c_str() + 8 : "")
                  .c_str());
        return;
    }
    if (holder.value.Pdu() != H245Structure::kMultimediaSystemControlMessage) {
        Event("An Invalid Choice Was Indicated In The Decode Of An H.245 ASN.1 Message.");
        return;
    }
    Handle(holder.value.Root());
}

void CH245MessageRun::Handle(const asn1::Value& message) {
    const unsigned kind = message.Alternative();
    if (kind < 1 || kind > 4) {
        Event("An Invalid Choice Was Indicated In The Decode Of A Multimedia System Control "
              "Message H.245 ASN.1 Message.");
        return;
    }
    const asn1::Value& inner = message.Chosen();
    if (!H245MessageCode(kind, inner.Alternative(), m_code, m_shortName)) {
        Event(kTables[kind - 1].refusal);
        return;
    }
    const asn1::Value& body = inner.Chosen();
    if (inner.Is(h245::ResponseMessage::masterSlaveDeterminationAck)) {
        ++m_call->masterSlaveAcks;
    } else if (inner.Is(h245::RequestMessage::terminalCapabilitySet)) {
        if (IsH245ProtocolIdentifier(body.Get(h245::TerminalCapabilitySet::protocolIdentifier),
                                     H245DecodeWorld) != 1)
            Warn("The Protocol Identifier In The Terminal Capabilities Set Message Is Incorrect");
    } else if (inner.Is(h245::RequestMessage::openLogicalChannel)) {
        OpenLogicalChannel(body);
    } else if (inner.Is(h245::RequestMessage::roundTripDelayRequest)) {
        ++m_record->roundTripDelayRequests;
    } else if (inner.Is(h245::ResponseMessage::roundTripDelayResponse)) {
        ++m_record->roundTripDelayResponses;
    } else if (inner.Is(h245::CommandMessage::endSessionCommand)) {
        m_call->SetStateText("End Session");
        ++m_call->endSessionCommands;
        m_endSession = true;
        m_call->SetDisconnectTime(m_time, m_direction);
    } else if (inner.Is(h245::ResponseMessage::openLogicalChannelAck)) {
        OpenLogicalChannelAck(body);
    }
}

void CH245MessageRun::OpenLogicalChannel(const asn1::Value& olc) {
    namespace o = h245::OpenLogicalChannel;
    namespace f = h245::OpenLogicalChannel_forwardLogicalChannelParameters;
    const asn1::Value& forward = olc.Get(o::forwardLogicalChannelParameters);
    const asn1::Value& dataType = forward.Get(f::dataType);
    int alternative = 0, payloadType = -1, codec = 0;
    switch (ClassifyDataType(olc, dataType, &alternative, &payloadType, &codec, 1)) {
    case 1:
        Event("An Invalid Choice Was Indicated In The Decode Of An Audio Capability H.245 ASN.1 "
              "Message.");
        break;
    case 2:
        Event("An Invalid Choice Was Indicated In The Decode Of A Video Capability H.245 ASN.1 "
              "Message.");
        break;
    case 3:
        Event("An Invalid Choice Was Indicated In The Decode Of A DataType H.245 ASN.1 Message.");
        break;
    default:
        break;
    }
    const asn1::Value& multiplex = forward.Get(f::multiplexParameters);
    const unsigned chosen = multiplex.Alternative();
    if (chosen != 4) {
        if (chosen < 1 || chosen > 5)
            Event("An Invalid Choice Was Indicated In The Decode Of A Multiplex Parameters H.245 "
                  "ASN.1 Message.");
        return;
    }
    namespace p = h245::H2250LogicalChannelParameters;
    const asn1::Value& parameters = multiplex.Chosen();
    const asn1::Value& control = parameters.Get(p::mediaControlChannel);
    if (!control.Present())
        return;
    const H245Address read = ReadH245TransportAddress(control);
    if (read.kind != H245AddressKind::IPv4) {
        Event(H245AddressEventText(read.kind));
        return;
    }
    auto channel = std::make_unique<COLC>();
    channel->sessionId = static_cast<int>(parameters.Get(p::sessionID).Int());
    channel->channelNumber = static_cast<int>(olc.Get(o::forwardLogicalChannelNumber).Int());
    channel->dataType = static_cast<int>(dataType.Alternative());
    channel->payloadType = payloadType;
    channel->codec = codec;
    channel->mediaControlAddress = DottedAddress(read.address);
    channel->mediaControlPort = read.port;
    m_record->logicalChannels.push_back(std::move(channel));
    if (read.port % 2 == 0)
        Warn("An Incorrect RTCP Port Number Was Specified In The Open Logical Channel Message. It "
             "Should Be An Odd Number.");
}

bool CH245MessageRun::ReadAckAddress(const asn1::Value& transport, uint32_t& address, int& port,
                                     bool& isIPv4) {
    if (!transport.Present()) {
        Event(kNoAckParameters);
        return false;
    }
    const H245Address read = ReadH245TransportAddress(transport);
    isIPv4 = read.kind == H245AddressKind::IPv4;
    if (isIPv4) {
        address = read.address;
        port = read.port;
    } else {
        Event(H245AddressEventText(read.kind));
    }
    return true;
}

void CH245MessageRun::OpenLogicalChannelAck(const asn1::Value& ack) {
    namespace a = h245::OpenLogicalChannelAck;
    if (ack.Get(a::reverseLogicalChannelParameters).Present())
        return;
    const asn1::Value& multiplex = ack.Get(a::forwardMultiplexAckParameters);
    if (!multiplex.Present()) {
        Event("There Are No Forward Multiplex Parameters In This Open Logical Channel Acknowledge "
              "ASN.1 Message, Unable To Verify Port Numbers.");
        return;
    }
    const int channelNumber = static_cast<int>(ack.Get(a::forwardLogicalChannelNumber).Int());
    uint32_t rtpAddress = 0, rtcpAddress = 0;
    int rtpPort = 0, rtcpPort = 0;
    if (!multiplex.Is(h245::OpenLogicalChannelAck_forwardMultiplexAckParameters::
                          h2250LogicalChannelAckParameters)) {
        Event("An Invalid Choice Was Indicated In The Decode Of A Logical Channel Ack Parameters "
              "H.245 ASN.1 Message.");
        MatchAck(channelNumber, 0, 0, 0, 0);
        return;
    }
    namespace p = h245::H2250LogicalChannelAckParameters;
    const asn1::Value& parameters = multiplex.Chosen();
    bool isIPv4 = false;
    ReadAckAddress(parameters.Get(p::mediaChannel), rtpAddress, rtpPort, isIPv4);
    if (ReadAckAddress(parameters.Get(p::mediaControlChannel), rtcpAddress, rtcpPort, isIPv4) &&
        isIPv4) {
        if (rtcpPort % 2 == 0)
            Warn("An Incorrect RTCP Port Number Was Specified In The Open Logical Channel "
                 "Acknowledge Message. It Should Be An Odd Number.");
        if (static_cast<uint16_t>(rtpPort + 1) != static_cast<uint16_t>(rtcpPort))
            Warn("An Incorrect RTP Port Number Was Specified In The Open Logical Channel "
                 "Acknowledge Message. It Should Be On Less Than The RTCP Port Number.");
    }
    MatchAck(channelNumber, rtpAddress, rtpPort, rtcpAddress, rtcpPort);
}

void CH245MessageRun::MatchAck(int channelNumber, uint32_t rtpAddress, int rtpPort,
                               uint32_t rtcpAddress, int rtcpPort) {
    const std::string rtp = DottedAddress(rtpAddress);
    const std::string rtcp = DottedAddress(rtcpAddress);
    CH245_Information* opposite = m_call->OppositeH245Record(m_flow);
    if (opposite == nullptr) {
        Warn("No OLC Could Be Found To Match This OLC Ack.");
        return;
    }
    CPayloadMap payloads;
    for (const auto& channel : opposite->logicalChannels) {
        if (channel->channelNumber != channelNumber)
            continue;
        channel->ackMediaAddress = rtp;
        channel->ackMediaPort = rtpPort;
        channel->ackMediaControlAddress = rtcp;
        channel->ackMediaControlPort = rtcpPort;
        if (channel->payloadType >= 0)
            payloads.SetAt(channel->payloadType, channel->codec);
        int kind = -1; // 0 audio, 1 video, 2 data application, 3 other data
        switch (channel->dataType) {
        case 3:
            kind = 1;
            break;
        case 4:
            kind = 0;
            break;
        case 5:
            kind = 3;
            break;
        case 8:
            kind = IsAudioCodec(channel->codec)   ? 0
                   : IsVideoCodec(channel->codec) ? 1
                   : channel->codec == 250        ? 2
                                                  : 3;
            break;
        default:
            continue;
        }
        if (m_direction == 2)
            continue;
        const bool callingSide = m_direction == 0;
        const int mediaType = kind + (callingSide ? 4 : 0);
        m_call->AddRTCPMediaKey(rtcp, rtcpPort, mediaType, payloads, m_flow.GetSourceAddress());
        m_call->AddRTPMediaKey(rtp, rtpPort, mediaType, payloads, m_flow.GetSourceAddress());
        if (kind <= 1)
            m_call->SetMediaSlot(callingSide, kind == 1, rtp, rtpPort);
        return;
    }
    Warn("No OLC Number Could Be Found To Match This OLC Ack Number.");
}

void CH245MessageRun::RecordPacket() {
    const std::string rowText = StrFormat("%s %s", GetLayerString(LAYER_H245), m_shortName);
    m_call->AddPackets(m_flow.weak_from_this().lock(), m_packet.GetData(), m_packet.GetLength(),
                       m_code, rowText.c_str(), m_flow.GetSourceAddress().c_str(),
                       m_flow.GetSourcePort(), m_flow.GetDestAddress().c_str(),
                       m_flow.GetDestPort(), m_time, m_packet.GetAdapterIndex());
    const auto length = static_cast<uint64_t>(m_packet.GetLength());
    ++m_call->h245Packets;
    m_call->h245Bytes += length;
    m_call->CountSideMessage(m_flow.GetSourceAddress(), length);
}

short CH245MessageRun::EndSession() {
    CH323Call& call = *m_call;
    const bool everySession =
        call.disengages >= call.admissions &&
        call.endSessionCommands >= static_cast<int>(call.h245Records.size()) &&
        call.releaseCompletes > 0;
    const bool h245Only =
        call.setups + call.callProceedings + call.alertings + call.connects == 0 &&
        call.endSessionCommands == 2;
    if (everySession || h245Only) {
        if (!call.IsComplete())
            call.CallSucceeded(m_time, 1);
        return 1;
    }
    StartShutdownTimer(m_call, "H.245 End Session: Error In Lock");
    return 1;
}

} // namespace

bool H245MessageCode(unsigned kind, unsigned alternative, int& code, const char*& shortName) {
    code = kUnknownCode;
    shortName = kUnknownName;
    if (kind < 1 || kind > 4)
        return false;
    const CodeTable& table = kTables[kind - 1];
    if (alternative < 1 || alternative > table.count)
        return false;
    code = table.firstCode + static_cast<int>(alternative) - 1;
    shortName = table.names[alternative - 1];
    return true;
}

short H245Analyzer(CPacket* packet, CAPO* flow) {
    if (!PassesH323Guards(LAYER_H245, packet, flow, FLOW_H245))
        return 0;
    CH245MessageRun run(*packet, *flow);
    return run.Run();
}
