// Every SIP message of the shared captures, parsed whole, against what tshark read from it. The
// messages were extracted once (tests/data/sip/extract_messages.py); the tests read no capture.

#include "sip/Aggregate.h"
#include "sip/SdpLines.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"
#include "sip/SipText.h"
#include "sip/StartLines.h"

#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Frame {
    std::string number;
    std::string payload;
};

// "#### frame N bytes L", then L bytes, then a newline.
std::vector<Frame> ReadFrames(const std::string& name) {
    const std::string text = testkit::ReadFile(testkit::TestData("sip/" + name + ".msg"));
    std::vector<Frame> frames;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break;
        std::istringstream head(text.substr(at, end - at));
        std::string marks, word, number;
        std::size_t length = 0;
        head >> marks >> word >> number >> word >> length;
        if (marks != "####" || end + 1 + length > text.size()) {
            ADD_FAILURE() << name << ": bad block at " << at;
            break;
        }
        frames.push_back({number, text.substr(end + 1, length)});
        at = end + 1 + length + 1;
    }
    return frames;
}

// One row of tshark's reading of a frame.
struct Expected {
    std::string frame, method, status, cseqMethod, cseq, callId, media;
};

std::vector<Expected> ReadExpectations(const std::string& name) {
    std::istringstream in(testkit::ReadFile(testkit::TestData("sip/" + name + ".expect.tsv")));
    std::vector<Expected> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            fields.push_back(cell);
        fields.resize(7);
        rows.push_back(
            {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]});
    }
    return rows;
}

// The m= lines of a message as tshark prints them, joined by '|'.
std::string MediaLines(const CSipMessage& message) {
    std::string joined;
    for (const auto& line : message.Lines()) {
        if (!line->IsType(LINE_SDP_MEDIA))
            continue;
        const auto& media = static_cast<const CSDPMediaLine&>(*line);
        std::string text = media.GetMedia() + " " + media.GetPort();
        if (!media.GetNumberOfPorts().empty())
            text += "/" + media.GetNumberOfPorts();
        text += " " + media.GetTransport();
        for (const std::string& format : media.GetFormats())
            text += " " + format;
        joined += (joined.empty() ? "" : "|") + text;
    }
    return joined;
}

// tshark decodes a body only by its Content-Type; these messages carry SDP without one.
struct MediaOverride {
    const char* capture;
    const char* frame;
    const char* media;
};
constexpr MediaOverride kUntypedSdp[] = {
    {"heplify__sip_ipv6_udp", "3", "audio 5008 RTP/AVP 0"},
};

std::string ExpectedMedia(const std::string& capture, const Expected& row) {
    for (const MediaOverride& entry : kUntypedSdp) {
        if (capture == entry.capture && row.frame == entry.frame)
            return entry.media;
    }
    return row.media;
}

class RealSipMessages : public testing::TestWithParam<const char*> {};

TEST_P(RealSipMessages, MatchTshark) {
    const std::vector<Frame> frames = ReadFrames(GetParam());
    const std::vector<Expected> rows = ReadExpectations(GetParam());
    ASSERT_EQ(frames.size(), rows.size());
    ASSERT_FALSE(frames.empty());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Expected& row = rows[i];
        SCOPED_TRACE(std::string(GetParam()) + " frame " + row.frame);
        ASSERT_EQ(frames[i].number, row.frame);
        std::string text;
        const std::string_view rest = SplitSipMessages(frames[i].payload, text);
        EXPECT_TRUE(siptext::Trim(rest).empty()) << "left: " << rest.size();

        CSipMessageParser parser;
        std::unique_ptr<CSipMessage> message = parser.ParseBuffer(text, 3);
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->IsValid());
        EXPECT_STREQ(message->GetMethodName(), row.cseqMethod.c_str());
        if (!row.method.empty()) {
            ASSERT_EQ(message->GetKind(), MESSAGE_KIND_REQUEST);
            const auto* start = static_cast<const CRequestHeaderLine*>(message->GetAt(0));
            EXPECT_EQ(start->GetMethod(), row.method);
        } else {
            ASSERT_EQ(message->GetKind(), MESSAGE_KIND_RESPONSE);
            EXPECT_EQ(std::to_string(message->GetResponseCode()), row.status);
        }
        EXPECT_EQ(message->GetCallID(), row.callId);
        EXPECT_EQ(std::to_string(message->GetCSeqNumber()), row.cseq);
        const std::string media = ExpectedMedia(GetParam(), row);
        EXPECT_EQ(MediaLines(*message), media);
        EXPECT_EQ(message->HasSDP(), !media.empty());
        for (std::size_t e = 0; e < message->GetErrorCount(); ++e) {
            const CErrorMessage* error = message->GetError(static_cast<std::ptrdiff_t>(e));
            EXPECT_NE(error->GetSeverity(), SEVERITY_ERROR) << error->GetText();
        }
    }
}

// The same messages, as a stream cut at every frame, come out of the accumulator whole.
TEST_P(RealSipMessages, StreamGivesTheSameMessages) {
    const std::vector<Frame> frames = ReadFrames(GetParam());
    CAggregate aggregate;
    std::vector<std::string> expected;
    std::vector<std::string> taken;
    std::string message;
    for (const Frame& frame : frames) {
        SplitSipMessages(frame.payload, message);
        expected.push_back(message);
        aggregate.Append(frame.payload);
        while (aggregate.GetNextMessage(message) != 0)
            taken.push_back(message);
    }
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(aggregate.GetBufferedLength(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Captures, RealSipMessages,
                         testing::Values("heplify__sip_ipv4_tcp", "heplify__sip_ipv4_tcp_retrans",
                                         "heplify__sip_ipv6_udp", "suricata-verify__sip-tcp",
                                         "wiki__SIP_CALL_RTP_G711", "wiki__SIP_DTMF2.cap",
                                         "wiki__aaa", "wiki__sip-rtp-g711", "wiki__sip-rtp-g729a",
                                         "wiki__sip-rtp-gsm"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
