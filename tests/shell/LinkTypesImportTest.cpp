// A SIP call and its RTP streams, written in each link type a capture file may carry and
// imported through the whole analyzer: every link type the import decodes gives the call and
// the streams of the Ethernet II capture, and a link type it does not decode is refused with a
// message naming it. Before, the Linux cooked v2 ("tcpdump -i any"), BSD null and loop, 802.1ad
// and 802.11 files all ended "successfully" with no call at all.
#include "calls/SipCall.h"
#include "calls/VoIPCall.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "media/CallMediaChannels.h"
#include "media/RTP_Media_Channel.h"
#include "shell/VantoraDoc.h"
#include "tests/capture/FrameBuilder.h"
#include "tests/capture/LinkFrames.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <pcap/pcap.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using testkit::Bytes;
using testkit::TimedFrame;

constexpr int64_t kStart = 1700000000000000; // microseconds
constexpr uint32_t kCallerSsrc = 0x11111111;
constexpr uint32_t kCalleeSsrc = 0x22222222;
constexpr int kRtpPackets = 12;
constexpr int kLostSequence = 6; // the caller's sixth packet never arrives

std::string Sdp(const char* address, int port) {
    return std::string("v=0\r\no=- 1 1 IN IP4 ") + address + "\r\ns=-\r\nc=IN IP4 " + address +
           "\r\nt=0 0\r\nm=audio " + std::to_string(port) +
           " RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
}

std::string SipMessage(const std::string& firstLine, const std::string& toTag,
                       const std::string& cseq, const std::string& body) {
    std::string message =
        firstLine + "\r\n" + "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK-link-" +
        cseq.substr(0, 1) + "\r\n" + "From: <sip:alice@10.0.0.1>;tag=alice1\r\n" +
        "To: <sip:bob@10.0.0.2>" + toTag + "\r\n" + "Call-ID: link-types-1@10.0.0.1\r\n" +
        "CSeq: " + cseq + "\r\n" + "Contact: <sip:alice@10.0.0.1:5060>\r\n";
    if (!body.empty())
        message += "Content-Type: application/sdp\r\n";
    message += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return message;
}

// A UDP datagram between the two phones, 10.0.0.1 (the caller) and 10.0.0.2, in Ethernet II.
Bytes PhoneFrame(bool fromCaller, const Bytes& udp) {
    const Bytes datagram = fromCaller
                               ? testkit::Ipv4Datagram(17, {10, 0, 0, 1}, {10, 0, 0, 2}, udp)
                               : testkit::Ipv4Datagram(17, {10, 0, 0, 2}, {10, 0, 0, 1}, udp);
    return testkit::EthernetFrame(datagram);
}

Bytes SipFrame(bool fromCaller, const std::string& message) {
    return PhoneFrame(fromCaller, testkit::UdpDatagram(5060, 5060, testkit::ToBytes(message)));
}

Bytes RtpFrame(bool fromCaller, int sequence) {
    Bytes rtp = testkit::RtpPacket(0, fromCaller ? kCallerSsrc : kCalleeSsrc, 160);
    testkit::Put16(rtp, 2, static_cast<uint16_t>(sequence));
    const uint32_t timestamp = static_cast<uint32_t>(sequence) * 160;
    for (int i = 0; i < 4; ++i)
        rtp[4 + i] = static_cast<uint8_t>(timestamp >> (24 - 8 * i));
    return PhoneFrame(fromCaller, testkit::UdpDatagram(fromCaller ? 40000 : 50000,
                                                       fromCaller ? 50000 : 40000, rtp));
}

// INVITE, 200 and ACK, then 20 ms of audio per packet each way with a few milliseconds of
// jitter, and one of the caller's packets lost.
std::vector<TimedFrame> EthernetCall() {
    std::vector<TimedFrame> frames;
    frames.push_back({SipFrame(true, SipMessage("INVITE sip:bob@10.0.0.2 SIP/2.0", "", "1 INVITE",
                                                Sdp("10.0.0.1", 40000))),
                      kStart});
    frames.push_back({SipFrame(false, SipMessage("SIP/2.0 200 OK", ";tag=bob1", "1 INVITE",
                                                 Sdp("10.0.0.2", 50000))),
                      kStart + 100000});
    frames.push_back(
        {SipFrame(true, SipMessage("ACK sip:bob@10.0.0.2 SIP/2.0", ";tag=bob1", "1 ACK", "")),
         kStart + 110000});
    for (int sequence = 1; sequence <= kRtpPackets; ++sequence) {
        const int64_t due = kStart + 200000 + sequence * 20000;
        if (sequence != kLostSequence)
            frames.push_back({RtpFrame(true, sequence), due + (sequence % 3) * 1500});
        frames.push_back({RtpFrame(false, sequence), due + 5000 + (sequence % 2) * 2500});
    }
    return frames;
}

// What the probe made of the capture: the call and each stream's figures.
struct StreamFigures {
    uint64_t packets = 0;
    int64_t lost = 0;
    double meanJitter = 0;
    double maxJitter = 0;
};

struct ImportResult {
    std::string callId;
    std::string from;
    std::string to;
    int state = -1;
    size_t calls = 0;
    std::map<uint32_t, StreamFigures> streams; // by SSRC
};

struct LinkTypeCase {
    const char* name;
    int linkType;
    Bytes (*wrap)(const Bytes&);
};

void PrintTo(const LinkTypeCase& c, std::ostream* out) {
    *out << c.name;
}

Bytes AsItIs(const Bytes& frame) {
    return frame;
}

const LinkTypeCase kDecoded[] = {
    {"ethernet", DLT_EN10MB, &AsItIs},
    {"double_tagged_802_1ad", DLT_EN10MB, &testkit::DoubleTaggedFrame},
    {"linux_cooked_v1", DLT_LINUX_SLL, &testkit::CookedFrame},
    {"linux_cooked_v2", DLT_LINUX_SLL2, &testkit::Cooked2Frame},
    {"bsd_null", DLT_NULL, &testkit::NullFrame},
    {"bsd_loop", DLT_LOOP, &testkit::LoopFrame},
};

template <class Base>
class LinkTypeImport : public HeadlessRunFixture<Base> {
protected:
    LinkTypeImport() : HeadlessRunFixture<Base>(LOG_INFO) {}

    void SetUp() override { ResetForReplay(); }
    void TearDown() override {
        this->doc.StopAnalyzer(true);
        ClearReplayLists();
    }

    std::filesystem::path Write(const char* name, int linkType, Bytes (*wrap)(const Bytes&)) {
        std::vector<TimedFrame> frames = EthernetCall();
        for (TimedFrame& frame : frames)
            frame.bytes = wrap(frame.bytes);
        const auto path = this->dir / (std::string(name) + ".pcap");
        EXPECT_TRUE(testkit::WriteLinkTypeFile(path, linkType, frames));
        return path;
    }

    void Import(const std::filesystem::path& path) {
        this->doc.ImportCaptureFile(path.string(), nullptr);
        EXPECT_GE(this->sink->Count(UM_IMPORT_EOF), 1u);
        this->doc.StopAnalyzer(false);
    }

    ImportResult Result() const {
        ImportResult result;
        for (const ViewMessage& message : this->sink->Messages()) {
            if (message.id != UM_ADD_CALL)
                continue;
            auto call = std::dynamic_pointer_cast<CSipCall>(message.Object<CVoIPCall>());
            if (!call)
                continue;
            ++result.calls;
            result.callId = call->GetCallID();
            result.from = call->GetSourceID();
            result.to = call->GetDestID();
            result.state = call->GetState();
            const CCallMediaChannels* media = CCallMediaChannels::Of(*call);
            if (media == nullptr)
                continue;
            for (const CRTP_Media_Channel* channel : media->RtpChannels())
                if (channel != nullptr && channel->packets != 0)
                    result.streams[channel->ssrc] = {channel->packets, channel->lostPackets,
                                                     channel->jitter.GetMean(),
                                                     channel->jitter.GetMax()};
        }
        return result;
    }

    // The texts of the error boxes the import raised.
    std::vector<PromptRequest> ErrorBoxes() const {
        std::vector<PromptRequest> boxes;
        for (const PromptRequest& box : this->prompter->Requests())
            if (box.icon == PromptIcon::Error)
                boxes.push_back(box);
        return boxes;
    }
};

class DecodedLinkTypeTest : public LinkTypeImport<::testing::TestWithParam<LinkTypeCase>> {};

// Each decoded link type's file, written out and read with
// tshark -r FILE -q -z sip,stat -z rtp,streams (the same for all six, and for the 802.11 file):
//   INVITE 1, ACK 1, 200 OK 1;
//   10.0.0.1:40000 -> 10.0.0.2:50000 0x11111111 g711U: 11 packets, 1 lost (8.3%),
//     mean jitter 0.540, max jitter 0.940 ms;
//   10.0.0.2:50000 -> 10.0.0.1:40000 0x22222222 g711U: 12 packets, 0 lost,
//     mean jitter 0.767, max jitter 1.271 ms.
TEST_P(DecodedLinkTypeTest, GivesTheCallAndStreamsOfItsEthernetTwin) {
    const LinkTypeCase& c = GetParam();
    Import(Write(c.name, c.linkType, c.wrap));
    EXPECT_TRUE(ErrorBoxes().empty());

    const ImportResult result = Result();
    EXPECT_EQ(result.calls, 1u);
    EXPECT_EQ(result.callId, "link-types-1@10.0.0.1");
    EXPECT_EQ(result.from, "alice");
    EXPECT_EQ(result.to, "bob");
    EXPECT_EQ(result.state, STATE_CONNECTED);
    ASSERT_EQ(result.streams.size(), 2u);
    ASSERT_EQ(result.streams.count(kCallerSsrc), 1u);
    ASSERT_EQ(result.streams.count(kCalleeSsrc), 1u);
    const StreamFigures& caller = result.streams.at(kCallerSsrc);
    const StreamFigures& callee = result.streams.at(kCalleeSsrc);
    EXPECT_EQ(caller.packets, 11u);
    EXPECT_EQ(caller.lost, 1);
    EXPECT_NEAR(caller.meanJitter, 0.540, 0.01);
    EXPECT_NEAR(caller.maxJitter, 0.940, 0.01);
    EXPECT_EQ(callee.packets, 12u);
    EXPECT_EQ(callee.lost, 0);
    EXPECT_NEAR(callee.meanJitter, 0.767, 0.01);
    EXPECT_NEAR(callee.maxJitter, 1.271, 0.01);
}

INSTANTIATE_TEST_SUITE_P(LinkTypes, DecodedLinkTypeTest, ::testing::ValuesIn(kDecoded),
                         [](const ::testing::TestParamInfo<LinkTypeCase>& info) {
                             return std::string(info.param.name);
                         });

using RefusedLinkTypeTest = LinkTypeImport<::testing::Test>;

// An 802.11 capture of the same call: tshark decodes it (LLC/SNAP, IPv4), the layers do not, so
// the import says which link type it cannot read instead of ending with no call.
TEST_F(RefusedLinkTypeTest, AnUndecodedLinkTypeIsRefusedByName) {
    const auto path = Write("wifi", DLT_IEEE802_11, &testkit::Wifi80211Frame);
    Import(path);

    const std::vector<PromptRequest> boxes = ErrorBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Unsupported Link Type");
    const std::string named =
        "'" + path.string() +
        "'\nUses The Link Type IEEE802_11 (105), Which Vantora Does Not Decode.";
    EXPECT_EQ(boxes[0].text.rfind(named, 0), 0u) << boxes[0].text;
    EXPECT_EQ(log.Occurrences("Uses The Link Type IEEE802_11 (105)"), 1);
    EXPECT_EQ(Result().calls, 0u);
    EXPECT_EQ(log.Occurrences("Does Not Contain Any Packets."), 0);
}

} // namespace
