// The packet rows of calls: storing a datagram's three rows (the frame, the UDP datagram and
// the payload, windows on one captured buffer) in one of many calls' lists in turn, as the IP
// thread does with many calls up at once, and reading a call's rows back as its capture file
// and traces do, with the row spool (where a list's filled blocks behind its last go) and
// without. Reports the bytes a row takes in memory in its list.
#include "capture/PacketRows.h"
#include "capture/RowSpool.h"
#include "core/Clock_Time.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr size_t kFrameBytes = 214; // a G.711 frame of 20 ms
constexpr size_t kLinkAndIp = 34;
constexpr size_t kUdpHeader = 8;
// A call keeps the rows of each stream's first hundred datagrams.
constexpr int kDatagramsPerList = 100;

// Appends the rows of one datagram, as the flow and the call make them.
void StoreDatagram(CPacketRows& rows, const RowAddressesRef& addresses, int64_t micros) {
    std::shared_ptr<uint8_t[]> frame = std::make_shared_for_overwrite<uint8_t[]>(kFrameBytes);
    frame[0] = static_cast<uint8_t>(micros);
    const std::shared_ptr<const uint8_t[]> shared = std::move(frame);
    const uint8_t* data = shared.get();
    CClock_Time time;
    time.SetTime(micros);
    const int32_t first = static_cast<int32_t>(rows.GetCount());
    rows.Emplace(first, 2001, RowBytes(shared, data, kFrameBytes), "IP Data", addresses, 20000,
                 30000, time, 0);
    rows.Emplace(first + 1, 4001, RowBytes(shared, data + kLinkAndIp, kFrameBytes - kLinkAndIp),
                 "UDP", addresses, 20000, 30000, time, 0);
    const size_t payload = kLinkAndIp + kUdpHeader;
    rows.Emplace(first + 2, 9000, RowBytes(shared, data + payload, kFrameBytes - payload),
                 "RTP Audio", addresses, 20000, 30000, time, 0);
}

// The row spool enabled in the system's temporary folder for as long as it lives, when asked:
// written in place, or behind as the program's is.
class SpoolWhile {
public:
    explicit SpoolWhile(bool enabled, RowSpool::Writes writes = RowSpool::Writes::InPlace)
        : m_enabled(enabled) {
        if (m_enabled && writes == RowSpool::Writes::Behind)
            EnableRowSpool(RowSpool::DefaultFolder(), RowSpool::kSegmentBytes,
                           RowSpool::kBehindTailBytes, writes);
        else if (m_enabled)
            EnableRowSpool();
    }
    SpoolWhile(const SpoolWhile&) = delete;
    SpoolWhile& operator=(const SpoolWhile&) = delete;
    ~SpoolWhile() {
        if (m_enabled)
            DisableRowSpool();
    }

private:
    bool m_enabled;
};

// Hands one datagram a turn to the calls' lists in turn, `store(rows, addresses, micros)`; a
// call that kept its hundred datagrams ends and another takes its place.
template <class Store>
void StoreInTurn(benchmark::State& state, std::vector<CPacketRows>& lists, Store store) {
    const RowAddressesRef addresses = RowAddresses::Make("10.0.0.1", "10.0.0.2");
    size_t next = 0;
    int64_t micros = 1'000'000;
    for (auto _ : state) {
        CPacketRows& rows = lists[next];
        if (rows.GetCount() >= 3 * kDatagramsPerList)
            rows.RemoveAll();
        store(rows, addresses, micros++);
        next = next + 1 == lists.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3);
}

void StoreRowsOfManyCalls(benchmark::State& state, bool spooled,
                          RowSpool::Writes writes = RowSpool::Writes::InPlace) {
    const SpoolWhile spool(spooled, writes);
    std::vector<CPacketRows> lists(static_cast<size_t>(state.range(0)));
    StoreInTurn(state, lists, StoreDatagram);
    size_t rowCount = 0;
    size_t records = 0;
    for (const CPacketRows& rows : lists) {
        rowCount += rows.GetCount();
        records += rows.GetRecordCount() - rows.GetSpilledRecordCount();
    }
    state.counters["bytes_per_row"] =
        rowCount == 0 ? 0.0
                      : static_cast<double>(records * CPacketRows::RecordBytes()) /
                            static_cast<double>(rowCount);
}

void BM_StoreRowsOfManyCalls(benchmark::State& state) {
    StoreRowsOfManyCalls(state, false);
}
BENCHMARK(BM_StoreRowsOfManyCalls)->Arg(1)->Arg(1000)->Arg(10000);

void BM_StoreSpooledRowsOfManyCalls(benchmark::State& state) {
    StoreRowsOfManyCalls(state, true);
}
BENCHMARK(BM_StoreSpooledRowsOfManyCalls)->Arg(1)->Arg(1000)->Arg(10000);

// The spool as the program has it: its filled tails written by a thread of its own.
void BM_StoreRowsSpooledBehindOfManyCalls(benchmark::State& state) {
    StoreRowsOfManyCalls(state, true, RowSpool::Writes::Behind);
}
BENCHMARK(BM_StoreRowsSpooledBehindOfManyCalls)->Arg(1)->Arg(1000)->Arg(10000);

// A datagram's three rows handed to one of many calls' lists at once, as a call stores each
// media datagram it keeps, with the program's spool.
void BM_AppendDatagramsOfManyCalls(benchmark::State& state) {
    const SpoolWhile spool(true, RowSpool::Writes::Behind);
    std::vector<CPacketRows> lists(static_cast<size_t>(state.range(0)));
    StoreInTurn(state, lists,
                [](CPacketRows& rows, const RowAddressesRef& addresses, int64_t micros) {
                    std::shared_ptr<uint8_t[]> frame =
                        std::make_shared_for_overwrite<uint8_t[]>(kFrameBytes);
                    frame[0] = static_cast<uint8_t>(micros);
                    const std::shared_ptr<const uint8_t[]> shared = std::move(frame);
                    const uint8_t* data = shared.get();
                    CClock_Time time;
                    time.SetTime(micros);
                    const auto first = static_cast<int32_t>(rows.GetCount());
                    const size_t payload = kLinkAndIp + kUdpHeader;
                    CPacketRows::DatagramRow datagram[] = {
                        {first, 2001, RowDescription::OfLiteral("IP Data"), data, kFrameBytes},
                        {first + 1, 4001, RowDescription::OfLiteral("UDP"), data + kLinkAndIp,
                         kFrameBytes - kLinkAndIp},
                        {first + 2, 9000, RowDescription::OfLiteral("RTP Audio"), data + payload,
                         kFrameBytes - payload},
                    };
                    rows.AppendDatagram(shared, {addresses, time, 0, 20000, 30000}, datagram);
                });
}
BENCHMARK(BM_AppendDatagramsOfManyCalls)->Arg(1000)->Arg(10000);

// One call's rows, a hundred datagrams of them.
void FillCall(CPacketRows& rows) {
    const RowAddressesRef addresses = RowAddresses::Make("10.0.0.1", "10.0.0.2");
    for (int i = 0; i < kDatagramsPerList; ++i)
        StoreDatagram(rows, addresses, 1'000'000 + i * 20'000);
}

// Arg 1: with the spool, from which the walk reads the filled blocks back.
void BM_WalkRows(benchmark::State& state) {
    const SpoolWhile spool(state.range(0) != 0);
    CPacketRows rows;
    FillCall(rows);
    for (auto _ : state) {
        size_t bytes = 0;
        for (std::optional<CPacketRow> row = rows.First(); row; row = rows.Next())
            bytes += row->bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows.GetCount()));
}
BENCHMARK(BM_WalkRows)->Arg(0)->Arg(1);

void BM_VisitRows(benchmark::State& state) {
    const SpoolWhile spool(state.range(0) != 0);
    CPacketRows rows;
    FillCall(rows);
    for (auto _ : state) {
        size_t bytes = 0;
        rows.ForEach([&bytes](const CPacketRow& row) { bytes += row.bytes.size(); });
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows.GetCount()));
}
BENCHMARK(BM_VisitRows)->Arg(0)->Arg(1);

// A call's rows taken from the head as they come, as a call takes a flow's.
void BM_TakeRowsFromTheHead(benchmark::State& state) {
    CPacketRows rows;
    const RowAddressesRef addresses = RowAddresses::Make("10.0.0.1", "10.0.0.2");
    int64_t micros = 1'000'000;
    for (auto _ : state) {
        StoreDatagram(rows, addresses, micros++);
        while (std::optional<CPacketRow> row = rows.RemoveHead())
            benchmark::DoNotOptimize(row->sequenceNumber);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3);
}
BENCHMARK(BM_TakeRowsFromTheHead);

} // namespace
