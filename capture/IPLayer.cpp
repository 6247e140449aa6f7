#include "capture/IPLayer.h"

#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/ICMPLayer.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/PacketText.h"
#include "capture/TCPLayer.h"
#include "capture/UDPLayer.h"
#include "core/Clock_Time.h"
#include "core/Log.h"
#include "core/Queued_Object.h"
#include "platform/ByteReader.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace {

constexpr int kLinkHeader = 14;
constexpr int kMaxFrame = 65535;

constexpr const char* kNullBufferError =
    "Program Error 10 - A Null Packet Buffer Was Detected.\nThe Packet Will Be Ignored.";
constexpr const char* kZeroLengthError =
    "Program Error 11 - A Zero Length Packet Was Detected.\nThe Packet Will Be Ignored.";
constexpr const char* kTooLargeError =
    "Program Error 12 - A Packet Too Large For The Internal Buffer Has Entered The IP "
    "Layer.\nThe Packet Will Be Ignored.";

constexpr uint8_t kGreProtocol = 47;
constexpr int kVxlanPort = 4789;
constexpr uint16_t kErspanTypes[] = {0x88BE, 0x22EB};
constexpr const char* kTunnelNames[] = {"GRE", "ERSPAN", "VXLAN"};

std::array<std::atomic<int64_t>, std::size(kTunnelNames)> g_tunnelled{};

void CountTunnelled(TunnelKind kind) {
    g_tunnelled[static_cast<size_t>(kind)].fetch_add(1, std::memory_order_relaxed);
}

// A GRE datagram: ERSPAN when its protocol type says so (the word after the flags), else GRE.
void CountGre(const ByteReader& datagram, int headerLength) {
    const uint16_t type = datagram.PeekU16(static_cast<size_t>(headerLength) + 2);
    const bool erspan =
        std::find(std::begin(kErspanTypes), std::end(kErspanTypes), type) != std::end(kErspanTypes);
    CountTunnelled(erspan ? TunnelKind::ERSPAN : TunnelKind::GRE);
}

// The MAC texts of the last frame that made a flow: the flows of one link share the pair, and
// formatting it again for each new flow cost more than comparing its twelve bytes.
struct MACTexts {
    std::array<uint8_t, 12> bytes{};
    std::string source;
    std::string dest;
    bool known = false;
};

const MACTexts& MACTextsOf(const uint8_t* frame) {
    thread_local MACTexts last;
    if (!last.known || !std::equal(last.bytes.begin(), last.bytes.end(), frame)) {
        std::copy(frame, frame + last.bytes.size(), last.bytes.begin());
        last.source = FormatMACAddress(frame + 6);
        last.dest = FormatMACAddress(frame);
        last.known = true;
    }
    return last;
}

struct Located {
    bool found = false;
    int headerOffset = 0;
};

// The Ethertypes of a VLAN tag: 802.1Q, and the outer (service) tag of 802.1ad double tagging
// with the older 0x9100 some switches still send in its place.
constexpr uint16_t kVlanTagTypes[] = {0x8100, 0x88A8, 0x9100};

bool IsVlanTag(uint16_t ethertype) {
    return std::find(std::begin(kVlanTagTypes), std::end(kVlanTagTypes), ethertype) !=
           std::end(kVlanTagTypes);
}

Located LocateDatagram(const ByteReader& frame, int length) {
    if (frame.PeekU16(12) == 0x0800)
        return {true, kLinkHeader};
    if (IsVlanTag(frame.PeekU16(12))) {
        int tags = 0;
        while (IsVlanTag(frame.PeekU16(static_cast<size_t>(12 + tags))) &&
               kLinkHeader + tags < length)
            tags += 4;
        return {true, kLinkHeader + tags};
    }
    const uint8_t protocol = frame.PeekU8(9);
    if ((frame.PeekU8(0) & 0x40) != 0 && frame.PeekU16(2) == length &&
        (protocol == 1 || protocol == 6 || protocol == 17))
        return {true, 0};
    return {};
}

struct IPv4Header {
    int version = 0;
    int headerLength = 0;
    uint8_t typeOfService = 0;
    int totalLength = 0;
    bool reservedFlag = false;
    bool dontFragment = false;
    bool moreFragments = false;
    int fragmentOffset = 0;
    uint8_t protocol = 0;
    uint32_t source = 0;
    uint32_t dest = 0;
};

constexpr size_t kFixedHeader = 20;

// The callers read only datagrams whose fixed header was captured: they check the length once,
// and the fields are read from a span of that length without a check each. Inline, as are the
// checks below: every frame reads and checks a header, and a call would pass it through memory.
[[gnu::always_inline]] inline IPv4Header ReadHeader(std::span<const uint8_t, kFixedHeader> bytes) {
    IPv4Header h;
    h.version = bytes[0] >> 4;
    h.headerLength = (bytes[0] & 0x0F) * 4;
    h.typeOfService = bytes[1];
    h.totalLength = BigEndian16(bytes, 2);
    const uint16_t flags = BigEndian16(bytes, 6);
    h.reservedFlag = (flags & 0x8000) != 0;
    h.dontFragment = (flags & 0x4000) != 0;
    h.moreFragments = (flags & 0x2000) != 0;
    h.fragmentOffset = flags & 0x1FFF;
    h.protocol = bytes[9];
    h.source = BigEndian32(bytes, 12);
    h.dest = BigEndian32(bytes, 16);
    return h;
}

// The first failing header check's text, or null; `withNewline` says whether the text is
// passed through "%s\n".
[[gnu::always_inline]] inline const char* CheckHeader(const IPv4Header& h, bool& withNewline,
                                                      bool& countOther) {
    withNewline = true;
    countOther = true;
    const int dataLength = h.totalLength - h.headerLength;
    if (h.totalLength == 0) {
        countOther = false;
        return "A Packet Entered This Protocol Decode Layer Which Has A Length Of Zero.";
    }
    if (h.headerLength < 20)
        return "An IP Datagram Was Received Which Has An Internet Header Length Of Less Than "
               "5.\nThis Datagram May Be Corrupt.\nNo Information Will Be Extracted From This "
               "Datagram.";
    if (dataLength < 1 || dataLength > 65535)
        return "The IP Datagram Total Length Value Is Less Than The Header Length Value.\nThis "
               "Datagram May Be Corrupt.\nNo Information Will Be Extracted From This Datagram.";
    withNewline = false;
    if (h.version != 4)
        return "An IP Datagram Was Received Which Was Not A Version 4 Datagram.\nThis Datagram "
               "May Be Corrupt.\nNo Information Will Be Extracted From This Datagram.";
    if (h.reservedFlag)
        return "Bit 0 Of The Flag Byte Is Not Zero.\nThis Datagram May Be Corrupt.\nNo "
               "Information Will Be Extracted From This Datagram.";
    if (h.moreFragments && dataLength % 8 != 0)
        return "A Datagram Fragment (Not The Last) Is Not A Multiple Of 8 Bytes.";
    if (h.dontFragment && h.moreFragments)
        return "The IP Datagram Specifies Conflicting 'Don't Fragment' And 'More Fragments'.";
    if (h.dontFragment && h.fragmentOffset != 0)
        return "The IP Datagram Specifies 'Don't Fragment' But Has A Non Zero Fragment Offset "
               "Value.";
    return nullptr;
}

// A datagram that the layer refuses: reported when the IP reports are on, and counted as other
// traffic unless said otherwise. Out of line: the frames that pass carry none of it.
[[gnu::noinline]] short RejectDatagram(const IPv4Header& h, int sourcePort, int destPort,
                                       const CClock_Time& captureTime, const char* text,
                                       bool withNewline, bool countOther) {
    if (DefaultPacketParameters.Reports(CPacketParameters::kIPReports) && text != nullptr) {
        const std::string report = withNewline ? StrFormat("%s\n", text) : std::string(text);
        ReportConnectionEvent(LAYER_IP, FormatIPAddress(h.source), sourcePort,
                              FormatIPAddress(h.dest), destPort, captureTime, report.c_str());
    }
    if (countOther)
        CountNet(NetRow::Other, h.totalLength);
    return 0;
}

// The datagram of a frame as the layer takes it on: its header, where it begins in the frame,
// the transport's first two words and the bytes of it that the frame holds.
struct FrameDatagram {
    IPv4Header h;
    int headerOffset = 0;
    int sourcePort = 0;
    int destPort = 0;
    int length = 0;
    bool truncated = false;
    bool fragment = false;
    // Untagged Ethernet II: the frame is already the row's link header and datagram.
    bool untagged = false;
};

// Reads and checks the frame's headers; false when the frame goes no further (counted or
// reported here).
[[gnu::always_inline]] inline bool ReadFrameDatagram(const uint8_t* frame, int length,
                                                     int wireLength, const CClock_Time& captureTime,
                                                     FrameDatagram& out) {
    const ByteReader frameReader(frame, static_cast<size_t>(length));
    const Located where = LocateDatagram(frameReader, length);
    if (!where.found)
        return false;
    const int captured = length - where.headerOffset;
    const bool cutByCapture = wireLength > length;
    if (captured < 20) {
        CountNet(cutByCapture ? NetRow::Truncated : NetRow::Other, captured > 0 ? captured : 0);
        return false;
    }
    const ByteReader datagram =
        frameReader.Window(static_cast<size_t>(where.headerOffset), static_cast<size_t>(captured));
    const IPv4Header h = ReadHeader(datagram.Bytes().first<kFixedHeader>());
    CountNet(NetRow::IP, h.totalLength);

    // The transport's first two words, for every protocol (type, code and checksum for ICMP).
    const int sourcePort = datagram.PeekU16(static_cast<size_t>(h.headerLength));
    const int destPort = datagram.PeekU16(static_cast<size_t>(h.headerLength) + 2);
    auto reject = [&](const char* text, bool withNewline, bool countOther) {
        RejectDatagram(h, sourcePort, destPort, captureTime, text, withNewline, countOther);
        return false;
    };

    bool withNewline = false;
    bool countOther = true;
    if (const char* fault = CheckHeader(h, withNewline, countOther); fault != nullptr)
        return reject(fault, withNewline, countOther);
    if (h.protocol != 1 && h.protocol != 6 && h.protocol != 17) {
        if (h.protocol == kGreProtocol)
            CountGre(datagram, h.headerLength);
        CountNet(NetRow::Other, h.totalLength);
        return false;
    }
    // The datagram may claim more than the frame holds: a capture that cut the frame is not a
    // fault of the sender, anything else is; neither is read past the bytes captured.
    bool truncated = false;
    int datagramLength = h.totalLength;
    if (h.totalLength > captured) {
        if (!cutByCapture)
            return reject(kIpLengthBeyondDataText, false, true);
        truncated = true;
        datagramLength = captured;
        if (datagramLength < h.headerLength) {
            CountNet(NetRow::Truncated, captured);
            return false;
        }
    }
    out.h = h;
    out.headerOffset = where.headerOffset;
    out.sourcePort = sourcePort;
    out.destPort = destPort;
    out.length = datagramLength;
    out.truncated = truncated;
    out.fragment = !h.dontFragment && (h.moreFragments || h.fragmentOffset != 0);
    out.untagged = where.headerOffset == kLinkHeader && frameReader.PeekU16(12) == 0x0800;
    return true;
}

// The facts of a plain frame (see CQueuedHeaderFacts), or false for any other: what
// ReadFrameDatagram finds for it, and it is never cut, never refused and never a fragment.
bool FindPlainFacts(const uint8_t* frame, int length, CQueuedHeaderFacts& facts) {
    if (frame == nullptr || length < 20 || length > kMaxFrame)
        return false;
    const ByteReader frameReader(frame, static_cast<size_t>(length));
    const int captured = length - kLinkHeader;
    if (frameReader.PeekU16(12) != 0x0800 || captured < static_cast<int>(kFixedHeader))
        return false;
    const ByteReader datagram = frameReader.Window(kLinkHeader, static_cast<size_t>(captured));
    const IPv4Header h = ReadHeader(datagram.Bytes().first<kFixedHeader>());
    bool withNewline = false;
    bool countOther = false;
    if (CheckHeader(h, withNewline, countOther) != nullptr ||
        h.headerLength != static_cast<int>(kFixedHeader) ||
        (h.protocol != 1 && h.protocol != 6 && h.protocol != 17) || h.totalLength > captured ||
        (!h.dontFragment && (h.moreFragments || h.fragmentOffset != 0)))
        return false;
    facts.source = h.source;
    facts.dest = h.dest;
    facts.sourcePort = datagram.PeekU16(kFixedHeader);
    facts.destPort = datagram.PeekU16(kFixedHeader + 2);
    facts.totalLength = static_cast<uint16_t>(h.totalLength);
    facts.protocol = h.protocol;
    facts.typeOfService = h.typeOfService;
    return true;
}

// The datagram of a plain frame from the facts the look-ahead left.
[[gnu::always_inline]] inline void TakeReadyDatagram(const CQueuedHeaderFacts& facts,
                                                     FrameDatagram& out) {
    out.h.version = 4;
    out.h.headerLength = static_cast<int>(kFixedHeader);
    out.h.typeOfService = facts.typeOfService;
    out.h.totalLength = facts.totalLength;
    out.h.protocol = facts.protocol;
    out.h.source = facts.source;
    out.h.dest = facts.dest;
    out.headerOffset = kLinkHeader;
    out.sourcePort = facts.sourcePort;
    out.destPort = facts.destPort;
    out.length = facts.totalLength;
    out.truncated = false;
    out.fragment = false;
    out.untagged = true;
}

// Facts are read from the frame's own bytes; facts that claim more bytes than it holds are none
// of its own, and it is read again.
bool HoldsFacts(const CQueuedHeaderFacts& facts, int length) {
    return facts.totalLength >= kFixedHeader && kLinkHeader + facts.totalLength <= length;
}

short AnalyzeFrame(const uint8_t* frame, const std::shared_ptr<const uint8_t[]>* frameBuffer,
                   int length, const CClock_Time& captureTime, int adapterIndex, CAPOList& flows,
                   int wireLength, const CQueuedHeaderFacts* ready) {
    if (frame == nullptr) {
        ReportProgramError(LAYER_IP, kNullBufferError);
        return 0;
    }
    if (length < 20) {
        ReportProgramError(LAYER_IP, kZeroLengthError);
        return 0;
    }
    if (length > kMaxFrame) {
        ReportProgramError(LAYER_IP, kTooLargeError);
        return 0;
    }
    CountNet(NetRow::Processed, 0);

    FrameDatagram read;
    if (ready != nullptr && HoldsFacts(*ready, length)) {
        TakeReadyDatagram(*ready, read);
        CountNet(NetRow::IP, read.h.totalLength);
    } else if (!ReadFrameDatagram(frame, length, wireLength, captureTime, read)) {
        return 0;
    }
    const IPv4Header& h = read.h;
    const int sourcePort = read.sourcePort;
    const int destPort = read.destPort;
    const bool truncated = read.truncated;
    if (h.protocol == 17 && destPort == kVxlanPort) [[unlikely]]
        CountTunnelled(TunnelKind::VXLAN);

    const FlowKey key{h.source, h.dest, static_cast<uint16_t>(sourcePort),
                      static_cast<uint16_t>(destPort), h.protocol};
    // Half-open connections age by the frames' capture time, which a replay keeps as a live
    // capture has it.
    flows.DropAgedHalfOpen(captureTime.GetTime());
    std::shared_ptr<CAPO> flow = flows.Find(key);
    const bool createdHere = !flow;
    if (flow) {
        flow->SetFirstPacket(false);
    } else {
        flow = std::make_shared<CAPO>(key, &DefaultPacketParameters);
        if (read.headerOffset > 0) {
            const MACTexts& macs = MACTextsOf(frame);
            flow->SetMACs(macs.source, macs.dest);
        } else {
            flow->SetMACs("000000000000", "000000000000");
        }
    }
    flow->SetTypeOfService(h.typeOfService);
    ++flow->totalDatagrams;
    ++flow->traffic.ipDatagrams;
    flow->traffic.frameBytes += static_cast<uint64_t>(length);

    // The row is always a 14-byte link header and the datagram, as the views expect: the MAC
    // addresses of the frame (zeros for bare IPv4) and the IPv4 type. The layers above read the
    // datagram from the same buffer, and their rows share it. An untagged Ethernet II frame
    // already has that form: its rows keep the frame's own buffer when it has one.
    const std::span<const uint8_t> datagramBytes(frame + read.headerOffset,
                                                 static_cast<size_t>(read.length));
    const size_t rowLength = kLinkHeader + datagramBytes.size();
    // The frame's own buffer is borrowed, not shared: it outlives the layers' work on it.
    std::shared_ptr<const uint8_t[]> made;
    const std::shared_ptr<const uint8_t[]>* rowBuffer = frameBuffer;
    const uint8_t* rowData = frame;
    if (frameBuffer == nullptr || !read.untagged) {
        std::shared_ptr<uint8_t[]> buffer = std::make_shared_for_overwrite<uint8_t[]>(rowLength);
        std::fill(buffer.get(), buffer.get() + kLinkHeader, uint8_t{0});
        if (read.headerOffset > 0)
            std::copy(frame, frame + 12, buffer.get());
        buffer[12] = 0x08;
        std::copy(datagramBytes.begin(), datagramBytes.end(), buffer.get() + kLinkHeader);
        rowData = buffer.get();
        made = std::move(buffer);
        rowBuffer = &made;
    }
    short result = 0;
    if (read.fragment) {
        flow->AddDatagramRow(RowBytes(*rowBuffer, rowData, rowLength), LAYER_IP_DATA, "IP Data",
                             sourcePort, destPort, captureTime, adapterIndex);
        CountNet(NetRow::Other, h.totalLength);
    } else {
        CPacket packet;
        const auto begin = static_cast<size_t>(rowData - rowBuffer->get()) + kLinkHeader;
        packet.BorrowData(*rowBuffer, begin, datagramBytes.size());
        // The row borrows the packet's buffer: a row the layers clear or take never costs a
        // share of it, and one still waiting takes its share when the layers are done.
        const PendingRowsLoan loan(*flow);
        flow->AddDatagramRow(packet.Buffer(), rowData, rowLength, LAYER_IP_DATA, "IP Data",
                             sourcePort, destPort, captureTime, adapterIndex);
        packet.Advance(h.headerLength);
        packet.SetCaptureTime(captureTime);
        packet.SetAdapterIndex(adapterIndex);
        packet.SetTruncated(truncated);
        switch (h.protocol) {
        case 1:
            result = ICMPLayer(&packet, flow.get());
            break;
        case 6:
            result = TCPLayer(&packet, flow.get());
            break;
        case 17:
            result = UDPLayer(&packet, flow.get());
            break;
        default:
            LogDebug("Unexpected Protocol In IP Layer : %d", h.protocol);
            break;
        }
    }
    flows.Dispose(flow, createdHere, result, captureTime.GetTime());
    return result;
}

} // namespace

bool FindIPFrameFlowHash(const uint8_t* frame, int length, size_t& hash) {
    if (frame == nullptr || length < 20 || length > kMaxFrame)
        return false;
    const ByteReader frameReader(frame, static_cast<size_t>(length));
    const Located where = LocateDatagram(frameReader, length);
    if (!where.found || length - where.headerOffset < 20)
        return false;
    const ByteReader datagram = frameReader.Window(
        static_cast<size_t>(where.headerOffset), static_cast<size_t>(length - where.headerOffset));
    if (datagram.Size() < kFixedHeader)
        return false;
    // The fixed header is there (checked once, above); the ports may not be, which only makes
    // the guess wrong: a prefetch changes nothing but the cache.
    const std::span<const uint8_t, kFixedHeader> header = datagram.Bytes().first<kFixedHeader>();
    const size_t headerLength = static_cast<size_t>(header[0] & 0x0F) * 4;
    hash = FlowKeyHash{}(FlowKey{BigEndian32(header, 12), BigEndian32(header, 16),
                                 datagram.PeekU16(headerLength), datagram.PeekU16(headerLength + 2),
                                 header[9]});
    return true;
}

void PrefetchIPFrameFlow(const uint8_t* frame, int length, const CAPOList& flows) {
    if (size_t hash = 0; FindIPFrameFlowHash(frame, length, hash))
        flows.PrefetchHash(hash);
}

std::span<const uint8_t> FindUdpPayload(const uint8_t* frame, int length) {
    constexpr int kUdpHeader = 8;
    if (frame == nullptr || length < 20 || length > kMaxFrame)
        return {};
    const ByteReader frameReader(frame, static_cast<size_t>(length));
    const Located where = LocateDatagram(frameReader, length);
    const int captured = length - where.headerOffset;
    if (!where.found || captured < 20)
        return {};
    const ByteReader datagram =
        frameReader.Window(static_cast<size_t>(where.headerOffset), static_cast<size_t>(captured));
    const IPv4Header h = ReadHeader(datagram.Bytes().first<kFixedHeader>());
    bool withNewline = false;
    bool countOther = false;
    if (CheckHeader(h, withNewline, countOther) != nullptr || h.protocol != 17 ||
        h.totalLength > captured || h.headerLength + kUdpHeader > h.totalLength)
        return {};
    if (!h.dontFragment && (h.moreFragments || h.fragmentOffset != 0))
        return {};
    const ByteReader udp = datagram.Window(static_cast<size_t>(h.headerLength),
                                           static_cast<size_t>(h.totalLength - h.headerLength));
    const int claimed = udp.PeekU16(4);
    if (claimed <= kUdpHeader || static_cast<size_t>(claimed) > udp.Size())
        return {};
    return udp.Bytes().subspan(kUdpHeader, static_cast<size_t>(claimed - kUdpHeader));
}

std::span<const uint8_t> FindUdpPayload(const CQueued_Object& frame) {
    constexpr size_t kUdpHeader = 8;
    const CQueuedHeaderFacts* facts = frame.GetHeaderFacts();
    if (facts == nullptr || !HoldsFacts(*facts, frame.GetLength()))
        return FindUdpPayload(frame.GetData(), frame.GetLength());
    // A plain frame passed every check of the header already; what is left is the UDP length.
    if (facts->protocol != 17 || facts->totalLength < kFixedHeader + kUdpHeader)
        return {};
    const ByteReader udp(frame.GetData() + kLinkHeader + kFixedHeader,
                         facts->totalLength - kFixedHeader);
    const size_t claimed = udp.PeekU16(4);
    if (claimed <= kUdpHeader || claimed > udp.Size())
        return {};
    return udp.Bytes().subspan(kUdpHeader, claimed - kUdpHeader);
}

short AnalyzeIPFrame(const uint8_t* frame, int length, const CClock_Time& captureTime,
                     int adapterIndex, CAPOList& flows, int wireLength) {
    return AnalyzeFrame(frame, nullptr, length, captureTime, adapterIndex, flows, wireLength,
                        nullptr);
}

short AnalyzeIPFrame(const std::shared_ptr<const uint8_t[]>& frame, int length,
                     const CClock_Time& captureTime, int adapterIndex, CAPOList& flows) {
    return AnalyzeFrame(frame.get(), &frame, length, captureTime, adapterIndex, flows, 0, nullptr);
}

short AnalyzeIPFrame(const CQueued_Object& frame, CAPOList& flows) {
    return AnalyzeFrame(frame.GetData(), &frame.GetBuffer(), frame.GetLength(),
                        frame.GetCaptureTime(), frame.GetSourceTag(), flows, 0,
                        frame.GetHeaderFacts());
}

void LookAheadIPFrame(CQueued_Object& frame) {
    if (CQueuedHeaderFacts facts; FindPlainFacts(frame.GetData(), frame.GetLength(), facts)) {
        frame.SetHeaderFacts(facts);
        frame.SetFlowHint(static_cast<uint32_t>(FlowKeyHash{}(
            FlowKey{facts.source, facts.dest, facts.sourcePort, facts.destPort, facts.protocol})));
        return;
    }
    if (size_t hash = 0; FindIPFrameFlowHash(frame.GetData(), frame.GetLength(), hash))
        frame.SetFlowHint(static_cast<uint32_t>(hash));
}

void FormatIPDatagram(const uint8_t* bytes, int length, std::string& out,
                      const PacketDetailArgs* detail) {
    static constexpr const char* kPrecedence[8] = {
        "                           Precedence : Routine \n",
        "                           Precedence : Priority \n",
        "                           Precedence : Immediate \n",
        "                           Precedence : Flash \n",
        "                           Precedence : Flash Override \n",
        "                           Precedence : CRITIC/ECP \n",
        "                           Precedence : Internetwork Control \n",
        "                           Precedence : Network Control \n",
    };
    BeginPacketText(detail, out);
    const ByteReader reader(bytes, length > 0 ? static_cast<size_t>(length) : 0);
    const uint8_t first = reader.PeekU8(0);
    const int headerLength = (first & 0x0F) * 4;
    const unsigned tos = reader.PeekU8(1) & 0xFC;
    const uint16_t totalLength = reader.PeekU16(2);
    const uint16_t identification = reader.PeekU16(4);
    const uint16_t flags = reader.PeekU16(6);
    const bool dontFragment = (flags & 0x4000) != 0;
    const bool moreFragments = (flags & 0x2000) != 0;
    const int fragmentOffset = (flags & 0x1FFF) * 8;
    const uint8_t ttl = reader.PeekU8(8);
    const uint8_t protocol = reader.PeekU8(9);
    const uint32_t source = reader.PeekU32(12);
    const uint32_t dest = reader.PeekU32(16);
    const auto b = [&](size_t i) { return static_cast<unsigned>(reader.PeekU8(i)); };

    out += "value Internet Protocol Datagram ::= Data :\n";
    out += "{\n";
    StrAppendFormat(out, "    Version             %0X,\n", first >> 4);
    StrAppendFormat(out, "    Header Length       %0X (%d),\n", headerLength, headerLength);
    StrAppendFormat(out, "    TOS (RFC791)        %0X,\n", tos);
    out += kPrecedence[tos >> 5];
    out += (tos & 0x10) != 0 ? "                           Delay      : Low \n"
                             : "                           Delay      : Normal  \n";
    out += (tos & 0x08) != 0 ? "                           Throughput : High  \n"
                             : "                           Throughput : Normal  \n";
    out += (tos & 0x04) != 0 ? "                           Relibility : High \n"
                             : "                           Relibility : Normal \n";
    StrAppendFormat(out, "    DSCP (RFC2474)      %0X,\n", tos);
    StrAppendFormat(out, "%27s%s \n", "", GetDSCPName(static_cast<int>(tos)).c_str());
    StrAppendFormat(out, "    Total Length        %04X (%d),\n", totalLength, totalLength);
    StrAppendFormat(out, "    Identification      %04X (%d),\n", identification, identification);
    if (dontFragment && moreFragments)
        out += "    Flags :             Don't Fragment And More Fragments - (Error)\n";
    out += dontFragment ? "    Flags :             Don't Fragment\n"
                        : "    Flags :             May Fragment\n";
    out += moreFragments ? "    Flags :             More Fragments\n"
                         : "    Flags :             Last Fragment\n";
    StrAppendFormat(out, "    Fragment Offset     %04X (%d),\n", fragmentOffset, fragmentOffset);
    StrAppendFormat(out, "    Time To Live        %0X (%d),\n", ttl, ttl);
    switch (protocol) {
    case 1:
        StrAppendFormat(out, "    Protocol            %02X (ICMP),\n", protocol);
        break;
    case 6:
        StrAppendFormat(out, "    Protocol            %02X (TCP),\n", protocol);
        break;
    case 17:
        StrAppendFormat(out, "    Protocol            %02X (UDP),\n", protocol);
        break;
    default:
        StrAppendFormat(out, "    Protocol            %02X ,\n", protocol);
        break;
    }
    StrAppendFormat(out, "    Header Checksum     %04X,\n", reader.PeekU16(10));
    StrAppendFormat(out, "    Source Address      %08X (%d.%d.%d.%d),\n", source, b(12), b(13),
                    b(14), b(15));
    StrAppendFormat(out, "    Destination Address %08X (%d.%d.%d.%d),\n", dest, b(16), b(17), b(18),
                    b(19));
    if (headerLength > 20)
        StrAppendFormat(out, "    Options             %02X, %02X, %02X, %02X,\n", b(20), b(21),
                        b(22), b(23));
    const size_t data = static_cast<size_t>(headerLength);
    StrAppendFormat(out, "    Data                %02X%02X%02X%02X%02X%02X...\n", b(data),
                    b(data + 1), b(data + 2), b(data + 3), b(data + 4), b(data + 5));
    out += "}\n";
}

void ResetTunnelledFrames() {
    for (std::atomic<int64_t>& count : g_tunnelled)
        count.store(0, std::memory_order_relaxed);
}

int64_t TunnelledFrames(TunnelKind kind) {
    return g_tunnelled[static_cast<size_t>(kind)].load(std::memory_order_relaxed);
}

std::vector<std::string> TunnelledFrameLines() {
    std::vector<std::string> lines;
    for (size_t kind = 0; kind < std::size(kTunnelNames); ++kind) {
        if (const int64_t frames = g_tunnelled[kind].load(std::memory_order_relaxed); frames > 0)
            lines.push_back(StrFormat("%lld frames were tunnelled (%s) and not followed",
                                      static_cast<long long>(frames), kTunnelNames[kind]));
    }
    return lines;
}

void LogTunnelledFrames(const std::string& path) {
    for (const std::string& line : TunnelledFrameLines())
        LogOverride("%s: %s.", path.c_str(), line.c_str());
}
