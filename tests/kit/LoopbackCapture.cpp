#include "tests/kit/LoopbackCapture.h"

#include <pcap/pcap.h>

namespace testkit {

bool CanCaptureLoopback() {
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t* handle = pcap_open_live("lo", 128, 0, 10, error);
    if (handle == nullptr)
        return false;
    pcap_close(handle);
    return true;
}

} // namespace testkit
