// A subscription document from another peer, applied as a received SUBSCRIBE applies it: as
// alert and alarm thresholds with trap settings (taken, or withdrawn when the first byte's low
// bit is set) and as a call report request. No crash; a trap target that is not one host's
// address never becomes the subscriber's; what the subscriber then asks for writes a document
// the reader takes.
#include "media/AlarmThresholds.h"
#include "peer/PeerInstall.h"
#include "peer/PeerObject.h"
#include "peerxml/PeerFabric.h"

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool installed = (InstallPeerFabric(), true);
    (void)installed;
    if (size == 0)
        return 0;
    const bool withdraw = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const CPeerObject::Handle publisher = CPeerObject::Create("Vantora", "pub", "127.0.0.5");
    const CPeerObject::Handle subscriber = CPeerObject::Create(nullptr, "sub", "127.0.0.6");
    publisher->AddMember(subscriber);
    subscriber->GetSNMPSettings() = {0, 0, "public", "127.0.0.7", 162};
    CAlarmThresholds thresholds;
    std::string refused;
    publisher->ApplyEventsDocument(text, subscriber, thresholds, !withdraw, &refused);
    const std::string& destination = subscriber->GetSNMPSettings().destination;
    in_addr address{};
    if (destination != "127.0.0.7") {
        if (inet_pton(AF_INET, destination.c_str(), &address) != 1)
            __builtin_trap();
        const uint32_t host = ntohl(address.s_addr);
        if (host == 0 || host == 0xFFFFFFFFu || (host >> 28) >= 0xE)
            __builtin_trap();
    }
    subscriber->ApplyCallStatusDocument(text);
    std::string asked;
    publisher->BuildCallSummarySubscription(asked, subscriber.get());
    subscriber->GetAlarmThresholds() = thresholds;
    std::string events;
    publisher->BuildAlertAlarmSubscription(events, subscriber.get());
    CPeerFabric reader;
    // Values are written as they stand: a community or address with markup of its own may make
    // the trap part unreadable, so only a document without one must read back.
    if (subscriber->GetSNMPSettings().sendAlertTraps == 0 &&
        subscriber->GetSNMPSettings().sendAlarmTraps == 0 && !reader.ParseDocument(events))
        __builtin_trap();
    if (!reader.ParseDocument(asked))
        __builtin_trap();
    return 0;
}
