// Replays arbitrary bytes as a native capture file: the loader must count or skip every bad
// record and never read outside a record.
#include "capture/Loaders.h"
#include "core/Queue.h"
#include "tests/kit/FuzzFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = testkit::FuzzFolder::Write("replay.Vora", data, size).string();
    CIPQueue queue("Fuzz Queue");
    g_StopRequested = false;
    LoadCaptureFileToQueue(path, queue, nullptr);
    while (auto frame = queue.RemoveHead()) {
        if (frame->GetLength() > 65536)
            __builtin_trap();
    }
    return 0;
}
