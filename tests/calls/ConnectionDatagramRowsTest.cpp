// A connection stores the flow's waiting rows of the datagram in hand and its message's row in
// one step: the rows, their numbers and the rows dropped at the bound are those it stores when
// the flow's rows were built first and are handed on one by one, whatever the message shares
// with the datagram.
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
#include <string>
#include <vector>

namespace {

constexpr size_t kFrame = 120;
constexpr size_t kPayload = 54;

struct Case {
    const char* name;
    bool payloadOutside; // the message's bytes are a copy, not a part of the frame
    int adapterOffset;   // the message's adapter against the datagram's
    int portOffset;      // the message's ports against the datagram's
};

// Sends `datagrams` datagrams of a flow to `connection`: the IP and UDP rows waiting in the
// flow, built into its list first when `built`, then the message.
void Send(CDataConnection& connection, const std::shared_ptr<CAPO>& flow, const Case& test,
          int datagrams, bool built) {
    for (int n = 0; n < datagrams; ++n) {
        auto bytes = std::make_shared_for_overwrite<uint8_t[]>(kFrame);
        for (size_t at = 0; at < kFrame; ++at)
            bytes[at] = static_cast<uint8_t>(n + at);
        const std::shared_ptr<const uint8_t[]> frame = std::move(bytes);
        CClock_Time time;
        time.SetTime(1'000'000 + n * 20'000);
        ++flow->totalDatagrams;
        flow->AddDatagramRow(RowBytes(frame, frame.get(), kFrame), LAYER_IP_DATA, "IP Data", 5004,
                             5006, time, 1);
        flow->AddDatagramRow(RowBytes(frame, frame.get() + 34, kFrame - 34), LAYER_UDP_DATA, "UDP",
                             5004, 5006, time, 1);
        if (built)
            flow->GetPacketRows();
        std::vector<uint8_t> copy(frame.get() + kFrame - kPayload, frame.get() + kFrame);
        const uint8_t* payload =
            test.payloadOutside ? copy.data() : frame.get() + kFrame - kPayload;
        connection.AddPackets(flow, payload, static_cast<int>(kPayload), 9000, "RTP Audio",
                              flow->GetSourceAddress().c_str(), 5004 + test.portOffset,
                              flow->GetDestAddress().c_str(), 5006 + test.portOffset, time,
                              1 + test.adapterOffset);
    }
}

using ConnectionDatagramRowsTest = testkit::CallsTest;

TEST_F(ConnectionDatagramRowsTest, RowsStoredAtOnceAreTheRowsHandedOnOneByOne) {
    const std::vector<Case> cases = {
        {"the message a part of the frame", false, 0, 0},
        {"the message's bytes a copy", true, 0, 0},
        {"the message from another adapter", false, 1, 0},
        {"the message naming other ports", false, 0, 2},
    };
    // Past the bound: the connection drops rows after its first ones as it stores.
    const int datagrams =
        static_cast<int>(CDataConnection::kHeadRows + CDataConnection::kTailRows) / 3 + 40;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto atOnce = std::make_shared<CDataConnection>();
        auto oneByOne = std::make_shared<CDataConnection>();
        auto flow = std::make_shared<CAPO>("10.0.0.1", 5004, "10.0.0.2", 5006, 17, nullptr);
        auto builtFlow = std::make_shared<CAPO>("10.0.0.1", 5004, "10.0.0.2", 5006, 17, nullptr);
        Send(*atOnce, flow, test, datagrams, false);
        Send(*oneByOne, builtFlow, test, datagrams, true);

        EXPECT_EQ(atOnce->GetDroppedRowCount(), oneByOne->GetDroppedRowCount());
        EXPECT_GT(atOnce->GetDroppedRowCount(), 0u);
        // Only the moment each row was stored differs.
        ExpectSameRowContents(RowsOf(*atOnce), RowsOf(*oneByOne));
        if (HasFailure())
            return;
        // The flows keep no rows once the connection took them.
        EXPECT_EQ(flow->GetPacketRows().GetCount(), 0u);
    }
}

} // namespace
