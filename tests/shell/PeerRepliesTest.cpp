// Where the document sends its answer to a received NOTIFY: the reply address choice of the
// options, and never an address that is no known peer. The document runs its real peer fabric
// at 127.0.0.3 with one WAN peer at 127.0.0.2; the NOTIFY is built from the peer message
// template and read by the SIP parser as the command thread reads it; the reply is the action
// queue's peer message.
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "peer/InboundPeerMessage.h"
#include "peer/PeerMessage.h"
#include "peer/PeerObject.h"
#include "shell/VantoraDoc.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace {

// A UDP port the kernel hands out on `address`; 0 when the address cannot be bound.
int FreeUdpPort(const char* address) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    inet_pton(AF_INET, address, &where.sin_addr);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    socklen_t length = sizeof where;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) == 0)
        port = ntohs(where.sin_port);
    close(fd);
    return port;
}

class PeerRepliesTest : public ::testing::Test {
protected:
    void SetUp() override {
        portB = FreeUdpPort("127.0.0.3");
        if (portB == 0)
            GTEST_SKIP() << "127.0.0.3 cannot be bound here";
        std::ofstream(dir / "Vantora.cfg") << "[Configuration]\nCommand Port=" << portB << "\n";
        std::ofstream(dir / "Vantora.prs")
            << "[Instance 1]\nPeer Name=west\nPeer ID=probe-west\nPeer Address=127.0.0.3\n"
            << "Peer Port=" << portB << "\nPeer Type=5\nPeer Lifespan=0\nPeer Privacy=0\n"
            << "Peer Mode=0\nReporting Station=\n";
        std::ofstream(dir / "PeerAddresses.lst") << "east:127.0.0.2:" << kPortA << "\n";
        Configuration.Load(std::string(), 1, dir.Path().string());
        doc.StartPeerFabric();
        Drain();
    }
    void TearDown() override {
        doc.StopPeerFabric();
        // The queue stays open for whatever runs next in this process.
        Drain();
        Configuration.SetReplyAddressMode2(0);
        Configuration.SetReplyAddress("");
        Configuration.SetReplyPort(0);
    }
    // The replies queued so far, as address and port; other items are let go.
    std::vector<std::pair<std::string, int>> Drain() {
        std::vector<std::pair<std::string, int>> replies;
        while (auto item = g_ActionQueue.RemoveHead())
            if (item->GetText().rfind("SIP/2.0 ", 0) == 0)
                replies.emplace_back(item->GetPeerAddress(), item->GetPeerPort());
        return replies;
    }
    // A status NOTIFY of A's as B's command thread hands it to the window.
    CReceivedPeerMessage Received(bool tcp, int fromPort) {
        CPeerObject::Handle sender =
            CPeerObject::Create("Vantora", "probe-east", "127.0.0.2", "east");
        sender->SetPort(kPortA);
        CPeerObject::Handle target =
            CPeerObject::Create(nullptr, "probe-west", "127.0.0.3", "west");
        target->SetPort(portB);
        PeerRequest request;
        request.method = PeerMethod::Notify;
        request.tcp = tcp;
        request.eventPackage = "brightwell.peer.status";
        request.contentType = "application/peerml/peer/status";
        sender->BuildStatusXml(request.body);
        CReceivedPeerMessage received;
        received.tcp = tcp;
        received.remoteAddress = "127.0.0.2";
        received.remotePort = fromPort;
        received.text = BuildPeerRequest(*sender, *target, request).GetText();
        CSipMessageParser parser;
        received.message = parser.ParseBuffer(received.text, 3);
        return received;
    }

    static constexpr int kPortA = 5098;
    int portB = 0;
    testkit::TempDir dir;
    CVantoraDoc doc;
};

TEST_F(PeerRepliesTest, TheReplyGoesWhereTheOptionsChooseAndOnlyToAKnownPeer) {
    struct Case {
        const char* what;
        int mode;
        std::string replyAddress;
        int replyPort;
        bool tcp;
        std::optional<std::pair<std::string, int>> reply;
    };
    const std::pair<std::string, int> sender{"127.0.0.2", kPortA};
    const Case cases[] = {
        {"the sender", 0, "", 0, false, sender},
        // A link's far end is a port of the system's choice: the member's command port hears.
        {"the member's command port for a link", 0, "", 0, true, sender},
        {"the configured reply address", 1, "127.0.0.2", 6001, false,
         std::make_pair(std::string("127.0.0.2"), 6001)},
        {"no configured reply address", 1, "", 0, false, std::nullopt},
        {"a configured address that is no peer", 1, "127.0.0.9", 6001, false, std::nullopt},
        {"the Via line's address", 2, "", 0, false, sender},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Configuration.SetReplyAddressMode2(c.mode);
        Configuration.SetReplyAddress(c.replyAddress);
        Configuration.SetReplyPort(c.replyPort);
        testkit::ScopedLogCapture log;
        CReceivedPeerMessage received = Received(c.tcp, c.tcp ? 40001 : kPortA);
        ASSERT_TRUE(received.message);
        doc.OnPeerMessageReceived(received);
        const std::vector<std::pair<std::string, int>> replies = Drain();
        if (c.reply) {
            ASSERT_EQ(replies.size(), 1u);
            EXPECT_EQ(replies[0], *c.reply);
        } else {
            EXPECT_TRUE(replies.empty());
        }
        EXPECT_EQ(log.Count("which is no known peer"), c.replyAddress == "127.0.0.9" ? 1 : 0);
    }
}

} // namespace
