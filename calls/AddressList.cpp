#include "calls/AddressList.h"

#include "calls/DataConnection.h"
#include "core/InstanceCounters.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/TimedLock.h"

#include <algorithm>

namespace {

constexpr const char* kSourceName = "AddressList";

unsigned Identity(const void* object) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(object));
}

} // namespace

CAddressList::CAddressList(std::string name) : m_name(std::move(name)) {
    BumpCounter(InstanceCounter::AddressListsCreated);
    LogDebug("Created Address List '%s'", m_name.c_str());
}

CAddressList::~CAddressList() {
    LogDebug("Deleting Address List '%s' with %d entries.", m_name.c_str(),
             static_cast<int>(m_entries.Size()));
    BumpCounter(InstanceCounter::AddressListsDeleted);
}

int CAddressList::Add(std::string_view key, const std::shared_ptr<CDataConnection>& connection) {
    if (!connection) {
        LogWarning("CAddressList : Could Not Add %s To %s - Call Is NULL", std::string(key).c_str(),
                   m_name.c_str());
        return 0;
    }
    if (connection->IsComplete()) {
        LogWarning("CAddressList : Could Not Add %s To %s - Call %08X Is Complete",
                   std::string(key).c_str(), m_name.c_str(), Identity(connection.get()));
        return 0;
    }
    if (key.empty()) {
        LogDebug("CAddressList : Empty key not added to %s", m_name.c_str());
        return 0;
    }
    auto lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogDebug("Error acquiring lock for %s list %s:%05d", m_name.c_str(), kSourceName, 118);
        return 0;
    }
    // The key's one copy is the map's own.
    if (!m_entries.Insert(key, connection))
        return 0;
    m_entriesMade.fetch_add(1, std::memory_order_release);
    BumpCounter(InstanceCounter::AddressListConnectionsAdded);
    return 1;
}

int CAddressList::Remove(std::string_view key) {
    if (key.empty())
        return 0;
    std::shared_ptr<CDataConnection> removed; // let go of after the lock
    auto lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogDebug("Error acquiring lock for %s list %s:%05d", m_name.c_str(), kSourceName, 169);
        return 0;
    }
    removed = m_entries.Erase(key);
    if (!removed) {
        // A call announcing an address asks for it to be removed first, nearly always in vain:
        // the key goes to the log as it is, without a copy.
        LogDebug("AddressList::Remove: The key '%.*s' does not exist in AddressList %s.",
                 static_cast<int>(key.size()), key.data(), m_name.c_str());
        return 0;
    }
    BumpCounter(InstanceCounter::AddressListConnectionsRemoved);
    lock.unlock();
    return 1;
}

int CAddressList::Remove(std::string_view key, const CDataConnection* owner) {
    if (key.empty() || owner == nullptr)
        return 0;
    std::shared_ptr<CDataConnection> removed;
    auto lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogDebug("Error acquiring lock for %s list %s:%05d", m_name.c_str(), kSourceName, 169);
        return 0;
    }
    const std::shared_ptr<CDataConnection>* found = m_entries.Find(key);
    if (found == nullptr) {
        // The key goes to the log as it is, without a copy.
        LogDebug("AddressList::Remove: The key '%.*s' does not exist in AddressList %s.",
                 static_cast<int>(key.size()), key.data(), m_name.c_str());
        return 0;
    }
    if (found->get() != owner)
        return 0;
    removed = m_entries.Erase(key);
    BumpCounter(InstanceCounter::AddressListConnectionsRemoved);
    lock.unlock();
    return 1;
}

int CAddressList::Replace(std::string_view oldKey, std::string_view newKey,
                          const std::shared_ptr<CDataConnection>& connection) {
    if (!connection || newKey.empty())
        return 0;
    if (connection->IsComplete()) {
        LogWarning("CAddressList : Could Not Add %s To %s - Call %08X Is Complete",
                   std::string(newKey).c_str(), m_name.c_str(), Identity(connection.get()));
        return 0;
    }
    std::shared_ptr<CDataConnection> removed;
    auto lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("Error acquiring lock for %s list %s:%05d", m_name.c_str(), kSourceName, 204);
        return 0;
    }
    removed = m_entries.Erase(oldKey);
    if (!removed)
        return 0;
    m_entries.InsertOrAssign(newKey, connection);
    m_entriesMade.fetch_add(1, std::memory_order_release);
    lock.unlock();
    return 1;
}

std::shared_ptr<CDataConnection> CAddressList::Find(std::string_view key) {
    auto lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogDebug("Error acquiring lock for %s list %s:%05d", m_name.c_str(), kSourceName, 253);
        return nullptr;
    }
    const std::shared_ptr<CDataConnection>* found = m_entries.Find(key);
    if (found == nullptr || !*found || (*found)->IsComplete())
        return nullptr;
    return *found;
}

std::shared_ptr<CDataConnection> CAddressList::FindByAddress(const std::string& address, int port) {
    return Find(KeyBuffer::Address(address, port).View());
}

std::shared_ptr<CVoIPCall> CAddressList::FindCallByAddress(const std::string& address, int port) {
    return ShareAsCall(FindByAddress(address, port));
}

std::shared_ptr<CDataConnection> CAddressList::FindByAddressPair(const std::string& sourceAddress,
                                                                 int sourcePort,
                                                                 const std::string& destAddress,
                                                                 int destPort) {
    return Find(KeyBuffer::Pair(sourceAddress, sourcePort, destAddress, destPort).View());
}

int CAddressList::AddByAddress(const std::string& address, int port,
                               const std::shared_ptr<CDataConnection>& connection) {
    return Add(KeyBuffer::Address(address, port).View(), connection);
}

int CAddressList::RemoveByAddress(const std::string& address, int port) {
    return Remove(KeyBuffer::Address(address, port).View());
}

void CAddressList::ClearUnlocked() {
    m_entries.Clear();
}

std::vector<std::shared_ptr<CVoIPCall>> CAddressList::CallSnapshot() {
    std::vector<AddressKeyTable::Value> entries;
    {
        auto lock = LockOrWait(m_lock, kLockTimeout);
        if (!lock.owns_lock())
            return {};
        entries = m_entries.Values();
    }
    std::vector<std::shared_ptr<CVoIPCall>> calls;
    for (AddressKeyTable::Value& entry : entries) {
        std::shared_ptr<CVoIPCall> call = ShareAsCall(std::move(entry));
        if (call && std::find(calls.begin(), calls.end(), call) == calls.end())
            calls.push_back(std::move(call));
    }
    return calls;
}

size_t CAddressList::GetCount() {
    auto lock = LockOrWait(m_lock, kLockTimeout);
    return lock.owns_lock() ? m_entries.Size() : 0;
}

namespace {

int64_t CurrentRtpChannels() {
    return static_cast<int64_t>(RTPAddressList().GetCount());
}

int64_t CurrentRtcpChannels() {
    return static_cast<int64_t>(RTCPAddressList().GetCount());
}

} // namespace

CAddressList& RTPAddressList() {
    static CAddressList* list = [] {
        KeepFlowListAlive();
        static CAddressList instance("RTP");
        SetStatisticsFigureSource(StatisticsFigure::CurrentRtpChannels, &CurrentRtpChannels);
        return &instance;
    }();
    return *list;
}

CAddressList& RTCPAddressList() {
    static CAddressList* list = [] {
        KeepFlowListAlive();
        static CAddressList instance("RTCP");
        SetStatisticsFigureSource(StatisticsFigure::CurrentRtcpChannels, &CurrentRtcpChannels);
        return &instance;
    }();
    return *list;
}

CAddressList& RTSPAddressList() {
    KeepFlowListAlive();
    static CAddressList list("RTSP");
    return list;
}

CAddressList& SkinnyAddressList() {
    KeepFlowListAlive();
    static CAddressList list("Skinny");
    return list;
}
