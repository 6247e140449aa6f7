#include "h323/DataTypeClassifier.h"

#include "asn1gen/H245.h"
#include "h323/Asn1Setup.h"
#include "platform/asn1/Value.h"
#include "platform/asn1/World.h"

#include <cstring>
#include <string>

namespace h245 = asn1::h245;

namespace {

enum class MediaKind { Audio, Video, Data };

struct Classification {
    int payloadType;
    int codec;
};

// Static payload type and codec per AudioCapability alternative (1..22).
constexpr Classification kAudio[] = {
    {164, 164}, // nonStandard
    {8, 132},   // g711Alaw64k
    {8, 133},   // g711Alaw56k
    {0, 130},   // g711Ulaw64k
    {0, 131},   // g711Ulaw56k
    {9, 134},   // g722-64k
    {9, 135},   // g722-56k
    {9, 136},   // g722-48k
    {4, 4},     // g7231
    {15, 15},   // g728
    {18, 18},   // g729
    {18, 155},  // g729AnnexA
    {14, 14},   // is11172AudioCapability
    {14, 14},   // is13818AudioCapability
    {18, 156},  // g729wAnnexB
    {18, 157},  // g729AnnexAwAnnexB
    {4, 4},     // g7231AnnexCCapability
    {3, 3},     // gsmFullRate
    {3, 3},     // gsmHalfRate
    {3, 3},     // gsmEnhancedFullRate
    {163, 163}, // genericAudioCapability
    {18, 18},   // g729Extensions
};

// Per VideoCapability alternative (1..6).
constexpr Classification kVideo[] = {
    {208, 208}, // nonStandard
    {31, 31},   // h261VideoCapability
    {32, 32},   // h262VideoCapability
    {34, 34},   // h263VideoCapability
    {32, 32},   // is11172VideoCapability
    {207, 207}, // genericVideoCapability
};

// The standard capabilityIdentifier of a GenericCapability in value notation; false when it
// is not the standard alternative.
bool StandardIdentifier(const asn1::Value& generic, std::string& text, bool& converted) {
    const asn1::Value& identifier = generic.Get(h245::GenericCapability::capabilityIdentifier)
                                        .Get(h245::CapabilityIdentifier::standard);
    if (!identifier.Present())
        return false;
    auto bytes = identifier.Bytes();
    converted =
        H245DecodeWorld.EncodedOidToText(bytes.data(), bytes.size(), text) == 0 && !text.empty();
    return true;
}

bool TextIs(const std::string& text, const char* expected) {
    return text.compare(0, std::strlen(expected), expected) == 0;
}

// dynamicRTPPayloadType, and for video the RTP payload type and RFC 2429 packetization of the
// forward H2250LogicalChannelParameters.
void ApplyForwardRule(const asn1::Value& olc, MediaKind kind, int* payloadType, int* codec,
                      int forward) {
    if (forward != 1)
        return;
    const asn1::Value& parameters =
        olc.Get(h245::OpenLogicalChannel::forwardLogicalChannelParameters)
            .Get(h245::OpenLogicalChannel_forwardLogicalChannelParameters::multiplexParameters)
            .Get(h245::OpenLogicalChannel_forwardLogicalChannelParameters_multiplexParameters::
                     h2250LogicalChannelParameters);
    if (!parameters.Present())
        return;
    const asn1::Value& dynamic =
        parameters.Get(h245::H2250LogicalChannelParameters::dynamicRTPPayloadType);
    const asn1::Value& rtp =
        parameters.Get(h245::H2250LogicalChannelParameters::mediaPacketization)
            .Get(h245::H2250LogicalChannelParameters_mediaPacketization::rtpPayloadType);
    if (dynamic.Present()) {
        *payloadType = static_cast<int>(dynamic.Int());
    } else if (kind == MediaKind::Video) {
        const asn1::Value& type = rtp.Get(h245::RTPPayloadType::payloadType);
        if (type.Present())
            *payloadType = static_cast<int>(type.Int());
    }
    // H.263 of RFC 2429 is told apart by its packetization, whatever its payload type.
    if (kind == MediaKind::Video) {
        const asn1::Value& rfc = rtp.Get(h245::RTPPayloadType::payloadDescriptor)
                                     .Get(h245::RTPPayloadType_payloadDescriptor::rfc_number);
        if (rfc.Present() && rfc.Int() == 2429)
            *codec = 205;
    }
}

} // namespace

int ClassifyAudioCapability(const asn1::Value& olc, const asn1::Value& capability, int*,
                            int* payloadType, int* codec, int forward) {
    uint32_t alternative = capability.Alternative();
    if (alternative < 1 || alternative > std::size(kAudio))
        return 1;
    *payloadType = kAudio[alternative - 1].payloadType;
    *codec = kAudio[alternative - 1].codec;
    if (capability.Is(h245::AudioCapability::genericAudioCapability)) {
        const asn1::Value& generic = capability.Chosen();
        std::string text;
        bool converted = false;
        if (StandardIdentifier(generic, text, converted)) {
            if (!converted)
                return 0;
            const asn1::Value& rate = generic.Get(h245::GenericCapability::maxBitRate);
            if (TextIs(text, "{ 0 0 8 245 1 1 0 }"))
                *codec = rate.Present() && rate.Int() == 640 ? 159 : 158;
            else if (TextIs(text, "{ 0 0 8 245 1 1 1 }"))
                *codec = 145;
        }
    }
    ApplyForwardRule(olc, MediaKind::Audio, payloadType, codec, forward);
    return 0;
}

int ClassifyVideoCapability(const asn1::Value& olc, const asn1::Value& capability, int*,
                            int* payloadType, int* codec, int forward) {
    uint32_t alternative = capability.Alternative();
    if (alternative < 1 || alternative > std::size(kVideo))
        return 2;
    *payloadType = kVideo[alternative - 1].payloadType;
    *codec = kVideo[alternative - 1].codec;
    if (capability.Is(h245::VideoCapability::genericVideoCapability)) {
        std::string text;
        bool converted = false;
        if (StandardIdentifier(capability.Chosen(), text, converted)) {
            if (!converted)
                return 0;
            if (TextIs(text, "{ 0 0 8 241 0 0 1 }"))
                *codec = 206;
        }
    }
    ApplyForwardRule(olc, MediaKind::Video, payloadType, codec, forward);
    return 0;
}

int ClassifyDataApplication(const asn1::Value& olc, const asn1::Value&, int*, int* payloadType,
                            int* codec, int forward) {
    *payloadType = 250;
    *codec = 250;
    ApplyForwardRule(olc, MediaKind::Data, payloadType, codec, forward);
    return 0;
}

int ClassifyDataType(const asn1::Value& olc, const asn1::Value& dataType, int* alternative,
                     int* payloadType, int* codec, int forward) {
    *payloadType = -1;
    *codec = -1;
    *alternative = static_cast<int>(dataType.Alternative());
    const asn1::Value& chosen = dataType.Chosen();
    switch (dataType.Alternative()) {
    case 1: // nonStandard
    case 6: // encryptionData
    case 7: // h235Control
        *payloadType = 252;
        *codec = 252;
        return 0;
    case 2: // nullData
        *payloadType = 251;
        *codec = 251;
        return 0;
    case 3:
        return ClassifyVideoCapability(olc, chosen, alternative, payloadType, codec, forward);
    case 4:
        return ClassifyAudioCapability(olc, chosen, alternative, payloadType, codec, forward);
    case 5:
        return ClassifyDataApplication(olc, chosen, alternative, payloadType, codec, forward);
    case 8: { // h235Media: by the media it protects
        const asn1::Value& media = chosen.Get(h245::H235Media::mediaType);
        const asn1::Value& inner = media.Chosen();
        if (media.Is(h245::H235Media_mediaType::videoData))
            return ClassifyVideoCapability(olc, inner, alternative, payloadType, codec, forward);
        if (media.Is(h245::H235Media_mediaType::audioData))
            return ClassifyAudioCapability(olc, inner, alternative, payloadType, codec, forward);
        if (media.Is(h245::H235Media_mediaType::data))
            return ClassifyDataApplication(olc, inner, alternative, payloadType, codec, forward);
        return 0;
    }
    default:
        return 3;
    }
}
