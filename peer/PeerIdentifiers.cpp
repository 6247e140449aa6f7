#include "peer/PeerIdentifiers.h"

#include "core/TextHelpers.h"
#include "peer/PeerObject.h"
#include "platform/StrFormat.h"

#include <arpa/inet.h>

#include <chrono>
#include <random>

namespace {

std::mt19937& Generator() {
    thread_local std::mt19937 generator = [] {
        std::random_device entropy;
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
        return std::mt19937(seed);
    }();
    return generator;
}

uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

int PeerRandomInRange(int low, int high) {
    std::uniform_int_distribution<int> distribution(low, high);
    return distribution(Generator());
}

uint32_t PeerAddressValue(const std::string& address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) == 1)
        return ntohl(parsed.s_addr);
    uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : address) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string MakeBranchParam(const CPeerObject& peer) {
    const int r1 = PeerRandomInRange(1, 65535);
    const int r2 = PeerRandomInRange(1, 65535);
    const int r3 = PeerRandomInRange(1, 65535);
    const uint32_t ticks = TickCount();
    return StrFormat("z9hG4bK%x%x%x%x%x%x", PeerAddressValue(peer.GetAddress()),
                     static_cast<unsigned>(peer.GetPort()), ticks, r3, r2, r1);
}

std::string MakeLocalTag() {
    const int a = PeerRandomInRange(1, 65535);
    const int b = PeerRandomInRange(1, 65535);
    const int c = PeerRandomInRange(1, 65535);
    const int d = PeerRandomInRange(1, 65535);
    return StrFormat("%04x-%04x-%04x-%04x", a, b, c, d);
}

std::string MakeCallId(const std::string& targetId, uint32_t millisecondsOfDay) {
    const int third = PeerRandomInRange(1, 65535);
    const int first = PeerRandomInRange(1, 65535);
    return StrFormat("%04x-%08u-%04x-%s", first, millisecondsOfDay, third, targetId.c_str());
}

std::string MakeCallId(const std::string& targetId) {
    const int third = PeerRandomInRange(1, 65535);
    const uint32_t now = GetMillisecondsOfDay();
    const int first = PeerRandomInRange(1, 65535);
    return StrFormat("%04x-%08u-%04x-%s", first, now, third, targetId.c_str());
}
