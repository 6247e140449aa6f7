#include "peer/WanPeerList.h"

#include "core/Log.h"
#include "core/TextHelpers.h"
#include "core/ViewMessages.h"
#include "peer/PeerObject.h"
#include "platform/MessageBus.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// A line longer than this is no peer line (the rest of it is dropped with it).
constexpr std::size_t kMaxLineLength = 1022;
constexpr long kHighestPort = 65535;

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

bool IsReachedBy(const CPeerObject* group, const CWanPeerList::Entry& entry) {
    if (group == nullptr)
        return false;
    const std::vector<CPeerObject::Handle>& members = group->GetMembers();
    return std::any_of(members.begin(), members.end(), [&](const CPeerObject::Handle& member) {
        return member->GetContactAddress() == entry.address &&
               member->GetContactPort() == entry.port;
    });
}

} // namespace

bool CWanPeerList::ParseStaticPeerAddress(const std::string& line, std::string& name,
                                          std::string& address, std::string& port) {
    const std::string text = Trimmed(line);
    const std::size_t first = text.find(':');
    if (first == std::string::npos)
        return false;
    name = text.substr(0, first);
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    address = text.substr(first + 1, second - first - 1);
    port = text.substr(second + 1);
    if (address.empty() || !IsValidIPAddress(address.c_str()))
        return false;
    if (port.empty() || !IsAllDigits(port) || port.size() > 5)
        return false;
    const long value = std::strtol(port.c_str(), nullptr, 10);
    return value > 0 && value <= kHighestPort;
}

bool CWanPeerList::ParseEntry(const std::string& line, Entry& entry) {
    std::string port;
    if (!ParseStaticPeerAddress(line, entry.name, entry.address, port))
        return false;
    entry.port = std::atoi(port.c_str());
    return true;
}

bool CWanPeerList::HoldsAddress(const std::string& address) const {
    Entry entry;
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const std::string& line) {
        return ParseEntry(line, entry) && entry.address == address;
    });
}

int CWanPeerList::Load(const std::string& path, const CPeerObject* group, bool connect) {
    LogDebug("Loading Static WAN IP Addresses");
    std::ifstream file(path);
    if (!file)
        return 0;
    std::string line;
    while (std::getline(file, line)) {
        if (line.size() > kMaxLineLength)
            continue;
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        Entry entry;
        if (!ParseEntry(line, entry) || HoldsAddress(entry.address))
            continue;
        m_lines.push_back(line);
    }
    if (connect) {
        LogDebug("Connecting Static WAN IP Addresses");
        for (const Entry& entry : GetEntries()) {
            if (IsReachedBy(group, entry))
                continue;
            MessageBus::PostFrameMessage(PM_SEND_PEER_CONNECT, entry.port,
                                         std::make_shared<std::string>(entry.address));
        }
    }
    return 1;
}

int CWanPeerList::Save(const std::string& path, bool merge) {
    LogDebug("Saving Static Addresses");
    if (merge)
        Load(path, nullptr, false);
    std::ofstream file(path, std::ios::trunc);
    if (!file)
        return 0;
    for (const std::string& line : m_lines)
        file << line << "\n";
    file.close();
    return file ? 1 : 0;
}

bool CWanPeerList::Add(const std::string& line) {
    if (std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end())
        return false;
    m_lines.push_back(line);
    return true;
}

bool CWanPeerList::Remove(const std::string& line) {
    const auto found = std::find(m_lines.begin(), m_lines.end(), line);
    if (found == m_lines.end())
        return false;
    m_lines.erase(found);
    return true;
}

std::vector<CWanPeerList::Entry> CWanPeerList::GetEntries() const {
    std::vector<Entry> entries;
    for (const std::string& line : m_lines) {
        Entry entry;
        if (ParseEntry(line, entry))
            entries.push_back(std::move(entry));
    }
    return entries;
}
