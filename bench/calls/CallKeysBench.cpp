// The per-packet look-ups of the call model: the media analyzers' address list and the H.323
// analyzers' call list, with many calls listed.

#include "calls/AddressList.h"
#include "calls/H323CallList.h"
#include "calls/VoIPCall.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Address(int index) {
    return "10." + std::to_string(index / 65536 % 256) + "." + std::to_string(index / 256 % 256) +
           "." + std::to_string(index % 256);
}

void BM_RtpAddressListFind(benchmark::State& state) {
    CAddressList list("RTP");
    std::vector<std::shared_ptr<CVoIPCall>> calls;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        calls.push_back(std::make_shared<CVoIPCall>());
        list.AddByAddress(Address(i), 16384, calls.back());
    }
    const std::string probe = Address(count / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.FindByAddress(probe, 16384));
    list.ClearUnlocked();
}
BENCHMARK(BM_RtpAddressListFind)->Arg(100)->Arg(10000);

void BM_H323CallListFindWithCallRef(benchmark::State& state) {
    CH323CallList list;
    std::vector<std::shared_ptr<CVoIPCall>> calls;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        calls.push_back(std::make_shared<CVoIPCall>());
        list.AddWithCallRef(calls.back(), Address(i), 1720, "192.0.2.1", 1720, i);
    }
    const std::string probe = Address(count / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.FindWithCallRef("192.0.2.1", 1720, probe, 1720, count / 2));
    list.Clear();
}
BENCHMARK(BM_H323CallListFindWithCallRef)->Arg(100)->Arg(10000);

} // namespace
