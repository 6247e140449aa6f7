#pragma once

#include "platform/SpinLock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDataConnection;

// A named, locked list of connections: the view's Active, Inactive, Error, Watch and
// Registration lists. A connection may stand in several at once; a list only holds a
// reference, so a connection lives while any list (or anyone else) still holds it.
class CDataConnectionList {
public:
    static constexpr std::chrono::milliseconds kLockTimeout{5000};
    using Position = size_t;
    static constexpr Position kNoPosition = static_cast<Position>(-1);

    explicit CDataConnectionList(std::string name = std::string());
    CDataConnectionList(const CDataConnectionList&) = delete;
    CDataConnectionList& operator=(const CDataConnectionList&) = delete;

    // 1 when appended; 0 for null, a connection already present or a lock failure.
    int Add(const std::shared_ptr<CDataConnection>& connection);
    // 1 when removed; 0 for null, an absent connection or a lock failure.
    int Remove(const CDataConnection* connection);
    // Removes the element at a position found earlier; 1 when there was one.
    int RemoveAt(Position position);
    // The position of the connection after `startAfter` (kNoPosition: from the head), or
    // kNoPosition.
    Position Find(const CDataConnection* connection, Position startAfter = kNoPosition);
    bool Contains(const CDataConnection* connection) { return Find(connection) != kNoPosition; }
    // Lets go of every element and zeroes both counts.
    void Clear();
    size_t GetCount();
    std::vector<std::shared_ptr<CDataConnection>> Snapshot();

    // "**    %s Added To %s List" and "**    %s Removed From %s List", always written.
    void Report() const;
    std::vector<std::string> ReportLines() const;

    const std::string& GetName() const { return m_name; }
    uint64_t GetAdded() const { return m_added.load(std::memory_order_relaxed); }
    uint64_t GetRemoved() const { return m_removed.load(std::memory_order_relaxed); }

private:
    using Lock = std::unique_lock<SpinLock>;
    bool Acquire(Lock& lock, const char* operation) const;
    const char* Name() const { return m_name.empty() ? "CDataConnectionList" : m_name.c_str(); }

    mutable SpinLock m_mutex;
    std::vector<std::shared_ptr<CDataConnection>> m_items; // guarded by m_mutex
    std::string m_name;
    std::atomic<uint64_t> m_added{0};
    std::atomic<uint64_t> m_removed{0};
};

// The view's five lists.
CDataConnectionList& ActiveConnectionList();
CDataConnectionList& InactiveConnectionList();
CDataConnectionList& ErrorConnectionList();
CDataConnectionList& WatchConnectionList();
CDataConnectionList& RegistrationConnectionList();

// Installs the lists' figures and added/removed lines of the statistics dump.
void InstallConnectionListStatistics();
