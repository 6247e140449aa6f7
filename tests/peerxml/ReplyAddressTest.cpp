#include "peerxml/ReplyAddress.h"

#include "core/Configuration.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class ReplyAddressTest : public ::testing::Test {
protected:
    void TearDown() override {
        Configuration.SetReplyAddressMode(0);
        Configuration.SetReplyAddressMode2(0);
        Configuration.SetReplyAddress("");
        Configuration.SetReplyPort(0);
    }

    static std::unique_ptr<CSipMessage> Message(const std::string& via) {
        const std::string text = "OPTIONS sip:probe@127.0.0.1 SIP/2.0\r\n" + via +
                                 "From: <sip:a@127.0.0.1>;tag=1\r\n"
                                 "To: <sip:probe@127.0.0.1>\r\n"
                                 "Call-ID: reply-1\r\n"
                                 "CSeq: 1 OPTIONS\r\n"
                                 "Content-Length: 0\r\n\r\n";
        return CSipMessageParser().ParseBuffer(text, CSipMessageParser::kDefaultLevel);
    }

    std::string address = "untouched";
    int port = -1;
};

TEST_F(ReplyAddressTest, ModesChooseTheCallerOrTheConfiguredAddress) {
    Configuration.SetReplyAddress("127.0.0.9");
    Configuration.SetReplyPort(5090);
    struct Case {
        int mode;
        std::string proposed;
        int proposedPort;
        bool chosen;
        std::string address;
        int port;
    };
    const Case cases[] = {
        {0, "127.0.0.2", 5070, true, "127.0.0.2", 5070},
        {0, "", 5070, false, "untouched", -1},
        {0, "127.0.0.2", 0, false, "untouched", -1},
        {1, "127.0.0.2", 5070, true, "127.0.0.9", 5090},
        {3, "127.0.0.2", 5070, false, "untouched", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        address = "untouched";
        port = -1;
        Configuration.SetReplyAddressMode(c.mode);
        EXPECT_EQ(ChooseReplyAddress(address, port, c.proposed, c.proposedPort), c.chosen);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(port, c.port);
    }
}

TEST_F(ReplyAddressTest, AConfiguredModeWithoutAnAddressChoosesNothing) {
    Configuration.SetReplyAddressMode(1);
    EXPECT_FALSE(ChooseReplyAddress(address, port, "127.0.0.2", 5070));
    Configuration.SetReplyAddress("127.0.0.9");
    EXPECT_FALSE(ChooseReplyAddress(address, port, "127.0.0.2", 5070));
    EXPECT_EQ(address, "untouched");
}

TEST_F(ReplyAddressTest, TheViaModeTakesTheFirstHopsAddress) {
    Configuration.SetReplyAddressMode2(2);
    auto message = Message("Via: SIP/2.0/UDP 127.0.0.7:5072;branch=z9hG4bK-1\r\n");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(ChooseReplyAddressFromMessage(address, port, message.get(), "127.0.0.2", 5070));
    EXPECT_EQ(address, "127.0.0.7");
    EXPECT_EQ(port, 5072);

    // Without a port the Via names SIP's own.
    message = Message("Via: SIP/2.0/UDP 127.0.0.8;branch=z9hG4bK-2\r\n");
    EXPECT_TRUE(ChooseReplyAddressFromMessage(address, port, message.get(), "", 0));
    EXPECT_EQ(address, "127.0.0.8");
    EXPECT_EQ(port, 5060);
}

TEST_F(ReplyAddressTest, TheViaModeWithoutAViaOrAMessageChoosesNothing) {
    Configuration.SetReplyAddressMode2(2);
    auto message = Message("");
    EXPECT_FALSE(ChooseReplyAddressFromMessage(address, port, message.get(), "127.0.0.2", 5070));
    EXPECT_FALSE(ChooseReplyAddressFromMessage(address, port, nullptr, "127.0.0.2", 5070));
    EXPECT_EQ(address, "untouched");

    // The first two modes read as ChooseReplyAddress does.
    Configuration.SetReplyAddressMode2(0);
    EXPECT_TRUE(ChooseReplyAddressFromMessage(address, port, nullptr, "127.0.0.2", 5070));
    EXPECT_EQ(address, "127.0.0.2");
}

} // namespace
