#include "capture/PCapAdapters.h"

#include "core/Log.h"
#include "platform/StrFormat.h"

#include <pcap/pcap.h>

#include <netinet/in.h>
#include <sys/socket.h>

CPCapAdapters PCapAdapterList;
int NoCaptureAdapters = 0;

namespace {

// Steps a list position: the element at `position`, with `position` moved on (-1 at the end).
template <class T>
const T* Step(const std::vector<T>& items, int& position) {
    if (position < 0 || position >= static_cast<int>(items.size())) {
        position = -1;
        return nullptr;
    }
    const T* item = &items[static_cast<size_t>(position)];
    ++position;
    if (position >= static_cast<int>(items.size()))
        position = -1;
    return item;
}

} // namespace

CPCapAdapter::CPCapAdapter(const pcap_if* device) : m_device(device) {
    if (device == nullptr)
        return;
    for (const pcap_addr* entry = device->addresses; entry != nullptr; entry = entry->next) {
        // Only IPv4 entries carry a dotted address; the others (IPv6, link layer) are skipped.
        if (entry->addr == nullptr || entry->addr->sa_family != AF_INET)
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry->addr);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&in->sin_addr.s_addr);
        m_addresses.insert(m_addresses.begin(),
                           StrFormat("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]));
    }
}

const char* CPCapAdapter::GetDeviceName() const {
    return m_device != nullptr ? m_device->name : nullptr;
}

const char* CPCapAdapter::GetDescription() const {
    return m_device != nullptr ? m_device->description : nullptr;
}

const std::string* CPCapAdapter::GetAddressAt(int index) const {
    if (index < 0 || index >= GetAddressCount())
        return nullptr;
    return &m_addresses[static_cast<size_t>(index)];
}

const std::string* CPCapAdapter::GetFirstAddress(int& position) const {
    position = 0;
    return Step(m_addresses, position);
}

const std::string* CPCapAdapter::GetNextAddress(int& position) const {
    return Step(m_addresses, position);
}

CPCapAdapters::~CPCapAdapters() {
    Clear();
}

void CPCapAdapters::Clear() {
    m_adapters.clear();
    if (m_devices != nullptr)
        pcap_freealldevs(m_devices);
    m_devices = nullptr;
}

int CPCapAdapters::Load() {
    Clear();
    char error[PCAP_ERRBUF_SIZE] = {};
    if (pcap_findalldevs(&m_devices, error) != 0) {
        m_devices = nullptr;
        LogError("CPCapAdapters::Load: Error in pcap_findalldevs: %s", error);
        NoCaptureAdapters = 1;
        return 0;
    }
    if (m_devices == nullptr) {
        LogError("CPCapAdapters::Load: No interfaces found! Make sure libpcap is installed and "
                 "that Vantora may capture (root, or the CAP_NET_RAW and CAP_NET_ADMIN "
                 "capabilities).");
        NoCaptureAdapters = 1;
        return 0;
    }
    int withAddresses = 0;
    for (const pcap_if* device = m_devices; device != nullptr; device = device->next) {
        if (device->addresses != nullptr)
            ++withAddresses;
        m_adapters.push_back(std::make_unique<CPCapAdapter>(device));
    }
    NoCaptureAdapters = withAddresses == 0 ? 1 : 0;
    return 1;
}

CPCapAdapter* CPCapAdapters::GetAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_adapters[static_cast<size_t>(index)].get();
}

CPCapAdapter* CPCapAdapters::GetFirst(int& position) const {
    position = 0;
    return GetNext(position);
}

CPCapAdapter* CPCapAdapters::GetNext(int& position) const {
    const auto* item = Step(m_adapters, position);
    return item != nullptr ? item->get() : nullptr;
}
