#include "sip/SipLineArena.h"

#include "sip/SipMessage.h"
#include "sip/SipMessageLine.h"
#include "sip/SipMessageParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kInvite = "INVITE sip:callee0@127.0.0.1:5060 SIP/2.0\r\n"
                            "Via: SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-0-1\r\n"
                            "Max-Forwards: 70\r\n"
                            "From: \"Caller 0\" <sip:caller0@127.0.0.1:5062>;tag=0T\r\n"
                            "To: <sip:callee0@127.0.0.1:5060>\r\n"
                            "Call-ID: call-0@make-calls-pcap\r\n"
                            "CSeq: 1 INVITE\r\n"
                            "Contact: <sip:caller0@127.0.0.1:5062>\r\n"
                            "Content-Type: application/sdp\r\n"
                            "Content-Length: 133\r\n"
                            "\r\n"
                            "v=0\r\n"
                            "o=caller 53655765 2353687637 IN IP4 127.16.0.1\r\n"
                            "s=-\r\n"
                            "c=IN IP4 127.16.0.1\r\n"
                            "t=0 0\r\n"
                            "m=audio 16384 RTP/AVP 0\r\n"
                            "a=rtpmap:0 PCMU/8000\r\n";

std::unique_ptr<CSipMessage> Parse(const std::string& text) {
    return CSipMessageParser::Parse(text, CSipMessageParser::kDefaultLevel);
}

// The texts of a message's lines, in order.
std::vector<std::string> LineTexts(const CSipMessage& message) {
    std::vector<std::string> texts;
    for (const auto& line : message.Lines())
        texts.push_back(line->GetText());
    return texts;
}

// Room comes aligned for any line object, never overlapping, from one block after another;
// more than a block asks is refused, so that the caller takes it from the heap.
TEST(SipLineArena, RoomIsAlignedDistinctAndBounded) {
    CSipLineArena* arena = CSipLineArena::Create(100);
    std::vector<std::uintptr_t> starts;
    for (int i = 0; i < 40; ++i) {
        void* room = arena->Allocate(300);
        ASSERT_NE(room, nullptr);
        const auto start = reinterpret_cast<std::uintptr_t>(room);
        EXPECT_EQ(start % 16, 0u);
        for (const std::uintptr_t other : starts)
            EXPECT_TRUE(start + 300 <= other || other + 300 <= start);
        starts.push_back(start);
        arena->Hold();
    }
    EXPECT_EQ(arena->Allocate(5000), nullptr);
    for (int i = 0; i < 40; ++i)
        arena->Release();
    arena->Release();
}

// The lines of a parse come from the message's arena and read as they always did; a line too
// large for a block, and one made outside a parse, come from the heap beside them.
TEST(SipLineArena, ParsedLinesAndLinesAddedLater) {
    auto message = Parse(kInvite);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetCount(), 17u);
    EXPECT_EQ(message->GetCallID(), "call-0@make-calls-pcap");
    EXPECT_EQ(message->GetSourceDisplayName(), "\"Caller 0\"");
    EXPECT_TRUE(message->AddLine("X-Later: 1"));
    EXPECT_EQ(message->GetAt(17)->GetText(), "X-Later: 1");

    std::string many = "SIP/2.0 200 OK\r\n";
    for (int i = 0; i < 300; ++i)
        many += "Via: SIP/2.0/UDP 10.0.0." + std::to_string(i % 250 + 1) + ":5060;branch=z9hG4bK-" +
                std::to_string(i) + "\r\n";
    many += "Call-ID: many@host\r\nCSeq: 1 INVITE\r\n\r\n";
    auto large = Parse(many);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->GetCount(), 303u);
    EXPECT_EQ(large->GetAt(300)->GetText(), "Via: SIP/2.0/UDP 10.0.0.50:5060;branch=z9hG4bK-299");
    EXPECT_EQ(large->GetTransactionId(), "z9hG4bK-299");
}

// A line handed out of its message keeps its memory after the message has gone.
TEST(SipLineArena, LineHandedOutOutlivesItsMessage) {
    std::unique_ptr<CSipMessageLine> line;
    {
        auto message = Parse(kInvite);
        ASSERT_NE(message, nullptr);
        line = message->Remove(message->FindLine(LINE_CALL_ID));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(message->GetCount(), 16u);
    }
    EXPECT_EQ(line->GetText(), "Call-ID: call-0@make-calls-pcap");
    EXPECT_TRUE(line->ParseLine("Call-ID: another@host"));
    EXPECT_EQ(line->GetText(), "Call-ID: another@host");
    line.reset();
}

// A message parsed again and again reads the same every time, with or without a line of an
// earlier parse still held elsewhere.
TEST(SipLineArena, ReparsesReadTheSame) {
    auto message = Parse(kInvite);
    ASSERT_NE(message, nullptr);
    const std::vector<std::string> first = LineTexts(*message);
    std::unique_ptr<CSipMessageLine> held;
    for (int i = 0; i < 200; ++i) {
        if (i == 100)
            held = message->Remove(message->FindLine(LINE_VIA));
        if (held) {
            EXPECT_EQ(held->GetText(), first[1]);
        }
        EXPECT_TRUE(message->ParseText(std::nullopt, CSipMessageParser::kDefaultLevel));
        EXPECT_EQ(LineTexts(*message), first);
        EXPECT_EQ(message->GetCallID(), "call-0@make-calls-pcap");
    }
    message.reset();
    EXPECT_EQ(held->GetText(), first[1]);
}

// Messages of many sizes parsed one after the other, some kept while later ones come and some let
// go at once, each read as it was written: the blocks of messages that went serve later ones.
TEST(SipLineArena, MessagesOfManySizesComeAndGo) {
    std::vector<std::unique_ptr<CSipMessage>> kept;
    std::vector<std::string> keptTexts;
    for (int i = 0; i < 120; ++i) {
        std::string text = "SIP/2.0 200 OK\r\nCall-ID: size-" + std::to_string(i) + "@host\r\n";
        for (int via = 0; via < i % 23; ++via)
            text += "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK-" + std::to_string(via) + "\r\n";
        text += "CSeq: 1 INVITE\r\n\r\n";
        if (i % 3 == 0)
            text += "v=0\r\no=x 1 1 IN IP4 10.0.0.1\r\ns=-\r\nc=IN IP4 10.0.0.1\r\nt=0 0\r\n"
                    "m=audio 4000 RTP/AVP 0\r\n";
        auto message = Parse(text);
        ASSERT_NE(message, nullptr) << i;
        EXPECT_EQ(message->GetCallID(), "size-" + std::to_string(i) + "@host");
        EXPECT_EQ(message->GetCount(),
                  3u + static_cast<std::size_t>(i % 23) + (i % 3 == 0 ? 6u : 0u));
        if (i % 4 == 0) {
            keptTexts.push_back(message->GetAt(1)->GetText());
            kept.push_back(std::move(message));
        }
        if (i % 10 == 9 && !kept.empty()) {
            kept.erase(kept.begin());
            keptTexts.erase(keptTexts.begin());
        }
    }
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i]->GetAt(1)->GetText(), keptTexts[i]);
}

} // namespace
