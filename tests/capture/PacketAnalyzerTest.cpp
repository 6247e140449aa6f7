#include "capture/PacketAnalyzer.h"

#include "capture/PCapAdapters.h"
#include "capture/RecordingWriter.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Queue.h"
#include "core/Statistics.h"
#include "platform/Thread.h"
#include "platform/UserPrompt.h"
#include "tests/capture/CaptureTestHelpers.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::vector<uint8_t> EthernetIPv4Udp(uint8_t firstPayloadByte, bool vlan = false,
                                     uint8_t protocol = 17, uint8_t headerWords = 5) {
    std::vector<uint8_t> frame(12, 0);
    if (vlan) {
        frame.insert(frame.end(), {0x81, 0x00, 0x00, 0x05});
    }
    frame.insert(frame.end(), {0x08, 0x00});
    std::vector<uint8_t> ip(headerWords * 4u, 0);
    ip[0] = static_cast<uint8_t>(0x40 | headerWords);
    ip[9] = protocol;
    frame.insert(frame.end(), ip.begin(), ip.end());
    frame.insert(frame.end(), 8, 0); // UDP header
    frame.push_back(firstPayloadByte);
    frame.insert(frame.end(), 11, 0);
    return frame;
}

TEST(HeldBackFilter, DropsRtpAndNonIPv4AndPassesTheRest) {
    auto arp = EthernetIPv4Udp(0x40);
    arp[12] = 0x08;
    arp[13] = 0x06;
    auto shortIp = EthernetIPv4Udp(0x80);
    shortIp.resize(14 + 20 + 8); // ends before the first payload byte
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        bool passes;
    } cases[] = {
        {"RTP version 2", EthernetIPv4Udp(0x80), false},
        {"RTCP version 2", EthernetIPv4Udp(0xBF), false},
        {"UDP, other first byte", EthernetIPv4Udp(0x40), true},
        {"UDP, version bits 3", EthernetIPv4Udp(0xC0), true},
        {"RTP behind a VLAN tag", EthernetIPv4Udp(0x80, true), false},
        {"UDP behind a VLAN tag", EthernetIPv4Udp(0x00, true), true},
        {"IPv4 options move the payload", EthernetIPv4Udp(0x80, false, 17, 6), false},
        {"TCP", EthernetIPv4Udp(0x80, false, 6), true},
        {"ARP", arp, false},
        {"no payload byte", shortIp, true},
        {"runt", std::vector<uint8_t>(13, 0x08), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassesHeldBackFilter(c.frame.data(), c.frame.size()), c.passes) << c.name;
    EXPECT_FALSE(PassesHeldBackFilter(nullptr, 100));
}

TEST(TestPacketFilter, CompilesWithoutCapturePrivileges) {
    testkit::ScopedLogCapture log;
    struct Case {
        std::string filter;
        int index;
        int result;
    } cases[] = {
        {"udp", 0, 1},
        {"(ip) or (vlan and ip)", 0, 1},
        {CConfiguration::kDefaultPacketFilter, 0, 1},
        {"udp and and", 0, 0},
        {"", 0, 0},
        {"udp", 100000, 0},
        {"udp", -1, 0},
        {"udp or " + std::string(kFilterBufferSize, ' ') + "tcp", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestPacketFilter(c.filter, c.index), c.result) << c.filter.substr(0, 40);
    EXPECT_EQ(log.Count("Test Packet Filter : No Filter Specified"), 1);
    EXPECT_EQ(log.Count("Test Packet Filter : Cannot Find Name Of An Adapter"), 2);
    EXPECT_EQ(log.Count("Test Packet Filter Error: Unable to compile the packet filter. Please "
                        "check the syntax."),
              2);
}

TEST(PCapAdapters, LoopbackIsListedWithItsIPv4AddressOnly) {
    ASSERT_EQ(PCapAdapterList.Load(), 1);
    EXPECT_EQ(NoCaptureAdapters, 0);
    int walked = 0;
    const CPCapAdapter* loopback = nullptr;
    int position = 0;
    for (CPCapAdapter* adapter = PCapAdapterList.GetFirst(position); adapter != nullptr;
         adapter = PCapAdapterList.GetNext(position)) {
        ASSERT_EQ(adapter, PCapAdapterList.GetAt(walked));
        ++walked;
        if (adapter->GetDeviceName() != nullptr && std::string(adapter->GetDeviceName()) == "lo")
            loopback = adapter;
        // Address texts come only from IPv4 entries.
        int at = 0;
        for (const std::string* text = adapter->GetFirstAddress(at); text != nullptr;
             text = adapter->GetNextAddress(at)) {
            in_addr parsed{};
            EXPECT_EQ(inet_pton(AF_INET, text->c_str(), &parsed), 1) << *text;
        }
    }
    EXPECT_EQ(walked, PCapAdapterList.GetCount());
    EXPECT_EQ(PCapAdapterList.GetAt(-1), nullptr);
    EXPECT_EQ(PCapAdapterList.GetAt(PCapAdapterList.GetCount()), nullptr);
    ASSERT_NE(loopback, nullptr);
    ASSERT_EQ(loopback->GetAddressCount(), 1);
    EXPECT_EQ(*loopback->GetAddressAt(0), "127.0.0.1");
    EXPECT_EQ(loopback->GetAddressAt(1), nullptr);
    CPCapAdapter none(nullptr);
    EXPECT_EQ(none.GetDeviceName(), nullptr);
    EXPECT_EQ(none.GetDescription(), nullptr);
}

TEST(PacketAnalyzer, StartUpFailuresWithoutCapture) {
    testkit::ScopedLogCapture log;
    auto prompter = std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter installed(prompter);
    EXPECT_EQ(Packet_Analyzer(nullptr), CAPTURE_NO_CONTROL);

    ThreadControl events;
    auto control = std::make_shared<CCaptureThreadControl>();
    control->events = &events;
    control->adapterName = "no-such-adapter";
    EXPECT_EQ(Packet_Analyzer(control), CAPTURE_NO_CONTROL); // no input queue

    CIPQueue queue("Input");
    control->inputQueue = &queue;
    EXPECT_EQ(Packet_Analyzer(control), CAPTURE_DEVICE_NOT_FOUND);
    EXPECT_TRUE(events.complete.IsSet());
    EXPECT_FALSE(events.start.IsSet());
    auto boxes = prompter->Requests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot Find Name Of Adapter no-such-adapter");
    EXPECT_EQ(boxes[0].caption, "Packet Capture Thread Error");
    EXPECT_EQ(boxes[0].icon, PromptIcon::Error);

    // Quiet: the same failure without a box.
    control->quiet = 1;
    EXPECT_EQ(Packet_Analyzer(control), CAPTURE_DEVICE_NOT_FOUND);
    EXPECT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(log.Count("Packet_Analyzer: No thread control data received, terminating thread."),
              1);
    EXPECT_EQ(log.Count("Packet_Analyzer: No output queue defined, terminating thread."), 1);
}

TEST(PacketAnalyzer, ClosingAnAdapterThatIsNotOpen) {
    testkit::ScopedLogCapture log;
    SelectedAdapters.RemoveAll();
    SelectedAdapters.AddTail("eth9");
    CloseAdapter(63, "eth9");
    CloseAdapter(64, "eth9");
    EXPECT_TRUE(SelectedAdapters.IsEmpty());
    EXPECT_EQ(log.Count("Packet Capture Thread eth9 : Network Adapter Already Closed"), 2);
    EXPECT_EQ(log.Count("Packet Capture Thread eth9: Network Adapter Name Not Found"), 1);
    EXPECT_EQ(GetCaptureStats(1), 0);
    EXPECT_EQ(GetCaptureStats(5), 0);
}

// ---- Live capture on the loopback adapter.

// Why this process may not capture, or "" when it may.
std::string CaptureRefusal() {
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t* handle = pcap_create("lo", error);
    if (handle == nullptr)
        return error;
    int status = pcap_activate(handle);
    std::string why = status < 0 ? pcap_geterr(handle) : "";
    if (status < 0 && why.empty())
        why = pcap_statustostr(status);
    pcap_close(handle);
    return why;
}

int LoopbackIndex() {
    pcap_if_t* devices = nullptr;
    char error[PCAP_ERRBUF_SIZE];
    if (pcap_findalldevs(&devices, error) != 0)
        return -1;
    int index = 0;
    int found = -1;
    for (pcap_if_t* d = devices; d != nullptr; d = d->next, ++index)
        if (found < 0 && d->name != nullptr && std::string(d->name) == "lo")
            found = index;
    pcap_freealldevs(devices);
    return found;
}

// A UDP socket bound to a free loopback port, to which the tests send.
class LoopbackReceiver {
public:
    LoopbackReceiver() {
        m_socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof m_address;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&m_address), &length);
    }
    ~LoopbackReceiver() { close(m_socket); }
    int Port() const { return ntohs(m_address.sin_port); }
    void Send(const std::vector<uint8_t>& payload) const {
        sendto(m_socket, payload.data(), payload.size(), 0,
               reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address);
    }

private:
    int m_socket = -1;
    sockaddr_in m_address{};
};

class LiveCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = CaptureRefusal();
        if (!why.empty())
            GTEST_SKIP() << "this process may not capture on the loopback adapter: " << why;
        Configuration.SetDefaults();
        Configuration.SetPacketFilter("udp and dst port " + std::to_string(m_receiver.Port()));
        Configuration.SetRecordingFilename((m_dir / "live.Vora").string());
        CaptureMode = CAPTURE_MODE_ANALYZE;
        g_CaptureBufferBytes = 4 * 1024 * 1024;
        ResetAdapterHandles();
        ResetCaptureCounters();
        g_DiscardedPackets = 0;
        PacketDumpQueue.Start();
        m_control = std::make_shared<CCaptureThreadControl>();
        m_control->adapterName = "lo";
        m_control->quiet = 1;
        m_control->inputQueue = &m_queue;
    }
    void TearDown() override {
        m_capture.Stop();
        ShutdownPacketDriver();
        m_dump.Stop();
        CaptureMode = CAPTURE_MODE_ANALYZE;
        DiskWritesStopped = false;
        Configuration.SetDefaults();
    }

    void StartCapture() {
        auto control = m_control;
        ASSERT_TRUE(m_capture.Start("Packet_Analyzer", ThreadPriority::Normal,
                                    [control](ThreadControl& events) {
                                        control->events = &events;
                                        return Packet_Analyzer(control);
                                    }));
    }
    void StartRecording() {
        InitializePacketDriver();
        ASSERT_TRUE(m_dump.Start("Packet_Dump", ThreadPriority::Normal,
                                 [](ThreadControl& events) { return Packet_Dump(&events); }));
    }
    // Sends datagrams whose payloads begin with the given bytes.
    void Send(std::initializer_list<uint8_t> firstBytes) {
        for (uint8_t first : firstBytes) {
            std::vector<uint8_t> payload(40, static_cast<uint8_t>(m_sent));
            payload[0] = first;
            m_receiver.Send(payload);
            ++m_sent;
        }
    }
    static bool WaitFor(const std::function<bool()>& done) {
        for (auto until = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(5ms))
            if (done())
                return true;
        return done();
    }
    // Stops the capture thread and returns its result.
    int StopCapture() {
        EXPECT_TRUE(m_capture.Stop());
        return m_capture.ExitCode().value_or(-1);
    }

    testkit::TempDir m_dir;
    LoopbackReceiver m_receiver;
    CIPQueue m_queue{"Loopback Input"};
    std::shared_ptr<CCaptureThreadControl> m_control;
    Thread m_capture;
    Thread m_dump;
    int m_sent = 0;
};

TEST_F(LiveCaptureTest, AnalyzeQueuesEveryFrameWithTheAdapterIndex) {
    testkit::ScopedLogCapture log;
    StartCapture();
    EXPECT_TRUE(IsAdapterOpenForTest(LoopbackIndex()));
    Send({0x40, 0x80, 0x11});
    ASSERT_TRUE(WaitFor([&] { return m_queue.GetCount() >= 3; }));
    EXPECT_GE(GetCaptureStats(1), 3);
    EXPECT_EQ(GetCaptureStats(2), 0);
    EXPECT_EQ(StopCapture(), CAPTURE_OK);
    EXPECT_FALSE(IsAdapterOpenForTest(LoopbackIndex()));
    int seen = 0;
    while (auto frame = m_queue.RemoveHead()) {
        EXPECT_EQ(frame->GetSourceTag(), LoopbackIndex());
        // Ethernet, IPv4, UDP to the receiver's port, 40 payload bytes.
        ASSERT_EQ(frame->GetLength(), 14 + 20 + 8 + 40);
        EXPECT_EQ(frame->GetData()[12], 0x08);
        EXPECT_EQ(frame->GetData()[36] << 8 | frame->GetData()[37], m_receiver.Port());
        ++seen;
    }
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(g_CapturedFrames, 3);
    EXPECT_EQ(g_CapturedBytes, 3 * 82);
    EXPECT_EQ(log.Count("Packet Capture Thread lo : Starting Packet Analyzer"), 1);
    EXPECT_EQ(log.Count("Packet Capture Thread lo : Total Packets Captured (Thread) = 3  -  "), 1);
    EXPECT_EQ(log.Count("Packet Capture Thread lo : Complete."), 1);
}

TEST_F(LiveCaptureTest, HeldBackInputDropsRtpBeforeQueuing) {
    m_control->queueAll = 0;
    StartCapture();
    Send({0x80, 0x40, 0x80});
    ASSERT_TRUE(WaitFor([&] { return g_CapturedFrames >= 3; }));
    EXPECT_EQ(StopCapture(), CAPTURE_OK);
    EXPECT_EQ(g_DiscardedPackets, 2);
    ASSERT_EQ(m_queue.GetCount(), 1u);
    EXPECT_EQ(m_queue.RemoveHead()->GetData()[42], 0x40);
}

// A capture the analysis does not keep up with: the input queue holds its limit, the rest is
// dropped, counted with the discarded frames and logged, once for the spell and in the total.
TEST_F(LiveCaptureTest, AFullInputQueueDropsAndCountsTheFramesPastItsLimit) {
    testkit::ScopedLogCapture log;
    m_control->queueLimit = 2;
    StartCapture();
    Send({0x40, 0x41, 0x42, 0x43, 0x44});
    ASSERT_TRUE(WaitFor([&] { return g_CapturedFrames >= 5; }));
    EXPECT_EQ(StopCapture(), CAPTURE_OK);
    EXPECT_EQ(m_queue.GetCount(), 2u);
    EXPECT_EQ(g_DiscardedPackets, 3);
    EXPECT_EQ(m_queue.RemoveHead()->GetData()[42], 0x40);
    EXPECT_EQ(m_queue.RemoveHead()->GetData()[42], 0x41);
    EXPECT_EQ(log.Count("Packet Capture Thread lo : The input queue is full (2 frames wait for "
                        "the analysis): frames are dropped until it drains"),
              1);
    EXPECT_EQ(log.Count("Packet Capture Thread lo : Frames Dropped By The Full Input Queue = 3"),
              1);
}

TEST_F(LiveCaptureTest, ASecondThreadForTheSameAdapterFindsItInUse) {
    StartCapture();
    auto prompter = std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter installed(prompter);
    ThreadControl events;
    auto second = std::make_shared<CCaptureThreadControl>();
    second->events = &events;
    second->adapterName = "lo";
    second->inputQueue = &m_queue;
    EXPECT_EQ(Packet_Analyzer(second), CAPTURE_IN_USE);
    EXPECT_FALSE(events.start.IsSet());
    EXPECT_FALSE(events.complete.IsSet());
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text, "Network Adapter lo Specified For Analysis Is In Use");
    // The first thread still has the adapter.
    EXPECT_TRUE(IsAdapterOpenForTest(LoopbackIndex()));
    EXPECT_EQ(StopCapture(), CAPTURE_OK);
}

TEST_F(LiveCaptureTest, AnalyzeAndRecordWritesTheNativeFile) {
    CaptureMode = CAPTURE_MODE_ANALYZE_AND_RECORD;
    StartRecording();
    StartCapture();
    EXPECT_EQ(DumpFileOpen, 1);
    Send({1, 2, 3, 4});
    ASSERT_TRUE(WaitFor([&] { return m_queue.GetCount() >= 4; }));
    EXPECT_EQ(StopCapture(), CAPTURE_OK);
    ShutdownPacketDriver();
    m_dump.Stop();
    auto recorded = testkit::ReadNativeRecords(m_dir / "live.Vora");
    ASSERT_EQ(recorded.size(), 4u);
    for (const auto& frame : recorded) {
        auto queued = m_queue.RemoveHead();
        ASSERT_NE(queued, nullptr);
        EXPECT_EQ(frame.bytes,
                  std::vector<uint8_t>(queued->GetBytes().begin(), queued->GetBytes().end()));
    }
}

TEST_F(LiveCaptureTest, RecordOnlyWritesALibpcapFileAndQueuesNothing) {
    CaptureMode = CAPTURE_MODE_RECORD;
    Configuration.SetRecordingFileVantoraMode(false);
    Configuration.SetRecordingFilename((m_dir / "live.pcap").string());
    StartRecording();
    StartCapture();
    Send({5, 6, 7});
    ASSERT_TRUE(WaitFor([&] { return g_CaptureProcessedFrames >= 3; }));
    EXPECT_EQ(StopCapture(), CAPTURE_OK);
    ShutdownPacketDriver();
    EXPECT_EQ(m_queue.GetCount(), 0u);
    auto frames = testkit::ReadPcapRecords(m_dir / "live.pcap");
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].bytes[42], 7);
    EXPECT_EQ(g_CaptureProcessedBytes, 3 * 82);
}

TEST_F(LiveCaptureTest, RecordOnlyEndsWhenDiskWritesStop) {
    CaptureMode = CAPTURE_MODE_RECORD;
    StartRecording();
    StartCapture();
    DiskWritesStopped = true;
    EXPECT_TRUE(m_capture.WaitForComplete(10s));
    EXPECT_EQ(m_capture.ExitCode(), CAPTURE_OK);
    EXPECT_FALSE(Recording);
    EXPECT_FALSE(IsAdapterOpenForTest(LoopbackIndex()));
}

TEST_F(LiveCaptureTest, ARecordingThatCannotBeOpenedFallsBackToAnalysis) {
    testkit::ScopedLogCapture log;
    CaptureMode = CAPTURE_MODE_RECORD;
    Configuration.SetRecordingFilename((m_dir / "missing" / "live.Vora").string());
    StartRecording();
    StartCapture();
    Send({9, 9});
    ASSERT_TRUE(WaitFor([&] { return m_queue.GetCount() >= 2; }));
    EXPECT_EQ(StopCapture(), CAPTURE_OK);
    EXPECT_EQ(log.Count("Packet Capture Thread lo : Starting Packet Analyzer"), 1);
    EXPECT_EQ(log.Count("Packet Capture Thread : Could Not Create Network Record File"), 1);
}

TEST_F(LiveCaptureTest, CountOnlyAndBadModes) {
    testkit::ScopedLogCapture log;
    CaptureMode = CAPTURE_MODE_COUNT;
    StartCapture();
    Send({1, 2});
    ASSERT_TRUE(WaitFor([&] { return g_CaptureProcessedFrames >= 2; }));
    EXPECT_EQ(StopCapture(), CAPTURE_OK);
    EXPECT_EQ(m_queue.GetCount(), 0u);

    CaptureMode = 4;
    StartCapture();
    EXPECT_TRUE(m_capture.WaitForComplete(10s));
    EXPECT_EQ(m_capture.ExitCode(), CAPTURE_OK);
    EXPECT_EQ(log.Count("Packet Capture Thread Error: Bad Mode"), 1);
    EXPECT_FALSE(IsAdapterOpenForTest(LoopbackIndex()));
}

TEST_F(LiveCaptureTest, FiltersAndLinkTypesThatAreRefused) {
    struct Case {
        const char* adapter;
        const char* filter;
        int result;
    } cases[] = {{"lo", "udp and and", CAPTURE_FILTER_COMPILE_FAILED},
                 {"any", "udp", CAPTURE_NOT_ETHERNET}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        ThreadControl events;
        m_control->events = &events;
        m_control->adapterName = c.adapter;
        Configuration.SetPacketFilter(c.filter);
        EXPECT_EQ(Packet_Analyzer(m_control), c.result);
        EXPECT_TRUE(events.complete.IsSet());
    }
    EXPECT_FALSE(IsAdapterOpenForTest(LoopbackIndex()));
}

} // namespace
