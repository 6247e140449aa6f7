#pragma once

#include "calls/DataConnection.h"
#include "capture/PacketRows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

// What the tests of a connection's rows share: its rows read back, and two connections' rows
// compared by what they hold (the moment each was stored may differ).

inline std::vector<CPacketRow> RowsOf(const CDataConnection& connection) {
    std::vector<CPacketRow> rows;
    connection.ForEachRow([&](const CPacketRow& row) { rows.push_back(row); });
    return rows;
}

inline void ExpectSameRowContents(const std::vector<CPacketRow>& rows,
                                  const std::vector<CPacketRow>& expected) {
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const CPacketRow& row = rows[i];
        const CPacketRow& given = expected[i];
        EXPECT_EQ(row.sequenceNumber, given.sequenceNumber);
        EXPECT_EQ(row.packetType, given.packetType);
        EXPECT_EQ(row.adapterNumber, given.adapterNumber);
        EXPECT_EQ(row.sourcePort, given.sourcePort);
        EXPECT_EQ(row.destPort, given.destPort);
        EXPECT_EQ(row.captureTime.GetTime(), given.captureTime.GetTime());
        EXPECT_EQ(row.SourceAddress(), given.SourceAddress());
        EXPECT_EQ(row.DestAddress(), given.DestAddress());
        EXPECT_EQ(row.description.str(), given.description.str());
        EXPECT_EQ(row.bytes.Copy(), given.bytes.Copy());
        if (::testing::Test::HasFailure())
            return;
    }
}
