// A media datagram's rows go to its call through AddMediaPackets: the call keeps the rows, the
// numbers, the dropped rows and the flow's late rows that AddPackets keeps for the same datagram
// when the flow's rows were built and handed on one by one, through the flow's first hundred
// datagrams and past them; it attaches the flow once, and a flow that no std::shared_ptr holds
// gives it nothing.
#include "calls/DataConnection.h"
#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "capture/PacketRows.h"
#include "core/Clock_Time.h"
#include "tests/calls/CallsFixture.h"
#include "tests/calls/ConnectionRowChecks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr size_t kFrame = 120;
constexpr size_t kPayload = 54;

// Datagram number `n` of `flow`: its IP and UDP rows wait in the flow.
const uint8_t* AddDatagram(CAPO& flow, int n, std::vector<std::shared_ptr<const uint8_t[]>>& kept,
                           CClock_Time& time) {
    auto bytes = std::make_shared_for_overwrite<uint8_t[]>(kFrame);
    for (size_t at = 0; at < kFrame; ++at)
        bytes[at] = static_cast<uint8_t>(n * 5 + at);
    const std::shared_ptr<const uint8_t[]> frame = std::move(bytes);
    kept.push_back(frame);
    time.SetTime(1'000'000 + n * 20'000);
    ++flow.totalDatagrams;
    flow.AddDatagramRow(RowBytes(frame, frame.get(), kFrame), LAYER_IP_DATA, "IP Data", 5004, 5006,
                        time, 1);
    flow.AddDatagramRow(RowBytes(frame, frame.get() + 34, kFrame - 34), LAYER_UDP_DATA, "UDP", 5004,
                        5006, time, 1);
    return frame.get() + kFrame - kPayload;
}

using MediaDatagramRowsTest = testkit::CallsTest;

TEST_F(MediaDatagramRowsTest, RowsAreThoseOfTheFlowsRowsHandedOnOneByOne) {
    // The rows of the first `taken` datagrams go to the call, through the flow's hundredth and
    // past it and past the call's bound; the flow keeps the rows of the datagrams after them.
    // A flow may hold rows of its first datagrams before its call takes any: the call's first
    // datagram takes them with its own.
    struct Case {
        const char* name;
        int taken;
        int kept;
        int before = 0; // datagrams whose rows the flow holds before the call takes any
    };
    const int pastBound =
        static_cast<int>(CDataConnection::kHeadRows + CDataConnection::kTailRows) / 3 + 40;
    const std::vector<Case> cases = {
        {"up to the flow's hundredth datagram", 100, 0},
        {"up to the hundred and first", 101, 0},
        {"past the first hundred, then rows the flow keeps", 110, 25},
        {"past the call's bound", pastBound, 3},
        {"after rows the flow held first", 30, 0, 5},
        {"after the flow's late rows", 130, 0, 120},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto media = std::make_shared<CDataConnection>();
        auto handed = std::make_shared<CDataConnection>();
        auto flow = std::make_shared<CAPO>("10.0.0.1", 5004, "10.0.0.2", 5006, 17, nullptr);
        auto builtFlow = std::make_shared<CAPO>("10.0.0.1", 5004, "10.0.0.2", 5006, 17, nullptr);
        std::vector<std::shared_ptr<const uint8_t[]>> kept;
        for (int n = 0; n < test.taken + test.kept; ++n) {
            CClock_Time time;
            const uint8_t* payload = AddDatagram(*flow, n, kept, time);
            AddDatagram(*builtFlow, n, kept, time);
            builtFlow->GetPacketRows();
            if (n < test.before || n >= test.taken)
                continue;
            ASSERT_EQ(media->AddMediaPackets(*flow, payload, static_cast<int>(kPayload), 9000,
                                             "RTP Audio Data", time, 1),
                      1);
            const uint8_t* builtPayload = kept.back().get() + kFrame - kPayload;
            ASSERT_EQ(handed->AddPackets(builtFlow, builtPayload, static_cast<int>(kPayload), 9000,
                                         "RTP Audio Data", builtFlow->GetSourceAddress().c_str(),
                                         5004, builtFlow->GetDestAddress().c_str(), 5006, time, 1),
                      1);
        }
        ExpectSameRowContents(RowsOf(*media), RowsOf(*handed));
        EXPECT_EQ(media->GetDroppedRowCount(), handed->GetDroppedRowCount());
        EXPECT_EQ(media->GetFlowCount(), 1u);
        EXPECT_EQ(flow->GetUserCount(), 1u);
        // The rows the flow keeps, and those its late window dropped.
        EXPECT_EQ(flow->GetDroppedRowCount(), builtFlow->GetDroppedRowCount());
        EXPECT_EQ(flow->GetPacketRows().GetCount(), builtFlow->GetPacketRows().GetCount());
        if (test.kept > 0) {
            EXPECT_GT(flow->GetPacketRows().GetCount(), 0u);
        }
        if (test.kept > 16) {
            EXPECT_GT(flow->GetDroppedRowCount(), 0u);
        }
    }
}

// A datagram whose waiting rows are not just its frame and UDP rows under the flow's own
// addresses, ports, time and adapter, with the message inside the frame, has its rows built as
// for any other message: the call keeps the rows, numbers, counts and times it would keep when
// the flow's rows were built and handed on one by one.
struct Datagram {
    const uint8_t* payload = nullptr;
    CClock_Time time;
    int adapter = 1;
};

std::shared_ptr<const uint8_t[]> NewFrame(int n,
                                          std::vector<std::shared_ptr<const uint8_t[]>>& kept) {
    auto bytes = std::make_shared_for_overwrite<uint8_t[]>(kFrame);
    for (size_t at = 0; at < kFrame; ++at)
        bytes[at] = static_cast<uint8_t>(n * 7 + at);
    kept.push_back(std::move(bytes));
    return kept.back();
}

// Datagram `n`'s frame row and, unless `udp` is false, its UDP row with the given ports.
Datagram WaitRows(CAPO& flow, int n, std::vector<std::shared_ptr<const uint8_t[]>>& kept,
                  bool udp = true, int udpSource = 5004, int udpDest = 5006) {
    Datagram d;
    d.time.SetTime(1'000'000 + n * 20'000);
    const std::shared_ptr<const uint8_t[]> frame = NewFrame(n, kept);
    ++flow.totalDatagrams;
    flow.AddDatagramRow(RowBytes(frame, frame.get(), kFrame), LAYER_IP_DATA, "IP Data", 5004, 5006,
                        d.time, 1);
    if (udp)
        flow.AddDatagramRow(RowBytes(frame, frame.get() + 34, kFrame - 34), LAYER_UDP_DATA, "UDP",
                            udpSource, udpDest, d.time, 1);
    d.payload = frame.get() + kFrame - kPayload;
    return d;
}

TEST_F(MediaDatagramRowsTest, UnusualDatagramsKeepTheRowsOfRowsHandedOnOneByOne) {
    using Kept = std::vector<std::shared_ptr<const uint8_t[]>>;
    struct Case {
        const char* name;
        Datagram (*shape)(CAPO&, int, Kept&);
        const char* source = "10.0.0.1";
        const char* dest = "10.0.0.2";
    };
    const std::vector<Case> cases = {
        {"the usual datagram",
         [](CAPO& flow, int n, Kept& kept) { return WaitRows(flow, n, kept); }},
        {"only the frame's row waits",
         [](CAPO& flow, int n, Kept& kept) { return WaitRows(flow, n, kept, false); }},
        {"the UDP row names other ports",
         [](CAPO& flow, int n, Kept& kept) { return WaitRows(flow, n, kept, true, 6000, 6002); }},
        {"the message lies outside the frame",
         [](CAPO& flow, int n, Kept& kept) {
             Datagram d = WaitRows(flow, n, kept);
             d.payload = NewFrame(n + 1000, kept).get() + kFrame - kPayload;
             return d;
         }},
        {"the message comes at another time",
         [](CAPO& flow, int n, Kept& kept) {
             Datagram d = WaitRows(flow, n, kept);
             d.time.SetTime(d.time.GetTime() + 1);
             return d;
         }},
        {"the message comes on another adapter",
         [](CAPO& flow, int n, Kept& kept) {
             Datagram d = WaitRows(flow, n, kept);
             d.adapter = 2;
             return d;
         }},
        {"a flow without addresses",
         [](CAPO& flow, int n, Kept& kept) { return WaitRows(flow, n, kept); }, "", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto media = std::make_shared<CDataConnection>();
        auto handed = std::make_shared<CDataConnection>();
        auto flow = std::make_shared<CAPO>(test.source, 5004, test.dest, 5006, 17, nullptr);
        auto builtFlow = std::make_shared<CAPO>(test.source, 5004, test.dest, 5006, 17, nullptr);
        Kept kept;
        for (int n = 0; n < 6; ++n) {
            const Datagram d = test.shape(*flow, n, kept);
            const Datagram built = test.shape(*builtFlow, n, kept);
            builtFlow->GetPacketRows();
            flow->traffic.ipDatagrams = builtFlow->traffic.ipDatagrams = 1;
            flow->traffic.udpBytes = builtFlow->traffic.udpBytes = 80 + n;
            ASSERT_EQ(media->AddMediaPackets(*flow, d.payload, static_cast<int>(kPayload), 9000,
                                             "RTP Audio Data", d.time, d.adapter),
                      1);
            ASSERT_EQ(handed->AddPackets(builtFlow, built.payload, static_cast<int>(kPayload), 9000,
                                         "RTP Audio Data", builtFlow->GetSourceAddress().c_str(),
                                         5004, builtFlow->GetDestAddress().c_str(), 5006,
                                         built.time, built.adapter),
                      1);
        }
        const std::vector<CPacketRow> rows = RowsOf(*media);
        EXPECT_GE(rows.size(), 12u);
        ExpectSameRowContents(rows, RowsOf(*handed));
        EXPECT_EQ(media->GetDroppedRowCount(), handed->GetDroppedRowCount());
        EXPECT_EQ(media->GetTraffic().ipDatagrams, 6u);
        EXPECT_EQ(media->GetTraffic().udpBytes, handed->GetTraffic().udpBytes);
        EXPECT_EQ(media->GetFirstPacketTime().GetTime(), handed->GetFirstPacketTime().GetTime());
        EXPECT_EQ(media->GetLastPacketTime().GetTime(), handed->GetLastPacketTime().GetTime());
        EXPECT_EQ(media->GetLastRowValue(), handed->GetLastRowValue());
        EXPECT_EQ(flow->GetPacketRows().GetCount(), 0u);
    }
}

TEST_F(MediaDatagramRowsTest, AFlowNoSharedPointerHoldsGivesNothing) {
    auto media = std::make_shared<CDataConnection>();
    CAPO flow("10.0.0.1", 5004, "10.0.0.2", 5006, 17, nullptr);
    std::vector<std::shared_ptr<const uint8_t[]>> kept;
    CClock_Time time;
    const uint8_t* payload = AddDatagram(flow, 0, kept, time);
    EXPECT_EQ(media->AddMediaPackets(flow, payload, static_cast<int>(kPayload), 9000,
                                     "RTP Audio Data", time, 1),
              0);
    EXPECT_EQ(media->GetPacketRows().GetCount(), 0u);
    EXPECT_EQ(media->GetFlowCount(), 0u);
    // The flow's rows stay where they were.
    EXPECT_EQ(flow.GetPacketRows().GetCount(), 2u);
}

} // namespace
