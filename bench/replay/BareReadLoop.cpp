#include "bench/replay/BareReadLoop.h"

#include <pcap/pcap.h>

#include <chrono>

namespace {
// Where the loop leaves the sum of the bytes it read, so the compiler keeps the reads.
volatile unsigned g_readSink = 0;
} // namespace

bool TimeBareReadLoop(const std::string& path, BareReadFigures& figures, std::string& error) {
    figures = BareReadFigures{};
    char message[PCAP_ERRBUF_SIZE] = {};
    const auto begin = std::chrono::steady_clock::now();
    pcap_t* capture = pcap_open_offline(path.c_str(), message);
    if (capture == nullptr) {
        error = message;
        return false;
    }
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    int status = 0;
    // The sum of first bytes keeps the loop from reading headers only: the analyzer reads every
    // frame it takes, so the bare loop touches each one too.
    unsigned checksum = 0;
    while ((status = pcap_next_ex(capture, &header, &data)) == 1) {
        ++figures.frames;
        figures.bytes += header->caplen;
        if (header->caplen > 0)
            checksum += data[0];
    }
    if (status == PCAP_ERROR)
        error = pcap_geterr(capture);
    pcap_close(capture);
    figures.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    g_readSink = checksum;
    return status != PCAP_ERROR;
}
