#include "tests/kit/CaptureFilter.h"

#include <pcap/pcap.h>

#include <memory>

namespace testkit {

int64_t FilterCapture(const std::filesystem::path& from, const std::filesystem::path& to,
                      const std::string& filter) {
    char error[PCAP_ERRBUF_SIZE] = {};
    const std::unique_ptr<pcap_t, decltype(&pcap_close)> input(
        pcap_open_offline(from.c_str(), error), &pcap_close);
    if (!input)
        return -1;
    bpf_program program{};
    if (pcap_compile(input.get(), &program, filter.c_str(), 1, PCAP_NETMASK_UNKNOWN) != 0)
        return -1;
    const std::unique_ptr<bpf_program, decltype(&pcap_freecode)> compiled(&program, &pcap_freecode);
    const std::unique_ptr<pcap_dumper_t, decltype(&pcap_dump_close)> output(
        pcap_dump_open(input.get(), to.c_str()), &pcap_dump_close);
    if (!output)
        return -1;
    int64_t written = 0;
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    while (pcap_next_ex(input.get(), &header, &data) == 1) {
        if (pcap_offline_filter(&program, header, data) == 0)
            continue;
        pcap_dump(reinterpret_cast<u_char*>(output.get()), header, data);
        ++written;
    }
    return written;
}

} // namespace testkit
