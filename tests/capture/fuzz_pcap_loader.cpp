// Any bytes as a libpcap or pcapng file to import: what libpcap hands over, the import must
// count, turn into Ethernet frames and queue without reading outside a record; every frame it
// counts as imported is in the queue.
#include "capture/Loaders.h"
#include "core/Queue.h"
#include "tests/kit/FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Nothing drains the queue here, so the import must never wait for room in it.
    static const bool unbounded = (SetLoaderQueueMark(std::numeric_limits<size_t>::max()), true);
    (void)unbounded;
    const std::string path = testkit::FuzzFolder::Write("import.pcap", data, size).string();
    CIPQueue queue("Fuzz Queue");
    g_StopRequested = false;
    LoadFrameCounts counts;
    const int result = LoadEtherealFileToQueue(path, queue, nullptr, &counts);
    if (result == LOAD_CANNOT_OPEN || counts.imported > counts.read)
        std::abort();
    int64_t queued = 0;
    while (auto frame = queue.RemoveHead()) {
        ++queued;
        if (frame->GetLength() > 65536)
            std::abort();
    }
    if (queued != counts.imported)
        std::abort();
    return 0;
}
