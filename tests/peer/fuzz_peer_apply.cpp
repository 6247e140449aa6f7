// Applies arbitrary peer documents with every walker to fresh peers, a threshold record and the
// watch map: whatever the text, no crash; the operator's own watch stays; the peer holds no
// more watches than its document names, and none after a withdrawal; no trap
// target is ever taken that would reach more than one host.
#include "capture/WatchLists.h"
#include "media/AlarmThresholds.h"
#include "peer/PeerObject.h"
#include "peerxml/PeerFabric.h"

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kOperatorWatch = "operator-watch";

bool TakesSeveralHosts(const std::string& destination) {
    in_addr parsed{};
    if (inet_pton(AF_INET, destination.c_str(), &parsed) != 1)
        return !destination.empty();
    const uint32_t host = ntohl(parsed.s_addr);
    return host == 0 || host == 0xFFFFFFFFu || (host >> 28) >= 0xE;
}

void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPeerFabric reader;
    if (!reader.ParseDocument(text))
        return 0;
    const CPeerObject::Handle publisher = CPeerObject::Create(nullptr, "b", "127.0.0.3", "B");
    const CPeerObject::Handle peer = CPeerObject::Create(nullptr, "a", "127.0.0.2", "A");
    ReplaceLocalWatches({kOperatorWatch});
    CAlarmThresholds thresholds;

    reader.ApplyStatus(*peer);
    reader.ApplyCallStatus(*peer);
    reader.ApplyWatches(*peer, true);
    if (PeerWatches(peer).size() > static_cast<size_t>(reader.GetCount(CPeerFabric::SETWATCH)))
        Fail("more watches than the document names", text);
    reader.ApplyEvents(*publisher, *peer, thresholds);
    reader.RemoveEvents(*publisher, *peer, thresholds);
    if (TakesSeveralHosts(peer->GetSNMPSettings().destination))
        Fail("a trap target of several hosts", peer->GetSNMPSettings().destination);
    reader.ApplyWatches(*peer, false);
    if (reader.GetCount(CPeerFabric::CALLSTATUS) == 1 &&
        reader.GetCount(CPeerFabric::WATCHES) == 1 && !PeerWatches(peer).empty())
        Fail("watches left after a withdrawal", text);
    if (LocalWatches() != std::vector<std::string>{kOperatorWatch})
        Fail("the operator's watch was touched", text);
    ReplacePeerWatches(peer, {});
    return 0;
}
