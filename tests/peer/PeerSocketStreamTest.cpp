// The cutting of a peer link's byte stream into messages, read by read: whole messages out,
// the rest kept, a body waiting for its Content-Length, and the refusals that close the link.
#include "peer/PeerSocketStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Verdict = CPeerSocketStream::Verdict;

std::string Message(const std::string& method, const std::string& body = "") {
    return method +
           " sip:probe@10.1.2.3:998;transport=TCP SIP/2.0\r\n"
           "Via: SIP/2.0/TCP 10.1.2.4:998;branch=z9hG4bK1\r\n"
           "From: east <sip:east@10.1.2.4:998>;tag=1\r\n"
           "To: west <sip:west@10.1.2.3:998>\r\n"
           "Call-ID: 1@10.1.2.4\r\n"
           "CSeq: 1 " +
           method + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string kOptions = Message("OPTIONS", "<status name=\"east\"/>");
const std::string kNotify = Message("NOTIFY", "<peer/>");
const std::string kBare = Message("MESSAGE");

struct StreamCase {
    const char* name;
    std::vector<std::string> reads;
    // Messages out after each read.
    std::vector<size_t> cut;
    Verdict last;
    size_t buffered; // text kept at the end
    int64_t oversized = 0;
    int64_t nulBytes = 0;
    int64_t garbage = 0;
};

std::vector<StreamCase> Cases() {
    const std::string half = kNotify.substr(0, kNotify.size() / 2);
    const std::string rest = kNotify.substr(kNotify.size() / 2);
    const size_t bodyAt = kOptions.find("\r\n\r\n") + 4;
    const std::string huge = "OPTIONS sip:x@h SIP/2.0\r\nCSeq: 1 OPTIONS\r\nContent-Length: "
                             "70000\r\n\r\n";
    return {
        {"TwoAndAHalf", {kOptions + kBare + half, rest}, {2, 1}, Verdict::Continue, 0},
        {"BodySplitByItsLength",
         {kOptions.substr(0, bodyAt + 3), kOptions.substr(bodyAt + 3)},
         {0, 1},
         Verdict::Continue,
         0},
        {"HeaderSplitInTheEmptyLine",
         {kOptions.substr(0, bodyAt - 2), kOptions.substr(bodyAt - 2)},
         {0, 1},
         Verdict::Continue,
         0},
        {"ByteByByte", {}, {}, Verdict::Continue, 0},
        {"KeepAlivesBetween",
         {"\r\n\r\n" + kBare + "\r\n", "\r\n" + kBare},
         {1, 1},
         Verdict::Continue,
         0},
        {"OverTheLimitCloses", {huge}, {0}, Verdict::Close, 0, 1},
        {"HeaderWithoutEndPastTheLimitCloses",
         {std::string(40000, 'A'), std::string(30000, 'B')},
         {0, 0},
         Verdict::Close,
         0,
         1},
        {"NulByteCloses", {kBare + std::string(1, '\0') + kBare}, {0}, Verdict::Close, 0, 0, 1},
        {"GarbageHeadersAloneGo",
         {"HELLO THERE\r\nX: y\r\n\r\n" + kBare},
         {1},
         Verdict::Continue,
         0,
         0,
         0,
         1},
    };
}

class PeerSocketStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(PeerSocketStreamTest, CutsTheStream) {
    StreamCase c = GetParam();
    if (std::string(c.name) == "ByteByByte") {
        for (char ch : kOptions) {
            c.reads.emplace_back(1, ch);
            c.cut.push_back(0);
        }
        c.cut.back() = 1;
    }
    PeerSocketStatistics& counters = PeerSocketCounters();
    const int64_t oversized = counters.oversized.load();
    const int64_t nulBytes = counters.nulBytes.load();
    const int64_t garbage = counters.garbage.load();
    CPeerSocketStream stream;
    std::vector<std::string> all;
    Verdict verdict = Verdict::Continue;
    for (size_t i = 0; i < c.reads.size(); ++i) {
        std::vector<std::string> messages;
        verdict = stream.Append(c.reads[i], messages);
        EXPECT_EQ(messages.size(), c.cut[i]) << "read " << i;
        all.insert(all.end(), messages.begin(), messages.end());
    }
    EXPECT_EQ(verdict, c.last);
    EXPECT_EQ(stream.GetBufferedLength(), c.buffered);
    EXPECT_LE(stream.GetBufferedLength(), CPeerSocketStream::kMaxMessageLength);
    EXPECT_EQ(counters.oversized.load() - oversized, c.oversized);
    EXPECT_EQ(counters.nulBytes.load() - nulBytes, c.nulBytes);
    EXPECT_EQ(counters.garbage.load() - garbage, c.garbage);
    for (const std::string& message : all)
        EXPECT_TRUE(message == kOptions || message == kNotify || message == kBare) << message;
}

INSTANTIATE_TEST_SUITE_P(Reads, PeerSocketStreamTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PeerSocketStreamTest, TwoAndAHalfKeepTheHalfForTheNextRead) {
    CPeerSocketStream stream;
    const std::string half = kNotify.substr(0, 40);
    std::vector<std::string> messages;
    stream.Append(kOptions + kBare + half, messages);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], kOptions);
    EXPECT_EQ(messages[1], kBare);
    EXPECT_EQ(stream.GetBufferedLength(), half.size());
}

struct DatagramCase {
    const char* name;
    std::string text;
    bool accepted;
};

class PeerDatagramTest : public ::testing::TestWithParam<DatagramCase> {};

TEST_P(PeerDatagramTest, ChecksOneDatagram) {
    EXPECT_EQ(CPeerSocketStream::CheckDatagram(GetParam().text), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Datagrams, PeerDatagramTest,
                         ::testing::Values(DatagramCase{"Message", kOptions, true},
                                           DatagramCase{"WithoutBody", kBare, true},
                                           DatagramCase{"Nul", kBare + std::string(1, '\0'), false},
                                           DatagramCase{"Garbage", "GARBAGE\r\n\r\n", false},
                                           DatagramCase{
                                               "LengthPastTheLimit",
                                               "OPTIONS sip:x@h SIP/2.0\r\nCSeq: 1 OPTIONS\r\n"
                                               "Content-Length: 99999\r\n\r\nabc",
                                               false},
                                           DatagramCase{"Empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
