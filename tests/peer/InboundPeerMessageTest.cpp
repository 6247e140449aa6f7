// What the command thread makes of the inbound entries: a message that names this probe goes to
// the main window parsed, anything else is dropped; a closed link goes to the window as the
// kind of removal its owner asks for. And the peer-send queue that serves the action queue.
#include "peer/InboundPeerMessage.h"

#include "core/ActionItem.h"
#include "core/ViewMessages.h"
#include "peer/PeerEventLoop.h"
#include "peer/PeerSendQueue.h"
#include "peer/PeerSocket.h"
#include "peer/PeerSocketRegistry.h"
#include "peer/PeerSocketService.h"
#include "sip/SipMessage.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingSink.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::string Request(const std::string& toUser) {
    return "OPTIONS sip:" + toUser +
           "@127.0.0.1:998;transport=UDP SIP/2.0\r\n"
           "From: east <sip:east@127.0.0.1:998>;tag=1\r\n"
           "To: west <sip:" +
           toUser +
           "@127.0.0.1:998>\r\n"
           "Call-ID: 1@127.0.0.1\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
}

struct EntryCase {
    const char* name;
    std::string text;
    int kind;
    bool owned;
    unsigned posted; // 0: nothing
};

class InboundPeerMessageTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(InboundPeerMessageTest, GoesToTheWindowAsItShould) {
    const EntryCase& c = GetParam();
    auto sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed(sink);
    testkit::ScopedLogCapture log;
    CPeerQueueData entry(7, c.text, c.kind);
    entry.link.owned = c.owned;
    entry.link.remoteAddress = "127.0.0.1";
    entry.link.remotePort = 4000;
    HandlePeerQueueData(entry);
    if (c.posted == 0) {
        EXPECT_EQ(sink->Count(), 0u);
        return;
    }
    ASSERT_EQ(sink->Count(), 1u);
    const ViewMessage message = sink->Messages()[0];
    EXPECT_EQ(message.id, c.posted);
    EXPECT_EQ(message.target, MessageTarget::MainFrame);
    if (c.posted == CM_MESSAGE_RECEIVED) {
        EXPECT_EQ(message.wParam, 7);
        const auto received = message.Object<CReceivedPeerMessage>();
        ASSERT_TRUE(received && received->message);
        EXPECT_STREQ(received->message->GetMethodName(), "OPTIONS");
        EXPECT_EQ(received->remotePort, 4000);
    } else {
        const auto link = message.Object<PeerLinkEvent>();
        ASSERT_TRUE(link);
        EXPECT_EQ(link->socketId, 7u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, InboundPeerMessageTest,
    ::testing::Values(EntryCase{"ARequestForThisProbe", Request("west"), CPeerQueueData::kMessage,
                                false, CM_MESSAGE_RECEIVED},
                      EntryCase{"LeadingWhiteSpace", "\r\n  " + Request("west"),
                                CPeerQueueData::kMessage, false, CM_MESSAGE_RECEIVED},
                      EntryCase{"NoUserInTheToUri", Request(""), CPeerQueueData::kMessage, false,
                                0},
                      EntryCase{"NoMethod", "HELLO\r\n\r\n", CPeerQueueData::kMessage, false, 0},
                      EntryCase{"Empty", "", CPeerQueueData::kMessage, false, 0},
                      EntryCase{"AnOwnedLinkClosed", "", CPeerQueueData::kSocketClosed, true,
                                PM_DELETE_PEER_SOCKET},
                      EntryCase{"AnotherLinkClosed", "", CPeerQueueData::kSocketClosed, false,
                                PM_PEER_SOCKET_CLOSED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InboundPeerMessageTest, TheCommandThreadServesTheQueueUntilItStops) {
    auto sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed(sink);
    CPeerMessageQueue queue;
    queue.Start();
    Thread thread;
    ASSERT_TRUE(StartCmdThread(thread, queue));
    queue.Put(std::make_unique<CPeerQueueData>(1, Request("west"), CPeerQueueData::kMessage));
    queue.Put(std::make_unique<CPeerQueueData>(1, "", CPeerQueueData::kSocketClosed));
    EXPECT_TRUE(sink->WaitForCount(2));
    queue.Stop();
    EXPECT_TRUE(thread.Stop());
    EXPECT_EQ(sink->Ids(), (std::vector<unsigned>{CM_MESSAGE_RECEIVED, PM_PEER_SOCKET_CLOSED}));
    EXPECT_EQ(CmdThread(nullptr, queue), 1000);
}

TEST(PeerSendQueueTest, TheTransportIsTheOneTheMessageWasBuiltFor) {
    EXPECT_TRUE(CPeerSendQueue::IsBuiltForTCP("OPTIONS sip:a@b:1;transport=TCP SIP/2.0\r\n"));
    EXPECT_TRUE(CPeerSendQueue::IsBuiltForTCP("OPTIONS sip:a@b:1;Transport=tcp SIP/2.0"));
    EXPECT_FALSE(CPeerSendQueue::IsBuiltForTCP("OPTIONS sip:a@b:1;transport=UDP SIP/2.0\r\n"));
    // Only the request line counts.
    EXPECT_FALSE(CPeerSendQueue::IsBuiltForTCP("OPTIONS sip:a@b:1 SIP/2.0\r\nX: ;transport=tcp"));
}

TEST(PeerSendQueueTest, AFailedWriteIsTriedABoundedNumberOfTimesThenGivenUp) {
    testkit::ScopedLogCapture log;
    CPeerEventLoop loop;
    ASSERT_TRUE(loop.Start());
    CPeerSockets registry(loop);
    CPeerSendQueue queue(registry);
    // No UDP socket: every attempt fails; the Queue Writer thread's call returns at once.
    const CActionItem item(CActionItem::kWriteToPeer, nullptr, Request("west"), "127.0.0.1", 9, "",
                           "");
    EXPECT_EQ(queue.WriteToPeer(item), 0);
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (queue.GetGivenUpCount() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(queue.GetGivenUpCount(), 1);
    EXPECT_EQ(log.Count("PeerSocket::UDP Socket Write Error - 127.0.0.1:9"),
              CPeerSendQueue::kMaxAttempts);
    EXPECT_EQ(log.Count("giving up on a message to @127.0.0.1:9 after 5 attempts."), 1);
    loop.Call([&] {
        queue.Cancel();
        registry.Clear();
    });
    loop.Stop();
}

// A BYE asks for a pause after it: the MESSAGE queued behind it waits, in order, and nobody
// waits with it (both calls return at once).
TEST(PeerSendQueueTest, APauseAfterAMessageKeepsTheNextOnesBackInOrder) {
    const int receiver = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
    socklen_t length = sizeof where;
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(getsockname(receiver, reinterpret_cast<sockaddr*>(&where), &length), 0);
    const timeval wait{10, 0};
    setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const int port = ntohs(where.sin_port);

    CPeerSocketService service;
    CPeerSocketService::Settings settings;
    settings.localAddress = "127.0.0.1";
    settings.knownAddresses = {"127.0.0.1"};
    ASSERT_TRUE(service.Start(settings));
    CPeerSendQueue& queue = service.GetSendQueue();
    const std::string bye = "BYE sip:w@127.0.0.1:998;transport=UDP SIP/2.0\r\n\r\n";
    const std::string message = "MESSAGE sip:w@127.0.0.1:998;transport=UDP SIP/2.0\r\n\r\n";
    CActionItem first(CActionItem::kWriteToPeer, nullptr, bye, "127.0.0.1", port, "", "");
    first.SetPauseAfterMs(500);
    const CActionItem second(CActionItem::kWriteToPeer, nullptr, message, "127.0.0.1", port, "",
                             "");
    EXPECT_EQ(queue.WriteToPeer(first), 0);
    EXPECT_EQ(queue.WriteToPeer(second), 0);
    // Both have reached the network thread by the time this runs there.
    EXPECT_EQ(service.WithRegistry([&](CPeerSockets&) { return queue.GetPausedCount(); }), 1u);
    char buffer[256];
    const ssize_t one = recv(receiver, buffer, sizeof buffer, 0);
    ASSERT_GT(one, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(one)), bye);
    const ssize_t two = recv(receiver, buffer, sizeof buffer, 0);
    ASSERT_GT(two, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(two)), message);
    EXPECT_EQ(queue.GetPausedCount(), 0u);
    service.Stop();
    close(receiver);
}

// A peer that is gone is forgotten by its id: its retry stops and what its link held is dropped,
// counted once; another peer's messages are left alone.
TEST(PeerSendQueueTest, TheMessagesOfAPeerThatIsGoneAreDroppedByItsId) {
    testkit::ScopedLogCapture log;
    CPeerEventLoop loop;
    ASSERT_TRUE(loop.Start());
    CPeerSockets registry(loop);
    CPeerSendQueue queue(registry);
    SetPeerMessageSender(&queue);
    // A TCP peer whose link is down (nothing listens at port 9): its messages are held.
    loop.Call([&] { return registry.GetPeerTCPSocket("127.0.0.1", "127.0.0.1", 9, true, true); });
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (*loop.Call([&] { return registry.GetConnectingCount(); }) != 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    CActionItem held(CActionItem::kWriteToPeer, nullptr,
                     "NOTIFY sip:west@127.0.0.1:9;transport=TCP SIP/2.0\r\n\r\n", "127.0.0.1", 9,
                     "", "");
    held.SetPeerId("west");
    // A datagram to a port without a socket of ours: it fails and waits for its retry.
    CActionItem retried(CActionItem::kWriteToPeer, nullptr, Request("west"), "127.0.0.1", 8, "",
                        "");
    retried.SetPeerId("west");
    CActionItem other(CActionItem::kWriteToPeer, nullptr, Request("east"), "127.0.0.1", 7, "", "");
    other.SetPeerId("east");
    EXPECT_EQ(queue.WriteToPeer(held), 0);
    EXPECT_EQ(queue.WriteToPeer(retried), 0);
    EXPECT_EQ(queue.WriteToPeer(other), 0);
    EXPECT_EQ(*loop.Call([&] { return registry.GetHeldCount("127.0.0.1", 9); }), 1u);

    ForgetPeerMessages("west", "127.0.0.1", 9);
    loop.Call([] { return true; });
    EXPECT_EQ(*loop.Call([&] { return registry.GetHeldCount("127.0.0.1", 9); }), 0u);
    EXPECT_EQ(queue.GetGivenUpCount(), 2);
    EXPECT_EQ(log.Count("Peer fabric: 2 messages to west at 127.0.0.1:9 are dropped: the peer is "
                        "gone."),
              1);
    // The other peer's message goes on trying until its attempts are spent.
    const auto spent = std::chrono::steady_clock::now() + 20s;
    while (queue.GetGivenUpCount() < 3 && std::chrono::steady_clock::now() < spent)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(queue.GetGivenUpCount(), 3);
    EXPECT_LT(log.Count("PeerSocket::UDP Socket Write Error - 127.0.0.1:8"),
              CPeerSendQueue::kMaxAttempts);
    EXPECT_EQ(log.Count("PeerSocket::UDP Socket Write Error - 127.0.0.1:7"),
              CPeerSendQueue::kMaxAttempts);
    SetPeerMessageSender(nullptr);
    loop.Call([&] {
        queue.Cancel();
        registry.Clear();
    });
    loop.Stop();
}

} // namespace
