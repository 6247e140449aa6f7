// The peer links over real sockets on 127.0.0.1: the registry's rules, what arrives on a UDP
// socket and on a TCP link (cut into messages, refused senders, the echo of a socket's own
// datagram), writes held while a link is down, and a long write that the peer reads slowly.
#include "peer/PeerSocketRegistry.h"
#include "core/ViewMessages.h"
#include "peer/InboundPeerMessage.h"
#include "peer/PeerEventLoop.h"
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
#include <vector>

namespace {

using namespace std::chrono_literals;
const std::string kLoopback = "127.0.0.1";

std::string Message(const std::string& method, const std::string& body = "") {
    return method +
           " sip:west@127.0.0.1:998;transport=TCP SIP/2.0\r\n"
           "From: east <sip:east@127.0.0.1:998>;tag=1\r\n"
           "To: west <sip:west@127.0.0.1:998>\r\n"
           "Call-ID: 1@127.0.0.1\r\nCSeq: 1 " +
           method + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A plain POSIX socket of the test's own on 127.0.0.1: the other end of a peer link.
class RawSocket {
public:
    explicit RawSocket(int type) : m_fd(socket(AF_INET, type, 0)) {}
    // The link a listening RawSocket accepted.
    struct Adopted {
        int fd;
    };
    explicit RawSocket(Adopted adopted) : m_fd(adopted.fd) {}
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    ~RawSocket() {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Fd() const { return m_fd; }
    int Bind(int port = 0) {
        sockaddr_in address = Address(port);
        const int on = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return 0;
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    bool Connect(int port) {
        sockaddr_in address = Address(port);
        return connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    void SendTo(const std::string& text, int port) {
        sockaddr_in address = Address(port);
        sendto(m_fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address),
               sizeof address);
    }
    bool SendAll(const std::string& text) {
        size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = send(m_fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    // Reads until `bytes` arrived or the peer closed.
    std::string ReadAll(size_t bytes) {
        std::string text;
        char buffer[8192];
        timeval timeout{10, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        while (text.size() < bytes) {
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }
    Adopted Accept() { return Adopted{accept(m_fd, nullptr, nullptr)}; }

private:
    static sockaddr_in Address(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        return address;
    }
    int m_fd = -1;
};

class PeerSocketRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_PeerMessageQueue.Start();
        g_PeerMessageQueue.Flush();
        ASSERT_TRUE(loop.Start());
    }
    void TearDown() override {
        loop.Call([this] { registry.Clear(); });
        loop.Stop();
        g_PeerMessageQueue.Flush();
    }
    template <class Work>
    auto OnLoop(Work work) {
        return *loop.Call([this, &work] { return work(registry); });
    }
    // The entries the sockets queued within `timeout`, once `count` are there.
    std::vector<std::unique_ptr<CPeerQueueData>> Entries(size_t count,
                                                         std::chrono::milliseconds timeout = 5s) {
        std::vector<std::unique_ptr<CPeerQueueData>> entries;
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (entries.size() < count && std::chrono::steady_clock::now() < until)
            if (auto entry = TakePeerQueueData(g_PeerMessageQueue.Get(50ms)))
                entries.push_back(std::move(entry));
        return entries;
    }
    // Waits on the loop thread's state.
    template <class Test>
    bool Eventually(Test test, std::chrono::milliseconds timeout = 5s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            if (OnLoop(test))
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    testkit::ScopedLogCapture log;
    CPeerEventLoop loop;
    CPeerSockets registry{loop};
};

TEST_F(PeerSocketRegistryTest, TheSameLocalAddressAndPortGiveTheSameUdpSocket) {
    OnLoop([](CPeerSockets& r) {
        const auto first = r.GetPeerUDPSocket(kLoopback, 0);
        EXPECT_TRUE(first && first->IsConnected());
        const int port = first->GetLocalPort();
        EXPECT_EQ(r.GetPeerUDPSocket(kLoopback, 0), r.FindUDPSocket(kLoopback, 0));
        EXPECT_EQ(r.GetPeerUDPSocket(kLoopback, 0), first);
        // A new one takes the key's place.
        const auto second = r.CreateUDPSocket(kLoopback, 0);
        EXPECT_NE(second, first);
        EXPECT_EQ(r.FindUDPSocket(kLoopback, 0), second);
        EXPECT_NE(port, 0);
        return true;
    });
}

TEST_F(PeerSocketRegistryTest, APortInUseIsOneClearLineAndNoSocket) {
    RawSocket holder(SOCK_DGRAM);
    const int port = holder.Bind();
    ASSERT_NE(port, 0);
    OnLoop([&](CPeerSockets& r) {
        EXPECT_EQ(r.GetPeerUDPSocket(kLoopback, port), nullptr);
        EXPECT_EQ(r.GetUDPCount(), 0u);
        return true;
    });
    EXPECT_EQ(log.Count("CPeerSocket : Could Not Set Create Socket On IP Address 127.0.0.1 - "
                        "Port " +
                        std::to_string(port) + " - Error Code 10048"),
              1);
}

TEST_F(PeerSocketRegistryTest, OneConnectPerPeerAndNoneWithoutTheCreateFlag) {
    RawSocket listener(SOCK_STREAM);
    const int port = listener.Bind();
    ASSERT_EQ(listen(listener.Fd(), 5), 0);
    OnLoop([&](CPeerSockets& r) {
        EXPECT_EQ(r.GetPeerTCPSocket(kLoopback, kLoopback, port, true, false), nullptr);
        EXPECT_EQ(r.GetConnectingCount(), 0u);
        const auto first = r.GetPeerTCPSocket(kLoopback, kLoopback, port, true, true);
        const auto again = r.GetPeerTCPSocket(kLoopback, kLoopback, port, true, true);
        EXPECT_TRUE(first);
        EXPECT_EQ(first, again);
        EXPECT_EQ(r.GetConnectingCount(), 1u);
        return true;
    });
    // Connected, it is filed under the peer's address and port.
    EXPECT_TRUE(Eventually([&](CPeerSockets& r) {
        const auto link = r.FindTCPSocket(kLoopback, port);
        return link && link->IsConnected() && r.GetConnectingCount() == 0;
    }));
    EXPECT_EQ(log.Count("is Now Connected."), 1);
}

TEST_F(PeerSocketRegistryTest, ARefusedConnectIsLoggedOnceAndItsSocketDeleted) {
    RawSocket closed(SOCK_STREAM);
    const int port = closed.Bind(); // bound, never listening: the connect is refused
    std::weak_ptr<CPeerSocket> socket;
    OnLoop([&](CPeerSockets& r) {
        socket = r.GetPeerTCPSocket(kLoopback, kLoopback, port, true, true);
        return true;
    });
    EXPECT_TRUE(Eventually([](CPeerSockets& r) { return r.GetConnectingCount() == 0; }));
    OnLoop([&](CPeerSockets& r) {
        EXPECT_EQ(r.GetTCPCount(), 0u);
        return true;
    });
    EXPECT_TRUE(socket.expired());
    EXPECT_EQ(log.Count("The attempt to connect was forcefully rejected."), 1);
}

TEST_F(PeerSocketRegistryTest, AnUnresolvableNameIsOneLine) {
    OnLoop([&](CPeerSockets& r) {
        EXPECT_TRUE(r.GetPeerTCPSocket(kLoopback, "no-such-peer.invalid", 998, true, true));
        return true;
    });
    EXPECT_TRUE(Eventually([](CPeerSockets& r) { return r.GetConnectingCount() == 0; }, 30s));
    EXPECT_EQ(log.Count("the name cannot be resolved"), 1);
}

TEST_F(PeerSocketRegistryTest, DatagramsOfKnownSendersAreQueuedUnknownOnesRefusedOwnEchoDropped) {
    int port = 0;
    OnLoop([&](CPeerSockets& r) {
        port = r.GetPeerUDPSocket(kLoopback, 0)->GetLocalPort();
        return true;
    });
    RawSocket sender(SOCK_DGRAM);
    const int senderPort = sender.Bind();
    // Not known yet: refused, twice, logged once.
    sender.SendTo(Message("OPTIONS"), port);
    sender.SendTo(Message("OPTIONS"), port);
    EXPECT_TRUE(Eventually([](CPeerSockets& r) { return r.GetRefusedCount(kLoopback) == 2; }));
    EXPECT_EQ(log.Count("messages from 127.0.0.1 are refused"), 1);
    EXPECT_TRUE(Entries(1, 200ms).empty());

    OnLoop([](CPeerSockets& r) {
        r.AddKnownAddress(kLoopback);
        return true;
    });
    sender.SendTo(Message("OPTIONS", "<status/>"), port);
    // The socket's own datagram comes back to it: dropped without a word.
    OnLoop([&](CPeerSockets& r) {
        return r.FindUDPSocket(kLoopback, 0)->Write(Message("NOTIFY"), kLoopback, port);
    });
    sender.SendTo(Message("MESSAGE"), port);
    const auto entries = Entries(3, 1s);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->GetText(), Message("OPTIONS", "<status/>"));
    EXPECT_EQ(entries[0]->link.remotePort, senderPort);
    EXPECT_FALSE(entries[0]->link.tcp);
    EXPECT_EQ(entries[1]->GetText(), Message("MESSAGE"));
}

TEST_F(PeerSocketRegistryTest, AnAcceptedLinkIsFiledAndCutIntoMessages) {
    int port = 0;
    OnLoop([&](CPeerSockets& r) {
        r.AddKnownAddress(kLoopback);
        const auto listener = r.CreateListenSocket(kLoopback, 0);
        // Bound to the address it was given, filed under it.
        EXPECT_EQ(listener->GetLocalAddress(), kLoopback);
        port = listener->GetLocalPort();
        EXPECT_EQ(r.FindTCPSocket(kLoopback, port), listener);
        return true;
    });
    RawSocket peer(SOCK_STREAM);
    ASSERT_TRUE(peer.Connect(port));
    const std::string third = Message("NOTIFY", "<peer calls=\"3\"/>");
    ASSERT_TRUE(peer.SendAll(Message("OPTIONS", "<a/>") + Message("MESSAGE") +
                             third.substr(0, third.size() - 5)));
    auto entries = Entries(2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(Entries(1, 300ms).empty());
    ASSERT_TRUE(peer.SendAll(third.substr(third.size() - 5)));
    entries = Entries(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->GetText(), third);
    EXPECT_TRUE(entries[0]->link.accepted);
    EXPECT_TRUE(Eventually([](CPeerSockets& r) { return r.GetTCPCount() == 2; }));

    // The peer goes: the closed entry comes, the link stays filed until it is removed.
    shutdown(peer.Fd(), SHUT_RDWR);
    entries = Entries(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->GetKind(), CPeerQueueData::kSocketClosed);
    const uint64_t id = entries[0]->GetSocketId();
    EXPECT_TRUE(OnLoop([id](CPeerSockets& r) { return r.RemoveSocket(id); }));
    EXPECT_TRUE(Eventually([](CPeerSockets& r) { return r.GetTCPCount() == 1; }));
}

TEST_F(PeerSocketRegistryTest, AStreamThatCannotBeResynchronisedClosesItsLink) {
    int port = 0;
    OnLoop([&](CPeerSockets& r) {
        r.AddKnownAddress(kLoopback);
        port = r.CreateListenSocket(kLoopback, 0)->GetLocalPort();
        return true;
    });
    const int64_t oversized = PeerSocketCounters().oversized.load();
    RawSocket peer(SOCK_STREAM);
    ASSERT_TRUE(peer.Connect(port));
    peer.SendAll("OPTIONS sip:x@h SIP/2.0\r\nCSeq: 1 OPTIONS\r\nContent-Length: 1000000\r\n\r\n");
    const auto entries = Entries(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->GetKind(), CPeerQueueData::kSocketClosed);
    EXPECT_EQ(PeerSocketCounters().oversized.load() - oversized, 1);
    // The probe's side has closed: the peer reads the end.
    EXPECT_EQ(peer.ReadAll(1), "");
}

TEST_F(PeerSocketRegistryTest, WritesToALinkThatIsDownAreHeldUpToTheCapThenDropped) {
    RawSocket listener(SOCK_STREAM);
    const int port = listener.Bind();
    const int64_t dropped = PeerSocketCounters().droppedWrites.load();
    OnLoop([&](CPeerSockets& r) {
        // Not a TCP peer: a TCP write has nowhere to go.
        EXPECT_EQ(r.WriteToPeer("x", kLoopback, port, true), CPeerSockets::WriteResult::Failed);
        // A TCP peer whose connect is refused (no listener yet).
        r.GetPeerTCPSocket(kLoopback, kLoopback, port, true, true);
        return true;
    });
    EXPECT_TRUE(Eventually([](CPeerSockets& r) { return r.GetConnectingCount() == 0; }));
    std::string expected;
    OnLoop([&](CPeerSockets& r) {
        for (size_t i = 0; i < CPeerSockets::kMaxHeldMessages; ++i) {
            const std::string text = Message("NOTIFY", std::to_string(i));
            expected += text;
            EXPECT_EQ(r.WriteToPeer(text, kLoopback, port, true), CPeerSockets::WriteResult::Held);
        }
        EXPECT_EQ(r.WriteToPeer("over", kLoopback, port, true), CPeerSockets::WriteResult::Dropped);
        EXPECT_EQ(r.GetHeldCount(kLoopback, port), CPeerSockets::kMaxHeldMessages);
        return true;
    });
    EXPECT_EQ(PeerSocketCounters().droppedWrites.load() - dropped, 1);
    // The peer comes up; the link comes back and takes what was held, in order.
    ASSERT_EQ(listen(listener.Fd(), 5), 0);
    OnLoop([&](CPeerSockets& r) {
        return r.GetPeerTCPSocket(kLoopback, kLoopback, port, true, true) != nullptr;
    });
    RawSocket accepted(listener.Accept());
    ASSERT_GE(accepted.Fd(), 0);
    EXPECT_EQ(accepted.ReadAll(expected.size()), expected);
    EXPECT_EQ(OnLoop([&](CPeerSockets& r) { return r.GetHeldCount(kLoopback, port); }), 0u);
}

TEST_F(PeerSocketRegistryTest, AWriteLargerThanTheSocketTakesIsSentWhole) {
    RawSocket listener(SOCK_STREAM);
    const int port = listener.Bind();
    // A small receive buffer on the slow reader's side: every write is cut short many times.
    const int small = 4096;
    setsockopt(listener.Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_EQ(listen(listener.Fd(), 5), 0);
    OnLoop([&](CPeerSockets& r) {
        return r.GetPeerTCPSocket(kLoopback, kLoopback, port, true, true) != nullptr;
    });
    RawSocket reader(listener.Accept());
    ASSERT_GE(reader.Fd(), 0);
    ASSERT_TRUE(Eventually([&](CPeerSockets& r) {
        const auto link = r.FindTCPSocket(kLoopback, port);
        return link && link->IsConnected();
    }));
    std::string expected;
    OnLoop([&](CPeerSockets& r) {
        for (int i = 0; i < 8; ++i) {
            const std::string text =
                Message("NOTIFY", std::string(60000, static_cast<char>('a' + i)));
            expected += text;
            EXPECT_EQ(r.WriteToPeer(text, kLoopback, port, true), CPeerSockets::WriteResult::Sent);
        }
        return true;
    });
    EXPECT_EQ(reader.ReadAll(expected.size()), expected);
}

TEST_F(PeerSocketRegistryTest, ReconnectAsksOncePerAddressForEveryPeerWithoutALink) {
    auto sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed(sink);
    RawSocket listener(SOCK_STREAM);
    const int port = listener.Bind();
    ASSERT_EQ(listen(listener.Fd(), 5), 0);
    OnLoop([&](CPeerSockets& r) {
        r.GetPeerTCPSocket(kLoopback, kLoopback, port, true, true);
        return true;
    });
    ASSERT_TRUE(
        Eventually([&](CPeerSockets& r) { return r.FindTCPSocket(kLoopback, port) != nullptr; }));
    sink->Clear();
    const int posted = OnLoop([&](CPeerSockets& r) {
        // The second line of 10.1.2.3 is skipped though its port differs; the peer with its link
        // up is not asked for.
        r.SetWanPeers({{"10.1.2.3", 998}, {"10.1.2.3", 999}, {"10.1.2.4", 998}, {kLoopback, port}});
        return r.Reconnect();
    });
    EXPECT_EQ(posted, 2);
    const auto asked = sink->Objects<std::string>(PM_SEND_PEER_CONNECT);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(*asked[0], "10.1.2.3");
    EXPECT_EQ(*asked[1], "10.1.2.4");
    EXPECT_EQ(sink->Messages()[0].wParam, 998);
}

} // namespace
