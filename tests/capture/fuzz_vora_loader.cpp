// Replays arbitrary bytes as a native capture file: the loader must count or skip every bad
// record and never read outside a record.
#include "capture/Loaders.h"
#include "core/Queue.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_vora_loader." + std::to_string(getpid()) + ".Vora";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    CIPQueue queue("Fuzz Queue");
    g_StopRequested = false;
    LoadCaptureFileToQueue(path, queue, nullptr);
    std::remove(path.c_str());
    while (auto frame = queue.RemoveHead()) {
        if (frame->GetLength() > 65536)
            __builtin_trap();
    }
    return 0;
}
