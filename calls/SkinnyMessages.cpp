#include "calls/SkinnyMessages.h"

#include "calls/AddressList.h"
#include "calls/SkinnyCall.h"
#include "capture/APO.h"
#include "platform/ByteReader.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

namespace Skinny {

namespace {

const std::map<uint32_t, const char*>& Names() {
    static const std::map<uint32_t, const char*> names = {
        {0, "KeepAlive"},
        {1, "Register"},
        {2, "IPPort"},
        {3, "KeyPadButton"},
        {4, "EnblocCall"},
        {5, "Stimulus"},
        {6, "OffHook"},
        {7, "OnHook"},
        {8, "HookFlash"},
        {9, "ForwardStatusRequest"},
        {10, "SpeedDialStatusRequest"},
        {11, "LineStatusRequest"},
        {12, "ConfigurationStatusRequest"},
        {13, "TimeDateRequest"},
        {14, "ButtonTemplateRequest"},
        {15, "VersionRequest"},
        {16, "CapabilitiesResponse"},
        {17, "MediaPortList"},
        {18, "ServerRequest"},
        {32, "Alarm"},
        {33, "MulticastMediaReceptionAck"},
        {34, "OpenReceiveChannelAck"},
        {35, "ConnectionsStatisticsRes"},
        {36, "OffHookWithCallingPartyNumber"},
        {37, "SoftkeyTemplateRequest"},
        {38, "SoftkeyEvent"},
        {39, "SoftkeyEvent"},
        {129, "StationKeepAlive"},
        {130, "StartTone"},
        {131, "StopTone"},
        {133, "SetRinger"},
        {134, "SetLamp"},
        {135, "SetHookFlashDetect"},
        {138, "StartMediaTransmission"},
        {139, "StopMediaTransmission"},
        {143, "CallInfo"},
        {144, "ForwardStatus"},
        {145, "SpeedDialStatus"},
        {146, "LineStatus"},
        {147, "ConfigurationStatus"},
        {148, "DefineTimeDate"},
        {149, "StartSessionTransmission"},
        {150, "StopSessionTransmission"},
        {151, "ButtonTemplate"},
        {152, "Version"},
        {153, "DisplayText"},
        {154, "ClearDisplay"},
        {155, "CapabilitiesRequest"},
        {156, "EnunciatorCommand"},
        {157, "RegisterReject"},
        {158, "ServerResponse"},
        {159, "Reset"},
        {256, "KeepAliveAck"},
        {257, "StartMulticastMediaReception"},
        {258, "StartMulticastMediaTransmission"},
        {259, "StartMulticastMediaTransmission"},
        {260, "StartMulticastMediaTransmission"},
        {261, "OpenReceiveChannel"},
        {262, "CloseReceiveChannel"},
        {263, "ConnectionsStatisticsReq"},
        {264, "SoftkeyTemplateResponse"},
        {265, "SoftkeyTemplateResponse"},
        {274, "DisplayPromptStatus"},
        {275, "ClearPromptStatus"},
        {276, "DisplayNotify"},
        {277, "ClearNotify"},
        {278, "ActivateCallPlane"},
        {279, "DeactivateCallPlane"},
        {280, "UnregisterAck"},
        {285, "DialedNumber"},
        {289, "ClearPriNotify"},
        {325, "DisplayDynamicPromptStatusMessage"},
    };
    return names;
}

std::string Unknown(uint32_t id) {
    char text[32];
    std::snprintf(text, sizeof text, "Unknown (0x%02x)", id);
    return text;
}

} // namespace

uint32_t Message::Int(size_t offset) const {
    ByteReader field = ByteReader(data, dataSize).Window(offset, 4);
    return field.U32LE();
}

std::string Message::Text(size_t offset, size_t size) const {
    const ByteReader reader(data, dataSize);
    std::string text;
    for (size_t i = offset; i - offset < size && i < dataSize; ++i) {
        const uint8_t byte = reader.PeekU8(i);
        if (byte == 0)
            break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

std::vector<Message> Split(const uint8_t* payload, size_t length) {
    std::vector<Message> messages;
    ByteReader reader(payload, length);
    while (reader.Remaining() >= kHeaderSize) {
        const size_t start = reader.Offset();
        Message message;
        message.length = reader.U32LE();
        message.reserved = reader.U32LE();
        message.id = reader.U32LE();
        // The length counts the identifier: less than 4 is no message, more than is left is a
        // message cut off.
        if (message.length < 4 || message.length - 4 > reader.Remaining())
            break;
        message.dataSize = message.length - 4;
        message.data = reader.Take(message.dataSize).Bytes().data();
        message.bytes = payload + start;
        messages.push_back(message);
    }
    return messages;
}

std::string MessageName(const Message& message, bool unknownCallState) {
    switch (message.id) {
    case 136:
        if (message.Int(0) == 1)
            return "SetSpeakerMode (on)";
        if (message.Int(0) == 2)
            return "SetSpeakerMode (off)";
        return Unknown(message.id);
    case 272:
        return message.Int(8) == 4 ? "SelectSoftkeys (offhook)" : "SelectSoftkeys";
    case kCallState:
        switch (message.Int(0)) {
        case 1:
            return "CallState (offhook)";
        case 2:
            return "CallState (onhook)";
        case 3:
        case 4:
            return "CallState (ringing)";
        case 5:
            return "CallState (connected)";
        case 12:
            return "CallState (proceed)";
        default:
            return unknownCallState ? "CallState (unknown)" : "CallState";
        }
    default:
        break;
    }
    auto found = Names().find(message.id);
    return found == Names().end() ? Unknown(message.id) : found->second;
}

MediaAddress ReadMediaAddress(const Message& message) {
    size_t offset = 0;
    if (message.id == kOpenReceiveChannelAck)
        offset = 4;
    else if (message.id == kStartMediaTransmission)
        offset = 8;
    else
        return MediaAddress();
    ByteReader reader(message.data, message.dataSize);
    reader.Skip(offset);
    bool ipv4 = true;
    if (message.reserved >= kFamilyAddressVersion)
        ipv4 = reader.U32LE() == 0;
    const size_t addressSize = message.reserved >= kFamilyAddressVersion ? 16 : 4;
    const ByteReader address = reader.Take(addressSize);
    const uint32_t port = reader.U32LE();
    if (reader.Failed() || !ipv4)
        return MediaAddress();
    MediaAddress media;
    media.address = StrFormat("%d.%d.%d.%d", address.PeekU8(0), address.PeekU8(1),
                              address.PeekU8(2), address.PeekU8(3));
    media.port = port;
    media.valid = true;
    return media;
}

CallParties ReadCallInfoV2(const Message& message) {
    constexpr size_t kTextsStart = 32;
    constexpr size_t kTextsEnd = 288;
    constexpr size_t kLongestText = 31;
    std::vector<std::string> texts;
    const ByteReader reader(message.data, std::min(message.dataSize, kTextsEnd));
    std::string text;
    for (size_t at = kTextsStart; at < reader.Size(); ++at) {
        const uint8_t byte = reader.PeekU8(at);
        if (byte == 0) {
            texts.push_back(std::move(text));
            text.clear();
            continue;
        }
        if (text.size() < kLongestText)
            text.push_back(static_cast<char>(byte));
    }
    if (!text.empty())
        texts.push_back(std::move(text));
    const auto at = [&](size_t index) {
        return index < texts.size() ? texts[index] : std::string();
    };
    CallParties parties;
    parties.callingNumber = at(0);
    parties.calledNumber = at(2);
    parties.callingName = at(9);
    parties.calledName = at(10);
    return parties;
}

std::string FlowKey(const std::string& sourceAddress, int sourcePort,
                    const std::string& destAddress, int destPort) {
    return CSkinnyCall::FlowKey(sourceAddress, sourcePort, destAddress, destPort);
}

} // namespace Skinny

std::shared_ptr<CSkinnyCall> FindSkinnyCall(const CAPO& flow) {
    const std::string key = Skinny::FlowKey(flow.GetSourceAddress(), flow.GetSourcePort(),
                                            flow.GetDestAddress(), flow.GetDestPort());
    if (key.empty() || SkinnyAddressList().GetCount() == 0)
        return nullptr;
    return std::dynamic_pointer_cast<CSkinnyCall>(SkinnyAddressList().Find(key));
}

namespace {

enum class Kind { Int, Text, Address, Payload, Prompt, DynamicText };
struct Field {
    const char* name;
    size_t offset;
    Kind kind;
    size_t size;
};

const std::map<uint32_t, std::vector<Field>>& Layouts() {
    using K = Kind;
    static const std::map<uint32_t, std::vector<Field>> layouts = {
        {34,
         {{"Status", 0, K::Int, 0},
          {"IPAddress", 4, K::Address, 0},
          {"Port", 8, K::Int, 0},
          {"PassThroughPartyID", 12, K::Int, 0}}},
        {35,
         {{"DirectoryNumber", 0, K::Text, 24},
          {"CallID", 24, K::Int, 0},
          {"StatsProcessingType", 28, K::Int, 0},
          {"PacketsSent", 32, K::Int, 0},
          {"OctetsSent", 36, K::Int, 0},
          {"PacketsReceived", 40, K::Int, 0},
          {"OctetsReceived", 44, K::Int, 0},
          {"PacketsLost", 48, K::Int, 0},
          {"Jitter", 52, K::Int, 0},
          {"Latency", 56, K::Int, 0}}},
        {130,
         {{"ToneType", 0, K::Int, 0},
          {"ToneTimeout", 4, K::Int, 0},
          {"LineInstance", 8, K::Int, 0},
          {"CallID", 12, K::Int, 0}}},
        {131, {{"LineInstance", 0, K::Int, 0}, {"CallID", 4, K::Int, 0}}},
        {136, {{"SpeakerMode", 0, K::Int, 0}}},
        {138,
         {{"ConferenceID", 0, K::Int, 0},
          {"PassThroughPartyID", 4, K::Int, 0},
          {"RemoteIPAddress", 8, K::Address, 0},
          {"RemotePort", 12, K::Int, 0},
          {"MsPerPacket", 16, K::Int, 0},
          {"PayloadCapability", 20, K::Payload, 0},
          {"Precedence", 24, K::Int, 0},
          {"SilenceSuppression", 28, K::Int, 0},
          {"MaxFramesPerPacket", 32, K::Int, 0},
          {"BitRate", 36, K::Int, 0}}},
        {139, {{"ConferenceID", 0, K::Int, 0}, {"PassThroughPartyID", 4, K::Int, 0}}},
        {143,
         {{"CallingPartyName", 0, K::Text, 40},
          {"CallingPartyNumber", 40, K::Text, 24},
          {"CalledPartyName", 64, K::Text, 40},
          {"CalledPartyNumber", 104, K::Text, 24},
          {"LineInstance", 128, K::Int, 0},
          {"CallID", 132, K::Int, 0},
          {"CallType", 136, K::Int, 0},
          {"OrigCallingPartyName", 140, K::Text, 40},
          {"OrigCallingPartyNumber", 180, K::Text, 24},
          {"LastRedirectingPartyName", 204, K::Text, 40},
          {"LastRedirectingPartyNumber", 244, K::Text, 24},
          {"OrigCdpnRedirectReason", 268, K::Int, 0},
          {"LastRedirectReason", 272, K::Int, 0},
          {"CgpnVoicemailbox", 276, K::Text, 24},
          {"CdpnVoicemailbox", 300, K::Text, 24},
          {"OrigCdpnVoicemailbox", 324, K::Text, 24},
          {"LastRedirectVoicemailbox", 348, K::Text, 24},
          {"CallInstance", 372, K::Int, 0},
          {"CallSecurityStatus", 376, K::Int, 0},
          {"PartyPIRestrictionBits", 380, K::Int, 0}}},
        {261,
         {{"ConferenceID", 0, K::Int, 0},
          {"PassThroughPartyID", 4, K::Int, 0},
          {"PayloadCapability", 8, K::Int, 0},
          {"MsPerPacket", 12, K::Int, 0},
          {"EchoCancellation", 16, K::Int, 0},
          {"BitRate", 20, K::Int, 0}}},
        {262, {{"ConferenceID", 0, K::Int, 0}, {"PassThroughPartyID", 4, K::Int, 0}}},
        {263,
         {{"DirectoryNumber", 0, K::Text, 24},
          {"CallID", 24, K::Int, 0},
          {"StatsProcessingType", 28, K::Int, 0}}},
        {272,
         {{"LineInstance", 0, K::Int, 0},
          {"CallID", 4, K::Int, 0},
          {"SoftkeySet", 8, K::Int, 0},
          {"SoftkeyMap", 12, K::Int, 0}}},
        {273,
         {{"CallState", 0, K::Int, 0}, {"LineInstance", 4, K::Int, 0}, {"CallID", 8, K::Int, 0}}},
        {274,
         {{"MessageTimeout", 0, K::Int, 0},
          {"DisplayMessage", 4, K::Prompt, 32},
          {"LineInstance", 36, K::Int, 0},
          {"CallID", 40, K::Int, 0}}},
        {275, {{"LineInstance", 0, K::Int, 0}, {"CallID", 4, K::Int, 0}}},
        {285,
         {{"DialedNumber", 0, K::Text, 24},
          {"LineInstance", 24, K::Int, 0},
          {"CallID", 28, K::Int, 0}}},
        {289, {{"Priority", 0, K::Int, 0}}},
        {325,
         {{"MessageTimeout", 0, K::Int, 0},
          {"LineInstance", 4, K::Int, 0},
          {"DisplayMessage", 12, K::DynamicText, 0}}},
    };
    return layouts;
}

std::string FieldValue(const Skinny::Message& m, const Field& field) {
    char text[64];
    switch (field.kind) {
    case Kind::Int:
    case Kind::Payload:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(m.Int(field.offset)));
        return text;
    case Kind::Address: {
        const uint32_t value = m.Int(field.offset); // bytes in network order, read as stored
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", value & 0xFF, (value >> 8) & 0xFF,
                      (value >> 16) & 0xFF, value >> 24);
        return text;
    }
    case Kind::Text:
        return m.Text(field.offset, field.size);
    case Kind::Prompt: {
        const std::string prompt = m.Text(field.offset, field.size);
        if (prompt.empty() || static_cast<uint8_t>(prompt[0]) != 0x80)
            return prompt;
        if (prompt.size() < 2)
            std::snprintf(text, sizeof text, "\\%03o", 0x80);
        else
            std::snprintf(text, sizeof text, "\\%03o\\%03o", 0x80, static_cast<uint8_t>(prompt[1]));
        return text;
    }
    case Kind::DynamicText: {
        // The header's length less 18 bytes, at most 255; nothing when that is 2 or less.
        const int64_t size = static_cast<int64_t>(m.length) - 18;
        if (size <= 2)
            return std::string();
        std::string display =
            m.Text(field.offset, static_cast<size_t>(std::min<int64_t>(size, 255)));
        const size_t first = display.find_first_not_of(" \t\r\n");
        return first == std::string::npos ? std::string() : display.substr(first);
    }
    }
    return std::string();
}

} // namespace

std::string FormatSkinnyMessage(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length < Skinny::kHeaderSize)
        return std::string();
    const auto messages = Skinny::Split(bytes, length);
    if (messages.size() != 1 || messages[0].reserved != 0 || messages[0].length + 8 != length)
        return std::string();
    const Skinny::Message& m = messages[0];
    const std::string name = Skinny::MessageName(m, true);
    const std::string head = "Message Type:  " + name + "\r\n\r\nMessage Data:\r\n{\r\n";
    auto layout = Layouts().find(m.id);
    if (layout == Layouts().end()) {
        const bool listed = m.id != 0 && m.id != 256 && m.id != 277 &&
                            Skinny::MessageName(m).rfind("Unknown", 0) != 0;
        return listed ? std::string() : head + "}\r\n";
    }
    std::string out = head;
    for (const Field& field : layout->second) {
        char label[64];
        if (field.kind == Kind::Payload)
            std::snprintf(label, sizeof label, "   %-28s", field.name);
        else
            std::snprintf(label, sizeof label, "   %-28s", (std::string(field.name) + ":").c_str());
        out += label + FieldValue(m, field) + "\r\n";
    }
    return out + "}\r\n";
}
