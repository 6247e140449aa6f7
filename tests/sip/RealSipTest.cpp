// Every header line of the SIP messages in the shared captures, as a reader of those messages
// sees them: each line that has a class must validate without a problem.

#include "sip/AddressLines.h"
#include "sip/NumericLines.h"
#include "sip/SipHeaderTable.h"
#include "sip/StartLines.h"
#include "sip/TokenLines.h"
#include "sip/ViaLine.h"

#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Message {
    std::string frame;
    std::vector<std::string> lines; // start line first
};

// The fixtures hold one block per message: "# frame N", the start line, the header lines.
std::vector<Message> ReadMessages(const std::string& name) {
    std::vector<Message> messages;
    std::istringstream in(testkit::ReadFile(testkit::TestData("sip/" + name)));
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("# frame ")) {
            messages.push_back({line.substr(8), {}});
        } else if (!line.empty() && !messages.empty()) {
            messages.back().lines.push_back(line);
        }
    }
    return messages;
}

std::string Problems(const CSipMessageLine& line) {
    std::string text;
    for (std::size_t i = 0; i < line.GetErrorCount(); ++i)
        text += " [" + std::to_string(line.GetError(i)->GetCode()) + ": " +
                line.GetError(i)->GetText() + "]";
    return text;
}

class RealSip : public testing::TestWithParam<const char*> {};

TEST_P(RealSip, EveryLineValidates) {
    const std::vector<Message> messages = ReadMessages(std::string(GetParam()) + ".txt");
    ASSERT_FALSE(messages.empty());
    int headerLines = 0;
    for (const Message& message : messages) {
        ASSERT_FALSE(message.lines.empty()) << message.frame;
        const std::string& start = message.lines.front();
        std::unique_ptr<CSipMessageLine> first;
        if (start.find("sip") != std::string::npos)
            first = std::make_unique<CRequestHeaderLine>();
        else
            first = std::make_unique<CResponseHeaderLine>();
        EXPECT_TRUE(first->ParseLine(start) && first->GetErrorCount() == 0)
            << "frame " << message.frame << ": " << start << Problems(*first);

        bool sawCallId = false, sawCSeq = false, sawBranch = false;
        for (std::size_t i = 1; i < message.lines.size(); ++i) {
            const std::string& text = message.lines[i];
            const SipHeaderEntry* entry = FindSipHeader(text);
            if (entry == nullptr)
                continue;
            ++headerLines;
            std::unique_ptr<CSipMessageLine> line = entry->create(text);
            EXPECT_TRUE(line->ParseLine() && line->GetErrorCount() == 0)
                << "frame " << message.frame << ": " << text << Problems(*line);
            if (auto* callId = dynamic_cast<CCallIDLine*>(line.get()))
                sawCallId = sawCallId || !callId->GetCallID().empty();
            if (auto* cseq = dynamic_cast<CCSeqLine*>(line.get()))
                sawCSeq = cseq->GetNumber() > 0 && !cseq->GetMethod().empty();
            if (auto* via = dynamic_cast<CViaLine*>(line.get()))
                sawBranch = sawBranch || !via->GetBranch(0).empty();
        }
        EXPECT_TRUE(sawCallId) << "frame " << message.frame;
        EXPECT_TRUE(sawCSeq) << "frame " << message.frame;
        EXPECT_TRUE(sawBranch) << "frame " << message.frame;
    }
    EXPECT_GT(headerLines, 0);
}

INSTANTIATE_TEST_SUITE_P(Captures, RealSip,
                         testing::Values("wiki__SIP_CALL_RTP_G711", "wiki__sip-rtp-g711",
                                         "wiki__sip-rtp-g729a", "wiki__sip-rtp-gsm",
                                         "wiki__SIP_DTMF2.cap", "wiki__aaa",
                                         "heplify__sip_ipv4_tcp", "heplify__sip_ipv4_tcp_retrans",
                                         "heplify__sip_ipv6_udp", "suricata-verify__sip-tcp"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

// Every cut of a real line reads to an answer: a valid line, or a failed one that says why with
// one of the documented problem codes.
TEST(RealSip, EveryTruncationSaysWhy) {
    const std::set<int> codes = {9, 10, 11, 15, 16, 17, 18, 19, 23, 25, 26};
    std::set<std::string> seen;
    for (const Message& message : ReadMessages("wiki__aaa.txt")) {
        for (std::size_t i = 1; i < message.lines.size(); ++i) {
            const std::string& text = message.lines[i];
            const SipHeaderEntry* entry = FindSipHeader(text);
            if (entry == nullptr || !seen.insert(entry->longName).second)
                continue;
            for (std::size_t length = 0; length <= text.size(); ++length) {
                std::unique_ptr<CSipMessageLine> line = entry->create({});
                const bool valid = line->ParseLine(std::string_view(text).substr(0, length));
                for (std::size_t e = 0; e < line->GetErrorCount(); ++e)
                    EXPECT_TRUE(codes.contains(line->GetError(e)->GetCode())) << text;
                // A To line with an empty URI in brackets only logs; an empty text is not read.
                if (!valid && length > 0 && entry->lineType != LINE_TO) {
                    EXPECT_GT(line->GetErrorCount(), 0u) << text.substr(0, length);
                }
            }
        }
    }
    EXPECT_GT(seen.size(), 10u);
}

TEST(RealSip, PartiesOfARegister) {
    auto from = std::make_unique<CFromLine>();
    ASSERT_TRUE(from->ParseLine("From: <sip:987654@192.168.43.100;transport=TCP>;tag=9b99167f"));
    EXPECT_EQ(from->GetUrl(), "sip:987654@192.168.43.100");
    EXPECT_EQ(from->GetUser(), std::optional<std::string>("987654"));
    EXPECT_EQ(from->GetHost(), std::optional<std::string>("192.168.43.100"));
    EXPECT_EQ(from->GetTag(), "9b99167f");
}

} // namespace
