#include "calls/Endpoint.h"

#include "calls/VoIPCall.h"
#include "capture/IPThread.h"
#include "capture/LayerReports.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/TimedLock.h"
#include "core/ViewMessages.h"
#include "platform/MessageBus.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace {

unsigned Tag(const void* pointer) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer));
}

std::mutex g_writerLock;
std::shared_ptr<CEndpointReportWriter> g_writer; // guarded by g_writerLock

std::shared_ptr<CEndpointReportWriter> Writer() {
    std::lock_guard guard(g_writerLock);
    return g_writer;
}

} // namespace

int CEndpoint::Attach(const CVoIPCall* call) {
    if (call == nullptr) {
        std::lock_guard lock(m_viewLock);
        m_active = 0;
        m_call = nullptr;
        return 0;
    }
    if (m_list != nullptr && m_list->Touch(this)) {
        std::lock_guard lock(m_viewLock);
        m_active = 1;
        m_call = call;
    }
    return m_active;
}

void CEndpoint::CountPlacedCall() {
    std::lock_guard lock(m_viewLock);
    ++m_calls;
    ++m_placed;
    m_direction = 0;
}

void CEndpoint::CountReceivedCall() {
    std::lock_guard lock(m_viewLock);
    ++m_calls;
    ++m_received;
    m_direction = 1;
}

CEndpoint::ViewFacts CEndpoint::GetViewFacts() const {
    ViewFacts facts;
    std::lock_guard lock(m_viewLock);
    facts.active = m_active != 0;
    facts.kind = m_direction;
    facts.address = m_address;
    facts.mac = m_mac;
    facts.description = m_description;
    facts.registeredWith = m_registeredWith;
    facts.placed = m_placed;
    facts.received = m_received;
    facts.successful = m_successful;
    facts.failed = m_failed;
    facts.kBytes = GetKBytes();
    return facts;
}

CEndpoint::CEndpoint(int64_t discovered)
    : m_discovered(discovered), m_replayed(Configuration.IsReplayMode()) {}

int64_t CEndpoint::CurrentSeconds() const {
    return m_replayed ? LastCaptureSeconds() : static_cast<int64_t>(std::time(nullptr));
}

int64_t CEndpoint::GetLastActivity() const {
    if (Configuration.IsReplayMode() || m_discovered == 0)
        return 0;
    return CurrentSeconds() - m_discovered;
}

void CEndpoint::AddMediaBytes(uint64_t audio, uint64_t video) {
    std::lock_guard lock(m_viewLock);
    m_audioBytes += audio;
    m_videoBytes += video;
}

void CEndpoint::Finish(CVoIPCall* call, int result) {
    const char* name = result != 0 ? "CEndpoint::CallSucceeded()" : "CEndpoint::CallFailed()";
    if (call == nullptr) {
        LogDebug("%s: Call was NULL.", name);
    } else if (call != m_call) {
        LogDebug("%s: Call '%08x' was specified when call '%08x' was expected.", name, Tag(call),
                 Tag(m_call));
        return;
    } else {
        m_lastResult = result;
        m_lastStart = call->GetStartTime();
        m_lastEnd = call->GetEndTime();
        {
            std::lock_guard lock(m_viewLock);
            ++(result != 0 ? m_successful : m_failed);
        }
        const int64_t duration = call->GetDuration();
        (m_direction == 0 ? m_placedTime : m_receivedTime) += duration;
        if (!IsQuietReporting())
            AddHistory(*call);
    }
    std::lock_guard lock(m_viewLock);
    m_call = nullptr;
    m_active = 0;
    m_direction = 0;
}

void CEndpoint::AddHistory(CVoIPCall& call) {
    CCallHistory entry;
    entry.direction = m_direction;
    entry.result = m_lastResult;
    entry.protocol = m_protocol;
    entry.start = call.GetStartTime();
    entry.end = call.GetEndTime();
    entry.duration = call.GetDuration();
    if (call.GetSourceAddress() == m_address) {
        entry.peerAddress = call.GetDestAddress();
        entry.peerName = call.GetDestName();
    } else {
        entry.peerAddress = call.GetSourceAddress();
        entry.peerName = call.GetSourceName();
    }
    if (!m_history)
        m_history = std::make_unique<std::deque<CCallHistory>>();
    m_history->push_front(std::move(entry));
    const size_t limit = static_cast<size_t>(std::max(0, Configuration.GetEPHistorySize()));
    if (m_history->size() > limit)
        m_history->pop_back();
}

const std::deque<CCallHistory>& CEndpoint::GetHistory() const {
    static const std::deque<CCallHistory> kNone;
    return m_history ? *m_history : kNone;
}

CEndpointList::~CEndpointList() {
    for (auto& [key, endpoint] : m_map)
        endpoint->m_list = nullptr;
}

std::shared_ptr<CEndpoint> CEndpointList::Find(std::string_view key) {
    auto lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock())
        return nullptr;
    auto found = m_map.find(key);
    return found == m_map.end() ? nullptr : found->second;
}

int CEndpointList::Add(std::string key, const std::shared_ptr<CEndpoint>& endpoint,
                       const CVoIPCall* call) {
    if (!endpoint)
        return 0;
    const size_t limit = static_cast<size_t>(std::max(0, Configuration.GetMaxEndpoints()));
    std::shared_ptr<CEndpoint> oldest;
    size_t count = 0;
    {
        // The listed check and the count under one hold of the lock.
        auto lock = LockOrWait(m_lock, kLockTimeout);
        if (!lock.owns_lock() || m_map.contains(key))
            return 0;
        count = m_order.size();
        if (!m_order.empty())
            oldest = m_order.front();
    }
    if (count >= limit) {
        if (!oldest) {
            LogWarning("Endpoints: Head Endpoint Is NULL");
            return 0;
        }
        // An endpoint serving a live call is never pushed out: the newcomer goes without.
        if (oldest->IsActive())
            return 0;
        if (Delete(oldest->m_key) == 0) {
            LogWarning("Endpoints: Error removing endpoint '%s'", oldest->m_key.c_str());
            return 0;
        }
    }
    {
        auto lock = LockOrWait(m_lock, kLockTimeout);
        if (!lock.owns_lock())
            return 0;
        // One place per endpoint: its key and its place in the order are its own.
        if (endpoint->m_list != nullptr || !m_map.emplace(key, endpoint).second)
            return 0;
        endpoint->m_orderAt = m_order.insert(m_order.end(), endpoint);
        endpoint->m_key = std::move(key);
        endpoint->m_list = this;
    }
    endpoint->Attach(call);
    MessageBus::PostViewMessage(UM_ADD_ENDPOINT, endpoint);
    return 1;
}

int CEndpointList::Remove(const std::string& key) {
    std::shared_ptr<CEndpoint> endpoint;
    {
        auto lock = LockOrWait(m_lock, kLockTimeout);
        if (!lock.owns_lock())
            return 0;
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            LogDebug("%s::Delete: The key '%s' does not exist.", m_name.c_str(), key.c_str());
            return 0;
        }
        endpoint = found->second;
        m_map.erase(found);
        if (endpoint->m_list == this)
            m_order.erase(endpoint->m_orderAt);
        m_top.erase(std::remove(m_top.begin(), m_top.end(), endpoint), m_top.end());
        endpoint->m_list = nullptr;
    }
    MessageBus::PostViewMessage(UM_DELETE_ENDPOINT, endpoint);
    return 1;
}

int CEndpointList::Delete(const std::string& key) {
    // The row is queued before the list's lock is taken: the two locks never nest.
    if (const auto writer = Writer(); writer && writer->IsEndpointReportEnabled()) {
        if (const auto endpoint = Find(key))
            writer->WriteEndpointReportRow(*endpoint);
    }
    return Remove(key);
}

void CEndpointList::WriteReportRows() {
    const auto writer = Writer();
    if (!writer || !writer->IsEndpointReportOpen())
        return;
    std::vector<std::shared_ptr<CEndpoint>> endpoints;
    {
        auto lock = LockOrWait(m_lock, kLockTimeout);
        if (!lock.owns_lock())
            return;
        for (const auto& [key, endpoint] : m_map)
            endpoints.push_back(endpoint);
    }
    // The rows come in the order of the endpoints' keys, as they always have.
    std::sort(endpoints.begin(), endpoints.end(),
              [](const auto& a, const auto& b) { return a->m_key < b->m_key; });
    for (const auto& endpoint : endpoints)
        writer->WriteEndpointReportRow(*endpoint);
}

bool CEndpointList::Touch(CEndpoint* endpoint) {
    auto lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock())
        return false;
    if (endpoint->m_list != this)
        return false;
    m_order.splice(m_order.end(), m_order, endpoint->m_orderAt);
    return true;
}

void CEndpointList::DeactivateAll() {
    for (const auto& endpoint : GetOrder())
        endpoint->Attach(nullptr);
}

void CEndpointList::BuildTopList(int mode) {
    auto lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock())
        return;
    m_top.clear();
    std::vector<int64_t> values;
    for (const auto& endpoint : m_order) {
        int64_t value = 0;
        switch (mode) {
        case TOP_CALL_TIME:
            value = endpoint->GetTotalCallTime();
            break;
        case TOP_CALLS:
            value = endpoint->GetCalls();
            break;
        case TOP_KBYTES:
            value = static_cast<int64_t>(endpoint->GetKBytes());
            break;
        default:
            m_top.push_back(endpoint);
            continue;
        }
        if (value == 0)
            continue;
        // Before the first strictly lower value: descending, ties in activity order.
        auto at =
            std::find_if(values.begin(), values.end(), [value](int64_t v) { return v < value; });
        const auto index = at - values.begin();
        values.insert(at, value);
        m_top.insert(m_top.begin() + index, endpoint);
    }
}

std::vector<std::shared_ptr<CEndpoint>> CEndpointList::GetTopList() {
    auto lock = LockOrWait(m_lock, kLockTimeout);
    return lock.owns_lock() ? m_top : std::vector<std::shared_ptr<CEndpoint>>();
}

std::vector<std::shared_ptr<CEndpoint>> CEndpointList::GetOrder() {
    auto lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock())
        return {};
    return {m_order.begin(), m_order.end()};
}

size_t CEndpointList::GetCount() {
    auto lock = LockOrWait(m_lock, kLockTimeout);
    return lock.owns_lock() ? m_map.size() : 0;
}

size_t CEndpointList::GetOrderCount() {
    auto lock = LockOrWait(m_lock, kLockTimeout);
    return lock.owns_lock() ? m_order.size() : 0;
}

size_t CEndpointList::GetTopCount() {
    auto lock = LockOrWait(m_lock, kLockTimeout);
    return lock.owns_lock() ? m_top.size() : 0;
}

void SetEndpointReportWriter(std::shared_ptr<CEndpointReportWriter> writer) {
    std::lock_guard guard(g_writerLock);
    g_writer = std::move(writer);
}

CEndpointList& EndpointList() {
    static CEndpointList list;
    return list;
}
