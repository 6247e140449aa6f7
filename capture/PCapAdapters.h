#pragma once

#include <memory>
#include <string>
#include <vector>

struct pcap_if;

// One capture device of the adapter list, with the IPv4 address texts of its addresses.
class CPCapAdapter {
public:
    explicit CPCapAdapter(const pcap_if* device);

    // Null when the adapter has no device entry or the entry has no such text.
    const char* GetDeviceName() const;
    const char* GetDescription() const;

    // The address texts ("%d.%d.%d.%d") in reverse order of the device's address list.
    const std::string* GetAddressAt(int index) const;
    // Walks the address texts: position 0 starts; -1 means the end.
    const std::string* GetFirstAddress(int& position) const;
    const std::string* GetNextAddress(int& position) const;
    int GetAddressCount() const { return static_cast<int>(m_addresses.size()); }

private:
    const pcap_if* m_device; // not owned: lives in the list's device list
    std::vector<std::string> m_addresses;
};

// The capture devices as libpcap lists them. Owns the device list; everything read from it is
// valid until the next Load.
class CPCapAdapters {
public:
    CPCapAdapters() = default;
    ~CPCapAdapters();
    CPCapAdapters(const CPCapAdapters&) = delete;
    CPCapAdapters& operator=(const CPCapAdapters&) = delete;

    // 1 on success, 0 on failure; sets NoCaptureAdapters.
    int Load();
    void Clear();

    int GetCount() const { return static_cast<int>(m_adapters.size()); }
    CPCapAdapter* GetAt(int index) const;
    // The usual list walk: position 0 starts; -1 means the end.
    CPCapAdapter* GetFirst(int& position) const;
    CPCapAdapter* GetNext(int& position) const;

private:
    pcap_if* m_devices = nullptr;
    std::vector<std::unique_ptr<CPCapAdapter>> m_adapters;
};

extern CPCapAdapters PCapAdapterList;
// 1 when the last Load found no device with an address, or failed.
extern int NoCaptureAdapters;
