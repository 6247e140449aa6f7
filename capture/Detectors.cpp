#include "capture/Detectors.h"

#include "capture/APO.h"
#include "core/Configuration.h"
#include "core/TextHelpers.h"
#include "platform/ByteReader.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

int NoRas(CAPO*, const unsigned char*, int) {
    return 0;
}
bool NoH225(const unsigned char*, size_t) {
    return false;
}
bool NoH245(const unsigned char*, size_t, int&) {
    return false;
}

std::atomic<RasDetectorFunction> g_rasDetector{&NoRas};
std::atomic<H225DecodeFunction> g_h225Decoder{&NoH225};
std::atomic<H245DecodeFunction> g_h245Decoder{&NoH245};
std::atomic<SipSplitFunction> g_sipSplitter{&FirstSipMessage};

constexpr int kSipMinimum = 50;
constexpr size_t kSipCopyLimit = 16383;
constexpr size_t kRtspCopyLimit = 254;
constexpr int kRtpRunTrusted = 2; // a flow with more hits than this skips the tests

bool HasInput(const CAPO* flow, const unsigned char* payload, int length) {
    return flow != nullptr && payload != nullptr && length > 0;
}

bool PortsAboveLowLimit(const CAPO& flow) {
    const int limit = Configuration.GetLowPortLimit();
    return flow.GetSourcePort() >= limit && flow.GetDestPort() >= limit;
}

// RTCP's packet types as the second byte (marker bit and payload type together) shows them.
bool IsRtcpTypeByte(uint8_t value) {
    return value == 192 || value == 193 || (value >= 200 && value <= 204);
}

// The text of a payload the way a C string sees it: up to its first zero byte.
std::string_view AsCText(const unsigned char* payload, size_t length) {
    const auto* text = reinterpret_cast<const char*>(payload);
    const void* zero = std::memchr(text, '\0', length);
    return std::string_view(text, zero != nullptr ? static_cast<const char*>(zero) - text : length);
}

int PortTest(CAPO* flow, const unsigned char* payload, int length, uint8_t type,
             std::initializer_list<int> ports) {
    if (!HasInput(flow, payload, length))
        return 0;
    if (flow->GetType() == type)
        return 1;
    for (int port : ports) {
        if (flow->GetSourcePort() == port || flow->GetDestPort() == port) {
            flow->SetType(type);
            return 1;
        }
    }
    return 0;
}

bool IsQ931MessageType(int type) {
    static constexpr int kTypes[] = {1,  2,  3,  5,  7,  13,  15,  32,  33,  34, 36,
                                     37, 38, 40, 45, 46, 48,  49,  51,  55,  69, 70,
                                     77, 78, 90, 96, 98, 110, 117, 121, 123, 125};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The Content-Length of a header block ("l" is its compact form); 0 when it has none.
size_t ContentLength(std::string_view headers) {
    while (!headers.empty()) {
        const size_t end = headers.find('\n');
        const std::string_view line = headers.substr(0, end);
        headers.remove_prefix(end == std::string_view::npos ? headers.size() : end + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = Trim(line.substr(0, colon));
        if (!EqualsNoCase(name, "Content-Length") && !EqualsNoCase(name, "l"))
            continue;
        size_t value = 0;
        for (char c : Trim(line.substr(colon + 1))) {
            if (c < '0' || c > '9' || value > (1u << 24))
                break;
            value = value * 10 + static_cast<size_t>(c - '0');
        }
        return value;
    }
    return 0;
}

// Where the header block of `text` ends: just past its first empty line (LF LF or LF CR LF);
// npos without one.
size_t HeaderBlockEnd(std::string_view text) {
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] == '\n')
            return at + 2;
        if (at + 2 < text.size() && text[at + 1] == '\r' && text[at + 2] == '\n')
            return at + 3;
    }
    return std::string_view::npos;
}

// Whether the first line of the message FirstSipMessage cuts from the payload's C text names
// the version, as the start line of nearly every SIP message does. That line always lies within
// the message, so the answer is the one a search of the whole message gives, without scanning
// the payload for a NUL and walking its header block first. False says nothing: the message is
// searched as a whole then.
bool FirstLineHasSipVersion(const unsigned char* payload, size_t length) {
    const auto* text = reinterpret_cast<const char*>(payload);
    size_t start = 0;
    while (start < length && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    const void* lineBreak = std::memchr(text + start, '\n', length - start);
    const size_t end = lineBreak != nullptr
                           ? static_cast<size_t>(static_cast<const char*>(lineBreak) - text)
                           : length;
    const std::string_view line(text + start, end - start);
    // A NUL ends the C text: a line that holds one is left to the whole search.
    if (line.empty() || line.find('\0') != std::string_view::npos)
        return false;
    return line.find("SIP/2.0") != std::string_view::npos;
}

} // namespace

void SetRASDetector(RasDetectorFunction detector) {
    g_rasDetector.store(detector != nullptr ? detector : &NoRas);
}
void SetH225Decoder(H225DecodeFunction decoder) {
    g_h225Decoder.store(decoder != nullptr ? decoder : &NoH225);
}
void SetH245Decoder(H245DecodeFunction decoder) {
    g_h245Decoder.store(decoder != nullptr ? decoder : &NoH245);
}
void SetSipMessageSplitter(SipSplitFunction splitter) {
    g_sipSplitter.store(splitter != nullptr ? splitter : &FirstSipMessage);
}

std::string_view FirstSipMessage(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    const size_t headerEnd = HeaderBlockEnd(text);
    if (headerEnd == std::string_view::npos || headerEnd >= text.size())
        return text;
    const size_t body = std::min(ContentLength(text.substr(0, headerEnd)), text.size() - headerEnd);
    return text.substr(0, headerEnd + body);
}

int DetectRTP(CAPO* flow, const unsigned char* payload, int length) {
    if (!HasInput(flow, payload, length) || !Configuration.AnalyzeMedia())
        return 0;
    if (flow->GetType() == FLOW_RTP && flow->runs.rtp > kRtpRunTrusted)
        return 1;
    const ByteReader reader(payload, static_cast<size_t>(length));
    const uint8_t first = reader.PeekU8(0);
    const int contributors = first & 0x0F;
    const bool extended = (first & 0x10) != 0;
    int64_t rest = static_cast<int64_t>(length) - 12 - 4 * contributors;
    if (extended && rest >= 0) {
        // Without a whole extension header there is no extension length to trust.
        const size_t extension = 12 + 4 * static_cast<size_t>(contributors);
        rest = rest < 4 ? -1 : rest - 4 - 4 * int64_t{reader.PeekU16(extension + 2)};
    }
    const bool valid =
        length >= 12 && (first >> 6) == 2 && !IsRtcpTypeByte(reader.PeekU8(1)) && rest >= 0;
    const uint32_t ssrc = reader.PeekU32(8);
    if (valid && (flow->IsFirstPacket() || ssrc == flow->GetLastRtpSsrc())) {
        flow->SetLastRtpSsrc(ssrc);
        flow->SetType(FLOW_RTP);
        DetectionRuns::Extend(flow->runs.rtp);
        return 1;
    }
    flow->runs.rtp = 0;
    flow->SetType(FLOW_UNTYPED);
    return 0;
}

int DetectRTCP(CAPO* flow, const unsigned char* payload, int length) {
    if (!HasInput(flow, payload, length) || !Configuration.AnalyzeMedia())
        return 0;
    if (flow->GetType() == FLOW_RTCP && flow->runs.rtcp > kRtpRunTrusted)
        return 1;
    const ByteReader reader(payload, static_cast<size_t>(length));
    if (length >= 12 && (reader.PeekU8(0) >> 6) == 2 && IsRtcpTypeByte(reader.PeekU8(1))) {
        flow->SetType(FLOW_RTCP);
        DetectionRuns::Extend(flow->runs.rtcp);
        return 1;
    }
    flow->runs.rtcp = 0;
    return 0;
}

int DetectSIP(CAPO* flow, const unsigned char* payload, int length) {
    if (!HasInput(flow, payload, length) || !Configuration.AnalyzeSIP() || length < kSipMinimum ||
        !PortsAboveLowLimit(*flow))
        return 0;
    if (g_sipSplitter.load() == &FirstSipMessage &&
        FirstLineHasSipVersion(payload, std::min(static_cast<size_t>(length), kSipCopyLimit))) {
        flow->SetType(FLOW_SIP);
        return 1;
    }
    const std::string_view text =
        AsCText(payload, std::min(static_cast<size_t>(length), kSipCopyLimit));
    // A view, not a copy: the message is only searched for the version.
    const std::string_view message = g_sipSplitter.load()(text);
    if (message.empty() || message.find("SIP/2.0") == std::string_view::npos)
        return 0;
    flow->SetType(FLOW_SIP);
    return 1;
}

int DetectRAS(CAPO* flow, const unsigned char* payload, int length) {
    if (!HasInput(flow, payload, length))
        return 0;
    return g_rasDetector.load()(flow, payload, length);
}

int DetectSkinny(CAPO* flow, const unsigned char* payload, int length) {
    if (!HasInput(flow, payload, length) || length < 12 || !PortsAboveLowLimit(*flow))
        return 0;
    if (flow->GetSourcePort() != 2000 && flow->GetDestPort() != 2000)
        return 0;
    // Phones bundle several messages into one segment: the segment must be a run of whole
    // messages, each a little-endian length (identifier plus data), a reserved word and the rest.
    ByteReader reader(payload, static_cast<size_t>(length));
    while (reader.Remaining() > 0) {
        const uint32_t messageLength = reader.U32LE();
        if (reader.Failed() || messageLength < 4 || !reader.Skip(4) || !reader.Skip(messageLength))
            return 0;
    }
    flow->SetType(FLOW_SKINNY);
    return 1;
}

int DetectH225(CAPO* flow, const unsigned char* payload, int length) {
    if (!HasInput(flow, payload, length) || !Configuration.AnalyzeH323() ||
        !PortsAboveLowLimit(*flow))
        return 0;
    if (flow->GetType() == FLOW_H225 && flow->runs.h225 > kRtpRunTrusted)
        return 1;
    ByteReader reader(payload, static_cast<size_t>(length));
    const bool q931 = reader.PeekU8(0) == 0x08 && (reader.PeekU8(1) & 0x0F) == 2 &&
                      IsQ931MessageType(reader.PeekU8(4) & 0x7F) && length > 5;
    if (q931) {
        reader.Skip(5);
        while (reader.Remaining() > 0) {
            const uint8_t identifier = reader.U8();
            if ((identifier & 0x80) != 0)
                continue;
            if (identifier != 0x7E) {
                const uint8_t elementLength = reader.U8();
                if (!reader.Skip(elementLength))
                    break;
                continue;
            }
            const uint16_t contentsLength = reader.U16();
            const uint8_t discriminator = reader.U8();
            if (reader.Failed() || contentsLength == 0 || discriminator != 5 ||
                reader.Remaining() < static_cast<size_t>(contentsLength - 1))
                break;
            if (g_h225Decoder.load()(reader.Rest().data(), contentsLength - 1u)) {
                flow->SetType(FLOW_H225);
                DetectionRuns::Extend(flow->runs.h225);
                return 1;
            }
            break;
        }
    }
    flow->runs.h225 = 0;
    return 0;
}

int DetectH245(CAPO* flow, const unsigned char* payload, int length) {
    if (!HasInput(flow, payload, length) || !Configuration.AnalyzeH323())
        return 0;
    if (flow->GetType() == FLOW_H245 && flow->runs.h245 > kRtpRunTrusted)
        return 1;
    int choice = 0;
    if (PortsAboveLowLimit(*flow) &&
        g_h245Decoder.load()(payload, static_cast<size_t>(length), choice) && choice >= 1 &&
        choice <= 4) {
        flow->SetType(FLOW_H245);
        DetectionRuns::Extend(flow->runs.h245);
        return 1;
    }
    flow->runs.h245 = 0;
    return 0;
}

namespace {

// An MGCP response ("200 1203 OK") names no protocol, and its flow, let go after each
// datagram, is detected afresh: on the MGCP ports (2427 gateways, 2727 call agents) a response
// code and a transaction id make it MGCP, or every answer of a gateway would count as Other.
bool IsMgcpResponse(const CAPO& flow, const unsigned char* payload, int length) {
    const auto onPort = [&flow](int port) {
        return flow.GetSourcePort() == port || flow.GetDestPort() == port;
    };
    if (!onPort(2427) && !onPort(2727))
        return false;
    const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    return length >= 5 && digit(payload[0]) && digit(payload[1]) && digit(payload[2]) &&
           payload[3] == ' ' && digit(payload[4]);
}

} // namespace

int DetectMGCP(CAPO* flow, const unsigned char* payload, int length) {
    if (!HasInput(flow, payload, length))
        return 0;
    if (flow->GetType() == FLOW_MGCP)
        return 1;
    if (AsCText(payload, static_cast<size_t>(length)).find("MGCP") == std::string_view::npos &&
        !IsMgcpResponse(*flow, payload, length))
        return 0;
    flow->SetType(FLOW_MGCP);
    return 1;
}

int DetectMEGACO(CAPO* flow, const unsigned char* payload, int length) {
    return PortTest(flow, payload, length, FLOW_MEGACO, {2944, 2945});
}

int DetectRTSP(CAPO* flow, const unsigned char* payload, int length) {
    if (!HasInput(flow, payload, length))
        return 0;
    const std::string_view text =
        AsCText(payload, std::min(static_cast<size_t>(length), kRtspCopyLimit));
    return text.find("rtsp:") != std::string_view::npos ||
                   text.find("RTSP/") != std::string_view::npos
               ? 1
               : 0;
}

int DetectPOP3(CAPO* flow, const unsigned char* payload, int length) {
    return PortTest(flow, payload, length, FLOW_POP3, {110});
}
int DetectHTTP(CAPO* flow, const unsigned char* payload, int length) {
    return PortTest(flow, payload, length, FLOW_HTTP, {80});
}
int DetectHTTPS(CAPO* flow, const unsigned char* payload, int length) {
    return PortTest(flow, payload, length, FLOW_HTTPS, {443});
}
int DetectSMTP(CAPO* flow, const unsigned char* payload, int length) {
    return PortTest(flow, payload, length, FLOW_SMTP, {25});
}
int DetectFTP(CAPO* flow, const unsigned char* payload, int length) {
    return PortTest(flow, payload, length, FLOW_FTP, {20, 21});
}
int DetectSNMP(CAPO* flow, const unsigned char* payload, int length) {
    return PortTest(flow, payload, length, FLOW_SNMP, {161, 162});
}
int DetectNTP(CAPO* flow, const unsigned char* payload, int length) {
    return PortTest(flow, payload, length, FLOW_NTP, {123, 37});
}
int DetectTelnet(CAPO* flow, const unsigned char* payload, int length) {
    return PortTest(flow, payload, length, FLOW_TELNET, {23});
}
