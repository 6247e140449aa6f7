#include "calls/DataConnectionList.h"

#include "calls/DataConnection.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"

#include <algorithm>

CDataConnectionList::CDataConnectionList(std::string name) : m_name(std::move(name)) {}

bool CDataConnectionList::Acquire(Lock& lock, const char* operation) const {
    lock = Lock(m_mutex, kLockTimeout);
    if (lock.owns_lock())
        return true;
    LogWarning("%s:  Error acquiring lock for list.", Name());
    LogWarning("%s::%s: Error locking list.", Name(), operation);
    return false;
}

int CDataConnectionList::Add(const std::shared_ptr<CDataConnection>& connection) {
    if (!connection)
        return 0;
    {
        Lock lock;
        if (!Acquire(lock, "Add"))
            return 0;
        if (std::find(m_items.begin(), m_items.end(), connection) != m_items.end()) {
            LogDebug("%s::Add: Error can't add to list.", Name());
            return 0;
        }
        m_items.push_back(connection);
    }
    m_added.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

int CDataConnectionList::Remove(const CDataConnection* connection) {
    if (connection == nullptr)
        return 0;
    std::shared_ptr<CDataConnection> removed; // let go of after the lock
    {
        Lock lock;
        if (!Acquire(lock, "Remove"))
            return 0;
        const auto found =
            std::find_if(m_items.begin(), m_items.end(),
                         [connection](const auto& item) { return item.get() == connection; });
        if (found == m_items.end()) {
            LogWarning("%s::Remove: Error not in list.", Name());
            return 0;
        }
        removed = std::move(*found);
        m_items.erase(found);
    }
    m_removed.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

int CDataConnectionList::RemoveAt(Position position) {
    std::shared_ptr<CDataConnection> removed;
    {
        Lock lock;
        if (!Acquire(lock, "RemoveAt"))
            return 0;
        if (position >= m_items.size())
            return 0;
        removed = std::move(m_items[position]);
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(position));
    }
    m_removed.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

CDataConnectionList::Position CDataConnectionList::Find(const CDataConnection* connection,
                                                        Position startAfter) {
    if (connection == nullptr)
        return kNoPosition;
    Lock lock;
    if (!Acquire(lock, "Find"))
        return kNoPosition;
    const size_t begin = startAfter == kNoPosition ? 0 : startAfter + 1;
    for (size_t index = begin; index < m_items.size(); ++index) {
        if (m_items[index].get() == connection)
            return index;
    }
    return kNoPosition;
}

void CDataConnectionList::Clear() {
    std::vector<std::shared_ptr<CDataConnection>> items;
    {
        Lock lock;
        if (!Acquire(lock, "Clear"))
            return;
        items.swap(m_items);
        m_added.store(0, std::memory_order_relaxed);
        m_removed.store(0, std::memory_order_relaxed);
    }
    // The connections go (when nobody else holds them) outside the lock: their destructors
    // release flows and timers.
    items.clear();
}

size_t CDataConnectionList::GetCount() {
    Lock lock(m_mutex, kLockTimeout);
    return lock.owns_lock() ? m_items.size() : 0;
}

std::vector<std::shared_ptr<CDataConnection>> CDataConnectionList::Snapshot() {
    Lock lock(m_mutex, kLockTimeout);
    return lock.owns_lock() ? m_items : std::vector<std::shared_ptr<CDataConnection>>();
}

std::vector<std::string> CDataConnectionList::ReportLines() const {
    char added[40];
    char removed[40];
    FormatThousands64(static_cast<int64_t>(GetAdded()), added, sizeof added);
    FormatThousands64(static_cast<int64_t>(GetRemoved()), removed, sizeof removed);
    return {StrFormat("**    %s Added To %s List", added, Name()),
            StrFormat("**    %s Removed From %s List", removed, Name())};
}

void CDataConnectionList::Report() const {
    for (const auto& line : ReportLines())
        LogOverride("%s", line.c_str());
}

CDataConnectionList& ActiveConnectionList() {
    KeepFlowListAlive();
    static CDataConnectionList list("ActiveList");
    return list;
}

CDataConnectionList& InactiveConnectionList() {
    KeepFlowListAlive();
    static CDataConnectionList list("InactiveList");
    return list;
}

CDataConnectionList& ErrorConnectionList() {
    KeepFlowListAlive();
    static CDataConnectionList list("ErrorList");
    return list;
}

CDataConnectionList& WatchConnectionList() {
    KeepFlowListAlive();
    static CDataConnectionList list("WatchList");
    return list;
}

CDataConnectionList& RegistrationConnectionList() {
    KeepFlowListAlive();
    static CDataConnectionList list("RegistrationList");
    return list;
}

namespace {

CDataConnectionList* const* AllLists() {
    static CDataConnectionList* const lists[] = {
        &ActiveConnectionList(), &InactiveConnectionList(),     &ErrorConnectionList(),
        &WatchConnectionList(),  &RegistrationConnectionList(), nullptr};
    return lists;
}

void ConnectionListLines(std::vector<std::string>& lines) {
    for (CDataConnectionList* const* list = AllLists(); *list != nullptr; ++list) {
        for (auto& line : (*list)->ReportLines())
            lines.push_back(std::move(line));
    }
}

} // namespace

void InstallConnectionListStatistics() {
    SetDataConnectionCountsSource(&ConnectionListLines);
    SetStatisticsFigureSource(StatisticsFigure::WatchList, [] {
        return static_cast<int64_t>(WatchConnectionList().GetCount());
    });
    SetStatisticsFigureSource(StatisticsFigure::ErrorList, [] {
        return static_cast<int64_t>(ErrorConnectionList().GetCount());
    });
    SetStatisticsFigureSource(StatisticsFigure::InactiveList, [] {
        return static_cast<int64_t>(InactiveConnectionList().GetCount());
    });
    SetStatisticsFigureSource(StatisticsFigure::RegistrationList, [] {
        return static_cast<int64_t>(RegistrationConnectionList().GetCount());
    });
}
