// SIP datagrams parsed ahead of the IP thread: which frames get a message, that the analyzer
// takes it only for the very text it reads, that a parse which would log is left to the IP
// thread, and that a dropped frame frees its message.
#include "sip/SipLookAhead.h"

#include "capture/FrameLookAhead.h"
#include "capture/IPLayer.h"
#include "capture/Packet.h"
#include "core/InstanceCounters.h"
#include "core/Queue.h"
#include "core/Queued_Object.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"
#include "tests/capture/LinkFrames.h"
#include "tests/sip/SipAnalyzerFixture.h"

#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using testkit::Bytes;
using testkit::kAlice;
using testkit::kBob;
using testkit::SipRequest;
using testkit::SipResponse;

const std::string kCallId = "ahead-1@192.0.2.10";

std::string Invite(const std::string& callId = kCallId) {
    return SipRequest("INVITE", 1, callId, kAlice.uri, kBob.uri);
}

// Bytes of an Ethernet frame with one IPv4 datagram from Alice to Bob (UDP unless told).
Bytes Frame(const Bytes& transport, uint8_t protocol = 17, uint16_t flags = 0) {
    return testkit::EthernetFrame(
        testkit::Ipv4Datagram(protocol, {192, 0, 2, 10}, {192, 0, 2, 20}, transport, -1, 0, flags));
}
Bytes UdpFrame(const std::string& payload, uint16_t flags = 0) {
    return Frame(testkit::UdpDatagram(5060, 5060, testkit::ToBytes(payload)), 17, flags);
}

std::unique_ptr<CQueued_Object> Queued(const Bytes& bytes) {
    return std::make_unique<CQueued_Object>(bytes, CClock_Time(), CQueued_Object::kImported);
}

struct FrameCase {
    const char* name;
    Bytes bytes;
    bool parsed;
};

TEST(SipLookAheadTest, OnlyWholeUdpDatagramsThatStartLikeSipGetAMessage) {
    const std::string invite = Invite();
    const std::string answer = SipResponse(200, "OK", "INVITE", 1, kCallId, kAlice.uri, kBob.uri);
    const std::vector<FrameCase> cases = {
        {"request", UdpFrame(invite), true},
        {"response", UdpFrame(answer), true},
        {"after a NUL the text ends", UdpFrame(invite + std::string(1, '\0') + "tail"), true},
        {"don't fragment set", UdpFrame(invite, 0x4000), true},
        {"after blank lines", UdpFrame("\r\n\r\n" + invite), true},
        {"RTP", Frame(testkit::UdpDatagram(5004, 5004, testkit::RtpPacket(0, 7))), false},
        {"behind two VLAN tags", testkit::DoubleTaggedFrame(UdpFrame(invite)), true},
        {"first fragment", UdpFrame(invite, 0x2000), false},
        {"later fragment", UdpFrame(invite, 0x0010), false},
        {"over TCP", Frame(testkit::TcpSegment(5060, 5060, 1, 0x18, testkit::ToBytes(invite)), 6),
         false},
        {"no SIP version on the first line", UdpFrame("HELLO world\r\nCSeq: 1 INVITE\r\n\r\n"),
         false},
        {"starts with a NUL", UdpFrame(std::string(1, '\0') + invite), false},
        {"no CSeq method", UdpFrame("OPTIONS sip:x SIP/2.0\r\nCSeq: 1 NOSUCH\r\n\r\n"), false},
        {"UDP length beyond the datagram",
         Frame(testkit::UdpDatagram(5060, 5060, testkit::ToBytes(invite),
                                    static_cast<int>(invite.size() + 9))),
         false},
        {"empty payload", UdpFrame(""), false},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = Queued(c.bytes);
        LookAheadSipFrame(*frame);
        EXPECT_EQ(frame->GetAttachment() != nullptr, c.parsed);
        // The first test that loaders run before they build a frame never turns away a frame
        // the look-ahead would parse.
        if (c.parsed) {
            EXPECT_TRUE(MayBeSipFrame(c.bytes));
        }
    }
    EXPECT_EQ(SipMessagesAhead(), 0u);
}

// The first test on a frame's bytes: the media and everything but UDP of a plain frame are
// turned away; a frame the test does not read through (tags, options, a short frame) is left to
// the look-ahead. A frame a loader marked so never reaches the parse, even if it holds SIP.
TEST(SipLookAheadTest, TheFirstTestTurnsAwayMediaAndAllButUdpBeforeAFrameIsBuilt) {
    const std::string invite = Invite();
    struct Case {
        const char* name;
        Bytes bytes;
        bool mayBeSip;
    } cases[] = {
        {"request", UdpFrame(invite), true},
        {"after blank lines", UdpFrame("\r\n" + invite), true},
        {"RTP", Frame(testkit::UdpDatagram(5004, 5004, testkit::RtpPacket(0, 7))), false},
        {"RTCP", Frame(testkit::UdpDatagram(5005, 5005, Bytes{0x81, 0xC8, 0, 6})), false},
        {"over TCP", Frame(testkit::TcpSegment(5060, 5060, 1, 0x18, testkit::ToBytes(invite)), 6),
         false},
        {"starts with a NUL", UdpFrame(std::string(1, '\0') + invite), false},
        {"behind two VLAN tags", testkit::DoubleTaggedFrame(UdpFrame(invite)), true},
        {"empty payload", UdpFrame(""), true},
        {"shorter than an IPv4 header", Bytes(20, 0x08), true},
    };
    SetFrameLookAhead(&LookAheadSipFrame, &MayBeSipFrame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MayBeSipFrame(c.bytes), c.mayBeSip);
        EXPECT_EQ(FrameMayNeedLookAheadWork(c.bytes), c.mayBeSip);
    }
    const auto marked = Queued(UdpFrame(invite));
    marked->SetSkipsLookAheadWork(true);
    LookAheadFrame(*marked);
    EXPECT_EQ(marked->GetAttachment(), nullptr);
    EXPECT_NE(marked->GetHeaderFacts(), nullptr); // the header facts are noted all the same
    const auto unmarked = Queued(UdpFrame(invite));
    LookAheadFrame(*unmarked);
    EXPECT_NE(unmarked->GetAttachment(), nullptr);
}

TEST(SipLookAheadTest, AParseThatWouldLogIsLeftToTheIPThread) {
    // A From line without its closing bracket: the parse logs it.
    std::string broken = Invite();
    broken.erase(broken.find(">;tag=a1"), 1);
    testkit::ScopedLogCapture log(LOG_TRACE);
    TrafficLogBudget().Reset();
    const auto frame = Queued(UdpFrame(broken));
    LookAheadSipFrame(*frame);
    EXPECT_EQ(frame->GetAttachment(), nullptr);
    EXPECT_TRUE(log.Texts().empty());
    // The IP thread's parse writes what the look-ahead held back.
    CSipMessageParser().ParseBuffer(broken, CSipMessageParser::kDefaultLevel);
    EXPECT_FALSE(log.Texts().empty());
}

TEST(SipLookAheadTest, AHoldKeepsEveryLogCallOfItsThreadOut) {
    testkit::ScopedLogCapture log(LOG_TRACE);
    TrafficLogBudget().Reset();
    {
        const LogHold hold;
        EXPECT_FALSE(hold.Held());
        LogError("held %d", 1);
        LogTrafficError(TrafficLine::PartyLine, CClock_Time(), "held too");
        EXPECT_FALSE(AdmitTrafficError(TrafficLine::ParseFailure));
        EXPECT_TRUE(hold.Held());
    }
    EXPECT_TRUE(log.Texts().empty());
    // Nothing was taken from the budgets while held.
    for (int i = 0; i < CTrafficLogBudget::kLinesPerWindow; ++i)
        EXPECT_TRUE(AdmitTrafficError(TrafficLine::ParseFailure));
    LogError("written");
    EXPECT_EQ(log.Count("written"), 1);
}

TEST(SipLookAheadTest, AFrameDroppedFromAStoppedQueueFreesItsMessage) {
    FreeGivenBackSipMessages();
    const uint64_t messagesMade = CSipMessage::GetInstancesCreated();
    const uint64_t messagesFreed = CSipMessage::GetInstancesDestroyed();
    const int64_t framesFreed = ReadCounter(InstanceCounter::QueuedObjectsDeleted);
    {
        CIPQueue queue("Ahead Queue");
        std::vector<std::unique_ptr<CQueued_Object>> batch;
        batch.push_back(Queued(UdpFrame(Invite("drop-1"))));
        batch.push_back(Queued(UdpFrame(Invite("drop-2"))));
        batch.push_back(Queued(Frame(testkit::RtpPacket(0, 1))));
        SetFrameLookAhead(&LookAheadSipFrame);
        LookAheadFrames(batch);
        EXPECT_EQ(SipMessagesAhead(), 2u);
        ASSERT_TRUE(queue.PutBatch(batch));
        EXPECT_TRUE(queue.Stop());
    }
    EXPECT_EQ(SipMessagesAhead(), 0u);
    EXPECT_EQ(CSipMessage::GetInstancesCreated() - messagesMade, 2u);
    EXPECT_EQ(CSipMessage::GetInstancesDestroyed() - messagesFreed, 2u);
    EXPECT_EQ(ReadCounter(InstanceCounter::QueuedObjectsDeleted) - framesFreed, 3);
}

TEST(SipLookAheadTest, NoMoreThanTheLimitWaitAtOnce) {
    std::vector<std::unique_ptr<CQueued_Object>> frames;
    for (size_t i = 0; i <= kMostSipMessagesAhead; ++i) {
        frames.push_back(Queued(UdpFrame(Invite("limit-" + std::to_string(i)))));
        LookAheadSipFrame(*frames.back());
    }
    EXPECT_EQ(SipMessagesAhead(), kMostSipMessagesAhead);
    EXPECT_EQ(frames.back()->GetAttachment(), nullptr);
    // Room again once one is used or dropped.
    frames.front().reset();
    LookAheadSipFrame(*frames.back());
    EXPECT_NE(frames.back()->GetAttachment(), nullptr);
    frames.clear();
    EXPECT_EQ(SipMessagesAhead(), 0u);
}

TEST(SipLookAheadTest, MessagesGivenBackAreFreedByTheLookAheadOrPastTheLimitByTheGiver) {
    FreeGivenBackSipMessages();
    const uint64_t freed = CSipMessage::GetInstancesDestroyed();
    const auto give = [](size_t count) {
        for (size_t i = 0; i < count; ++i)
            GiveBackSipMessage(
                CSipMessageParser::Parse(Invite(), CSipMessageParser::kDefaultLevel));
    };
    give(16);
    EXPECT_EQ(SipMessagesGivenBack(), 16u);
    EXPECT_EQ(CSipMessage::GetInstancesDestroyed() - freed, 0u);
    // The look-ahead frees them on its way.
    const auto frame = Queued(UdpFrame(Invite()));
    LookAheadSipFrame(*frame);
    EXPECT_EQ(SipMessagesGivenBack(), 0u);
    EXPECT_EQ(CSipMessage::GetInstancesDestroyed() - freed, 16u);
    // Every message that waited ahead goes back without the giver freeing one: the look-ahead
    // rests while the IP thread works through a full queue.
    give(kMostSipMessagesAhead);
    EXPECT_EQ(CSipMessage::GetInstancesDestroyed() - freed, 16u);
    FreeGivenBackSipMessages();
    // Without a look-ahead the pile stops at the limit.
    give(kMostGivenBack - 1);
    EXPECT_EQ(SipMessagesGivenBack(), kMostGivenBack - 1);
    give(1);
    EXPECT_EQ(SipMessagesGivenBack(), 0u);
    EXPECT_EQ(CSipMessage::GetInstancesDestroyed() - freed,
              16u + kMostSipMessagesAhead + kMostGivenBack);
}

class SipLookAheadAnalyzerTest : public testkit::SipAnalyzerTest {};

struct TextCase {
    const char* name;
    std::string read; // what the analyzer reads while the frame of Invite() is analysed
    bool used;
};

TEST_F(SipLookAheadAnalyzerTest, TheAnalyzerTakesTheMessageOnlyForTheTextItWasMadeOf) {
    const std::string invite = Invite();
    const std::vector<TextCase> cases = {
        {"the same text", invite, true},
        {"another Call-ID", Invite("other-1@192.0.2.10"), false},
        {"a byte less", invite.substr(0, invite.size() - 1), false},
        {"a byte more", invite + " ", false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        SipCallList().Clear();
        FreeGivenBackSipMessages();
        const auto frame = Queued(UdpFrame(invite));
        LookAheadSipFrame(*frame);
        ASSERT_NE(frame->GetAttachment(), nullptr);
        {
            const CAnalyzedFrameScope analyzed(*frame);
            Send(c.read, kAlice, kBob, 1.0);
        }
        EXPECT_EQ(frame->GetAttachment() == nullptr, c.used);
        // A message used goes back to be freed by the look-ahead.
        EXPECT_EQ(SipMessagesGivenBack(), c.used ? 1u : 0u);
        // The call is the one of the text read, whichever message was used.
        const std::unique_ptr<CSipMessage> read =
            CSipMessageParser::Parse(c.read, CSipMessageParser::kDefaultLevel);
        ASSERT_NE(read, nullptr);
        const auto call = Call(read->GetCallID());
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(SipCallList().GetCount(), 1u);
    }
}

// The IP thread's packet lies in the analysed frame's own bytes: the analyzer takes the text's
// end from the look-ahead, and the message for those very bytes without comparing them, but
// only for exactly the payload the message was made of.
TEST_F(SipLookAheadAnalyzerTest, TheFramesOwnPayloadIsTakenAsTheLookAheadReadIt) {
    const std::string invite = Invite();
    struct PayloadCase {
        const char* name;
        std::string payload;
        size_t cut; // bytes of the payload's end the packet leaves out
        bool used;
    };
    const std::vector<PayloadCase> cases = {
        {"the whole payload", invite, 0, true},
        {"a NUL ends the text", invite + std::string(1, '\0') + "tail", 0, true},
        {"a byte less of the payload", invite, 1, false},
        {"the NUL left out", invite + std::string(1, '\0'), 1, true},
    };
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        SipCallList().Clear();
        FreeGivenBackSipMessages();
        const auto frame = Queued(UdpFrame(c.payload));
        LookAheadSipFrame(*frame);
        ASSERT_NE(frame->GetAttachment(), nullptr);
        const std::span<const uint8_t> payload = FindUdpPayload(*frame);
        ASSERT_EQ(payload.size(), c.payload.size());
        CPacket packet;
        packet.BorrowData(frame->GetBuffer(),
                          static_cast<size_t>(payload.data() - frame->GetBuffer().get()),
                          payload.size() - c.cut);
        packet.SetCaptureTime(testkit::At(1.0));
        packet.SetAdapterIndex(0);
        {
            const CAnalyzedFrameScope analyzed(*frame);
            SIP_Analyzer(&packet, Flow(kAlice, kBob).get());
        }
        EXPECT_EQ(frame->GetAttachment() == nullptr, c.used);
        EXPECT_NE(Call(kCallId), nullptr);
    }
}

TEST_F(SipLookAheadAnalyzerTest, OutsideAnAnalysedFrameNothingIsTaken) {
    const auto frame = Queued(UdpFrame(Invite()));
    LookAheadSipFrame(*frame);
    Send(Invite(), kAlice, kBob, 1.0);
    EXPECT_NE(frame->GetAttachment(), nullptr);
    EXPECT_NE(Call(kCallId), nullptr);
}

// A first line names a SIP version when its first or its last word does; the words end at
// blanks and tabs only. Compared with the plain reading through find_first_of and find_last_of.
TEST(FirstLineNamesSipVersion, FirstOrLastWordOfTheFirstLine) {
    const auto plain = [](std::string_view text) {
        const auto isVersion = [](std::string_view token) {
            if (token.size() <= 4)
                return false;
            std::string head(token.substr(0, 4));
            for (char& c : head)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return head == "sip/";
        };
        std::size_t start = 0;
        while (start < text.size() &&
               (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r')))
            ++start;
        text.remove_prefix(start);
        std::string_view line = text.substr(0, text.find_first_of("\r\n"));
        while (!line.empty() &&
               (line.back() == ' ' || (line.back() >= '\t' && line.back() <= '\r')))
            line.remove_suffix(1);
        const std::size_t lastBlank = line.find_last_of(" \t");
        const std::string_view last =
            lastBlank == std::string_view::npos ? line : line.substr(lastBlank + 1);
        return isVersion(line.substr(0, line.find_first_of(" \t"))) || isVersion(last);
    };
    const std::string cases[] = {
        "",
        "SIP/2.0 200 OK\r\n",
        "sip/2.0 180 Ringing",
        "INVITE sip:bob@example.com SIP/2.0\r\nVia: x\r\n",
        "INVITE\tsip:bob@example.com\tSIP/2.0",
        "  \r\n OPTIONS sip:a SIP/3\r\n",
        "SIP/",
        "SIP/2",
        "GET / HTTP/1.1\r\n",
        "INVITE sip:bob SIP/2.0 \t \r\n",
        "SIP/2.0",
        "word",
        "a b c SIP/x",
        "SIP/2.0\tonly-tabs\there",
        "first\rSIP/2.0",
        "x SIP/2.0\nSIP/2.0 y",
        "sip/1 middle sip/ end",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(FirstLineNamesSipVersion(text), plain(text)) << text;
}

} // namespace
