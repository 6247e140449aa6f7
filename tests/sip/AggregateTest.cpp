#include "sip/Aggregate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kBye = "BYE sip:a@b SIP/2.0\r\nCall-ID: 1\r\nCSeq: 2 BYE\r\n\r\n";
const std::string kInvite = "INVITE sip:a@b SIP/2.0\r\nCall-ID: 1\r\nCSeq: 1 INVITE\r\n"
                            "Content-Length: 10\r\n\r\nv=0\r\ns=-\r\n";
const std::string kPublish = "PUBLISH sip:a@b SIP/2.0\r\nCSeq: 1 PUBLISH\r\n"
                             "Content-Length: 4\r\n\r\nabcd";

// Every message the accumulator hands out, until it has none.
std::vector<std::string> TakeAll(CAggregate& aggregate) {
    std::vector<std::string> messages;
    std::string message;
    while (aggregate.GetNextMessage(message) != 0)
        messages.push_back(message);
    return messages;
}

using Messages = std::vector<std::string>;

TEST(Aggregate, TwoMessagesInOneSegment) {
    CAggregate aggregate;
    aggregate.Append(kInvite + kBye);
    std::string message;
    EXPECT_EQ(aggregate.GetNextMessage(message), kInvite.size());
    EXPECT_EQ(message, kInvite);
    EXPECT_EQ(aggregate.GetNextMessage(message), kBye.size());
    EXPECT_EQ(message, kBye);
    EXPECT_EQ(aggregate.GetNextMessage(message), 0u);
    EXPECT_EQ(message, kBye); // left alone
    EXPECT_EQ(aggregate.GetBufferedLength(), 0u);
}

TEST(Aggregate, OneMessageOverThreeSegments) {
    CAggregate aggregate;
    const std::size_t headerEnd = kInvite.find("v=0");
    aggregate.Append(kInvite.substr(0, headerEnd));
    EXPECT_EQ(TakeAll(aggregate), Messages{});
    aggregate.Append(kInvite.substr(headerEnd, 5));
    EXPECT_EQ(TakeAll(aggregate), Messages{});
    aggregate.Append(kInvite.substr(headerEnd + 5));
    EXPECT_EQ(TakeAll(aggregate), Messages{kInvite});
}

TEST(Aggregate, EveryCutOfAStreamGivesTheSameMessages) {
    const std::string stream = "\r\n\r\n" + kInvite + "\r\n" + kBye + kInvite;
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        CAggregate aggregate;
        Messages messages;
        aggregate.Append(stream.substr(0, cut));
        for (const std::string& message : TakeAll(aggregate))
            messages.push_back(message);
        aggregate.Append(stream.substr(cut));
        for (const std::string& message : TakeAll(aggregate))
            messages.push_back(message);
        EXPECT_EQ(messages, (Messages{kInvite, kBye, kInvite})) << "cut at " << cut;
    }
}

TEST(Aggregate, KeepAliveAndHeaderOnlyMessages) {
    CAggregate aggregate;
    aggregate.Append("\r\n\r\n");
    EXPECT_EQ(TakeAll(aggregate), Messages{});
    EXPECT_EQ(aggregate.GetBufferedLength(), 0u);
    // Without a Content-Length line the message ends at the empty line.
    aggregate.Append(kBye + "INVITE sip:x");
    EXPECT_EQ(TakeAll(aggregate), Messages{kBye});
    EXPECT_EQ(aggregate.GetBufferedLength(), 12u);
}

TEST(Aggregate, BodyStartingWithWhiteSpaceIsCountedFromTheEmptyLine) {
    const std::string message = "MESSAGE sip:a@b SIP/2.0\r\nCSeq: 1 MESSAGE\r\n"
                                "Content-Length: 4\r\n\r\n  hi";
    CAggregate aggregate;
    aggregate.Append(message + kBye);
    EXPECT_EQ(TakeAll(aggregate), (Messages{message, kBye}));
}

TEST(Aggregate, UnknownMethodDropsOnlyItsOwnMessage) {
    CAggregate aggregate;
    aggregate.Append(kPublish + kBye + "garbage\r\n\r\n" + kInvite);
    EXPECT_EQ(TakeAll(aggregate), (Messages{kBye, kInvite}));
    EXPECT_EQ(aggregate.GetFaults().unknownMethod, 2u);
}

TEST(Aggregate, OversizedMessagesAreDropped) {
    CAggregate aggregate(256);
    // Header text that never ends.
    aggregate.Append(std::string(300, 'x'));
    EXPECT_EQ(TakeAll(aggregate), Messages{});
    EXPECT_EQ(aggregate.GetBufferedLength(), 0u);
    EXPECT_EQ(aggregate.GetFaults().oversized, 1u);

    // A huge Content-Length: the header goes, the stream goes on after one limit of body.
    aggregate.Append(
        "INVITE sip:a@b SIP/2.0\r\nCSeq: 1 INVITE\r\nContent-Length: 2000000000\r\n\r\n");
    EXPECT_EQ(TakeAll(aggregate), Messages{});
    EXPECT_EQ(aggregate.GetFaults().oversized, 2u);
    aggregate.Append(std::string(256, 'b'));
    aggregate.Append(kBye);
    EXPECT_EQ(TakeAll(aggregate), Messages{kBye});

    // A body just over the limit is skipped exactly, so the next message is intact.
    const std::string big =
        "MESSAGE sip:a@b SIP/2.0\r\nCSeq: 1 MESSAGE\r\nContent-Length: 300\r\n\r\n";
    aggregate.Append(big + std::string(100, 'y'));
    EXPECT_EQ(TakeAll(aggregate), Messages{});
    aggregate.Append(std::string(200, 'y') + kBye);
    EXPECT_EQ(TakeAll(aggregate), Messages{kBye});
    EXPECT_EQ(aggregate.GetFaults().oversized, 3u);
}

TEST(Aggregate, UnreadMessagesDoNotGrowTheBufferForEver) {
    CAggregate aggregate(256);
    for (int i = 0; i < 100; ++i)
        aggregate.Append(kBye);
    EXPECT_LE(aggregate.GetBufferedLength(), 4u * 256u);
    EXPECT_GT(aggregate.GetFaults().overflow, 0u);
}

TEST(Aggregate, NulBytesAreKeptAndCounted) {
    const std::string message = std::string("MESSAGE sip:a@b SIP/2.0\r\nCSeq: 1 MESSAGE\r\n"
                                            "Content-Length: 3\r\n\r\na") +
                                '\0' + "b";
    CAggregate aggregate;
    aggregate.Append(message + kBye);
    EXPECT_EQ(TakeAll(aggregate), (Messages{message, kBye}));
    EXPECT_EQ(aggregate.GetFaults().nulBytes, 1u);
}

TEST(Aggregate, LyingContentLengthTakesTheNextMessage) {
    // Too long a length waits for more text, then takes the start of what follows.
    const std::string liar = "SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\nContent-Length: 5\r\n\r\nab";
    CAggregate aggregate;
    aggregate.Append(liar);
    EXPECT_EQ(TakeAll(aggregate), Messages{});
    aggregate.Append(kBye);
    const Messages messages = TakeAll(aggregate);
    // The rest of the broken message is still complete: its parse reports the bad start line.
    EXPECT_EQ(messages, (Messages{liar + "BYE", kBye.substr(4)}));
}

TEST(SplitSipMessages, SeveralMessagesInOneDatagram) {
    const std::string datagram = "\r\n" + kInvite + kBye + "\r\n";
    std::string message;
    std::string_view rest = SplitSipMessages(datagram, message);
    EXPECT_EQ(message, kInvite);
    rest = SplitSipMessages(rest, message);
    EXPECT_EQ(message, kBye);
    EXPECT_EQ(rest, "\r\n");
}

TEST(SplitSipMessages, Cases) {
    struct Case {
        std::string text;
        std::string message;
        std::string rest;
    };
    const Case cases[] = {
        {"no end of headers", "no end of headers", ""},
        {kBye, kBye, ""},
        // A body shorter than announced: all of it.
        {kInvite.substr(0, kInvite.size() - 3), kInvite.substr(0, kInvite.size() - 3), ""},
        // An unknown method: the headers only.
        {kPublish, kPublish.substr(0, kPublish.size() - 4), "abcd"},
        {"  \r\n", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(SplitSipMessages(c.text, message), c.rest) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
    }
}

TEST(ReadContentLength, Forms) {
    struct Case {
        const char* headers;
        std::size_t length;
    };
    const Case cases[] = {
        {"A sip:a SIP/2.0\r\nContent-Length: 12\r\n\r\n", 12},
        {"A sip:a SIP/2.0\r\nl: 7\r\n\r\n", 7},
        {"A sip:a SIP/2.0\r\ncontent-length :\r\n  9\r\n\r\n", 9},
        {"A sip:a SIP/2.0\r\nContent-Length: x\r\n\r\n", 0},
        {"A sip:a SIP/2.0\r\nContent-Length: -4\r\n\r\n", 0},
        {"A sip:a SIP/2.0\r\nContent-Length: 99999999999\r\n\r\n", 0},
        {"Content-Length: 5\r\n\r\n", 0}, // the start line is no header
        {"A sip:a SIP/2.0\r\n\r\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadContentLength(c.headers), c.length) << c.headers;
}

} // namespace
