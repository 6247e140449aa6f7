#pragma once

#include "calls/AddressKeyTable.h"
#include "calls/MediaKeys.h"
#include "platform/SpinLock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CDataConnection;
class CVoIPCall;

// A named, locked map from an address key ("%s:%d" or "%s:%d::%s:%d") to the connection that
// announced it: the media analyzers find the call of a datagram here. The list holds a
// reference to each connection but a connection that has completed is never entered and is
// never found.
//
// Look-ups take a string_view so that the per-packet path formats its key on the stack.
class CAddressList {
public:
    static constexpr std::chrono::milliseconds kLockTimeout{2000};

    explicit CAddressList(std::string name);
    ~CAddressList();
    CAddressList(const CAddressList&) = delete;
    CAddressList& operator=(const CAddressList&) = delete;

    // 1 when the key was entered; an existing key keeps its connection.
    int Add(std::string_view key, const std::shared_ptr<CDataConnection>& connection);
    // 1 when the key was there and is gone.
    int Remove(std::string_view key);
    // Removes the key only while `owner` holds it, so that a call ending never takes away a key
    // that another call has taken over since. 1 when removed.
    int Remove(std::string_view key, const CDataConnection* owner);
    // 1 when the old key was there and the new one now maps to the connection.
    int Replace(std::string_view oldKey, std::string_view newKey,
                const std::shared_ptr<CDataConnection>& connection);
    // The connection under the key; null when absent or complete.
    std::shared_ptr<CDataConnection> Find(std::string_view key);

    std::shared_ptr<CDataConnection> FindByAddress(const std::string& address, int port);
    // The call under "address:port"; null when absent, complete or not a call (ShareAsCall).
    std::shared_ptr<CVoIPCall> FindCallByAddress(const std::string& address, int port);
    std::shared_ptr<CDataConnection> FindByAddressPair(const std::string& sourceAddress,
                                                       int sourcePort,
                                                       const std::string& destAddress,
                                                       int destPort);
    int AddByAddress(const std::string& address, int port,
                     const std::shared_ptr<CDataConnection>& connection);
    int RemoveByAddress(const std::string& address, int port);

    // Empties the list without its lock, while no analyzer runs.
    void ClearUnlocked();
    size_t GetCount();
    // The calls under the keys now, each once however many keys it has.
    std::vector<std::shared_ptr<CVoIPCall>> CallSnapshot();
    std::string GetName() const { return m_name; }
    // How many keys were ever entered: lets a reader that looked a key up before know whether
    // looking again could find something new.
    uint64_t GetEntriesMade() const { return m_entriesMade.load(std::memory_order_acquire); }

private:
    SpinLock m_lock;
    AddressKeyTable m_entries; // guarded by m_lock
    std::string m_name;
    std::atomic<uint64_t> m_entriesMade{0};
};

CAddressList& RTPAddressList();
CAddressList& RTCPAddressList();
CAddressList& RTSPAddressList();
CAddressList& SkinnyAddressList();
