#include "calls/DataConnection.h"

#include "capture/APOList.h"
#include "capture/IPThread.h"
#include "capture/LayerReports.h"
#include "core/Configuration.h"
#include "core/InstanceCounters.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/TextHelpers.h"
#include "core/TimedLock.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <optional>
#include <utility>

namespace {

std::atomic<TimerQueue*> g_connectionTimerQueue{nullptr};

// Only a capital or a byte past ASCII can change in any locale: the addresses and URIs
// labelled with every call are mostly neither, and stay as they are without asking.
bool MayLower(unsigned char c) {
    return c >= 0x80 || (c >= 'A' && c <= 'Z');
}

std::string Lowered(const std::string& text) {
    std::string result = text;
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) {
        return static_cast<char>(MayLower(c) ? std::tolower(c) : c);
    });
    return result;
}

std::string LowerUnlessCaseSensitive(const std::string& text) {
    return Configuration.GetCaseSensitiveWatchSearches() ? text : Lowered(text);
}

bool ValueBefore(const CDataConnection::LabelledValue& a, const CDataConnection::LabelledValue& b) {
    return a.value < b.value;
}

std::string FormatLocal(int64_t seconds) {
    return FormatLocalTime(seconds, "%H:%M:%S %m.%d.%Y");
}

// The analyzers mostly name a datagram's addresses by the flow's own texts, whose lengths are
// known: only another text is measured.
std::string_view AddressText(const CAPO& flow, const char* address, bool source) {
    const std::string& own = source ? flow.GetSourceAddress() : flow.GetDestAddress();
    if (address == own.c_str())
        return own;
    return address != nullptr ? std::string_view(address) : std::string_view();
}

} // namespace

void KeepFlowListAlive() {
    APOList();
}

CDataConnection::CDataConnection() {
    SetState(STATE_CONNECTING);
    BumpCounter(InstanceCounter::DataConnectionsCreated);
}

CDataConnection::~CDataConnection() {
    CloseRecordFile();
    DeleteTimers();
    ReleaseFlows();
    BumpCounter(InstanceCounter::DataConnectionErrorsDeleted,
                static_cast<int64_t>(m_errors.size()));
    BumpCounter(InstanceCounter::DataConnectionWatchesDeleted,
                static_cast<int64_t>(m_labels.size()));
    // The signalling flow belongs to its flow list and may carry other calls: this connection
    // only lets go of its own reference.
    m_signallingFlow.reset();
    BumpCounter(InstanceCounter::DataConnectionsDeleted);
}

void CDataConnection::SetSourceIP(const std::string& address) {
    m_sourceAddress = address;
    if (m_sourceChanges < kSourceChangesCounted)
        ++m_sourceChanges;
    SetLabelValue("Source IP", address);
}

void CDataConnection::SetDestIP(const std::string& address) {
    m_destAddress = address;
    SetLabelValue("Dest. IP", address);
}

const char* CDataConnection::StateText(int state) {
    switch (state) {
    case STATE_REGISTERING:
        return "Registering";
    case STATE_REGISTERED:
        return "Registered";
    case STATE_CONNECTING:
        return "Connecting";
    case STATE_REDIRECTING:
        return "Re-Directing";
    case STATE_RINGING:
        return "Ringing";
    case STATE_CONNECTED:
        return "Connected";
    case STATE_BUSY:
        return "Busy";
    case STATE_NO_ANSWER:
        return "No Answer";
    case STATE_COMPLETED:
        return "Completed";
    case STATE_WARNING:
        return "Warning";
    case STATE_ERROR:
        return "Error";
    case STATE_NOT_AVAILABLE:
        return "Not Available";
    case STATE_UNREGISTERED:
        return "Unregistered";
    default:
        return "";
    }
}

void CDataConnection::SetState(int state) {
    m_state.store(state, std::memory_order_relaxed);
    std::lock_guard lock(m_stateLock);
    m_stateText = StateText(state);
}

void CDataConnection::AddError(const std::string& text) {
    m_error = 1;
    m_errors.push_back(text);
    BumpCounter(InstanceCounter::DataConnectionErrorsCreated);
    g_TotalErrors.fetch_add(1, std::memory_order_relaxed);
}

void CDataConnection::SetWatched() {
    if (m_watched.exchange(1, std::memory_order_acq_rel) != 0)
        return;
    if (Configuration.GetRecordWatches() && !IsRecording())
        OpenRecordFile();
}

int CDataConnection::SetLabelValue(const char* label, const std::string& value) {
    // A value that is its own key (nearly every one) is looked for as it is: most values come
    // again (the MAC texts of every message), and only one that is new is copied.
    const bool ownKey =
        Configuration.GetCaseSensitiveWatchSearches() ||
        std::none_of(value.begin(), value.end(), [](unsigned char c) { return MayLower(c); });
    std::string lowered = ownKey ? std::string() : Lowered(value);
    const std::string_view key = ownKey ? std::string_view(value) : std::string_view(lowered);
    auto lock = LockOrWait(m_labelLock, kLabelLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("Data Connection (%08X): labelled values busy, '%s' not recorded.",
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), label);
        return 0;
    }
    if (FindLabelLocked(key) != m_labels.end())
        return 0;
    if (m_labels.empty())
        m_labels.reserve(kLabelsAtOnce);
    m_labels.push_back(LabelledValue{ownKey ? std::string(value) : std::move(lowered), label});
    BumpCounter(InstanceCounter::DataConnectionWatchesCreated);
    return 0;
}

std::vector<CDataConnection::LabelledValue>::const_iterator
CDataConnection::FindLabelLocked(std::string_view value) const {
    return std::find_if(m_labels.begin(), m_labels.end(),
                        [value](const LabelledValue& entry) { return entry.value == value; });
}

std::string CDataConnection::GetLabel(const std::string& value) const {
    std::unique_lock lock(m_labelLock, kLabelLockTimeout);
    if (!lock.owns_lock())
        return std::string();
    const auto found = FindLabelLocked(value);
    return found == m_labels.end() ? std::string() : found->label;
}

size_t CDataConnection::GetLabelCount() const {
    std::unique_lock lock(m_labelLock, kLabelLockTimeout);
    return lock.owns_lock() ? m_labels.size() : 0;
}

int CDataConnection::MatchWatches(const CWatchMap& watches, std::string& field, std::string& value,
                                  bool& hasEntry) {
    hasEntry = false;
    const bool patterns = Configuration.GetPatternMatchWatches();
    std::unique_lock lock(m_labelLock, kLabelLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("Data Connection (%08X): labelled values busy, watches not matched.",
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
        return 0;
    }
    for (const auto& [text, entry] : watches) {
        const std::string watch = LowerUnlessCaseSensitive(text);
        if (const auto found = FindLabelLocked(watch); found != m_labels.end()) {
            field = found->label;
            value = text;
            hasEntry = entry != nullptr;
            return 1;
        }
        if (!patterns || watch.empty())
            continue;
        // The values are searched in their order, as they always have been: the first to hold
        // the watch text names the field.
        if (!std::is_sorted(m_labels.begin(), m_labels.end(), ValueBefore))
            std::sort(m_labels.begin(), m_labels.end(), ValueBefore);
        for (const auto& [labelled, label] : m_labels) {
            // The keys are stored lower-cased already unless searches are case-sensitive.
            if (labelled.find(watch) != std::string::npos) {
                field = label;
                value = text;
                hasEntry = entry != nullptr;
                return 1;
            }
        }
    }
    return 0;
}

[[gnu::always_inline]] inline void CDataConnection::FetchRowStateAhead(const CAPO& flow) const {
    // A call's next datagram comes a thousand other calls' datagrams later, when the lines of the
    // connection that its rows and counts touch are long out of the cache: they are asked for all
    // at once, rather than waited for one after the other as each step below reaches its own. The
    // place of the row list's next record too: writing it while it was still on its way held up
    // the locked steps after it (the shares taken and dropped) until it came. Only this thread
    // moves the list's records, so the place is found without the lock.
    __builtin_prefetch(&m_signallingFlow, 1);
    __builtin_prefetch(&m_attachedMemo, 1);
    __builtin_prefetch(&m_recordLock, 1);
    __builtin_prefetch(&m_recordFile);
    __builtin_prefetch(&m_labelledMACs, 1);
    __builtin_prefetch(&m_startTime, 1);
    __builtin_prefetch(&m_traffic.ipDatagrams, 1);
    __builtin_prefetch(&m_traffic.tpktBytes, 1);
    __builtin_prefetch(&m_rows, 1);
    __builtin_prefetch(&m_droppedRows, 1);
    __builtin_prefetch(&flow.traffic.tpktBytes);
    flow.FetchRowsAhead();
    m_rows.FetchAhead();
}

int CDataConnection::AddPackets(const std::shared_ptr<CAPO>& flow, const uint8_t* bytes, int length,
                                int layerCode, const char* description, const char* sourceAddress,
                                int sourcePort, const char* destAddress, int destPort,
                                const CClock_Time& captureTime, int value) {
    if (!flow || bytes == nullptr || length <= 0)
        return 0;
    FetchRowStateAhead(*flow);
    if (flow != m_signallingFlow)
        AttachFlow(flow);
    return AddAttachedPackets(*flow, bytes, length, layerCode, RowDescription(description),
                              sourceAddress, sourcePort, destAddress, destPort, captureTime, value);
}

int CDataConnection::AddMediaPackets(CAPO& flow, const uint8_t* bytes, int length, int layerCode,
                                     const char* literalDescription, const CClock_Time& captureTime,
                                     int value) {
    if (bytes == nullptr || length <= 0)
        return 0;
    FetchRowStateAhead(flow);
    // A remembered flow is held by the connection: only a flow attached now needs a share.
    if (&flow != m_signallingFlow.get() && !IsRememberedAttached(&flow)) {
        const std::shared_ptr<CAPO> shared = flow.weak_from_this().lock();
        if (!shared)
            return 0;
        AttachUnrememberedFlow(shared);
    }
    {
        std::lock_guard lock(m_recordLock);
        // As good as always the flow holds just the frame and UDP rows of the datagram in hand:
        // their three rows go in without the steps that settle the general case.
        if (!AppendMediaDatagramLocked(flow, bytes, length, layerCode, literalDescription,
                                       captureTime, value))
            AppendRowsLocked(flow, bytes, length, layerCode,
                             RowDescription::OfLiteral(literalDescription),
                             flow.GetSourceAddress().c_str(), flow.GetSourcePort(),
                             flow.GetDestAddress().c_str(), flow.GetDestPort(), captureTime, value);
    }
    TakeFlowCounts(flow, captureTime, value);
    return 1;
}

int CDataConnection::AddAttachedPackets(CAPO& flow, const uint8_t* bytes, int length, int layerCode,
                                        RowDescription description, const char* sourceAddress,
                                        int sourcePort, const char* destAddress, int destPort,
                                        const CClock_Time& captureTime, int value) {
    {
        // The flow's rows and the message's go in as one step for the connection's readers.
        std::lock_guard lock(m_recordLock);
        AppendRowsLocked(flow, bytes, length, layerCode, std::move(description), sourceAddress,
                         sourcePort, destAddress, destPort, captureTime, value);
    }
    TakeFlowCounts(flow, captureTime, value);
    return 1;
}

void CDataConnection::AppendRowsLocked(CAPO& flow, const uint8_t* bytes, int length, int layerCode,
                                       RowDescription&& description, const char* sourceAddress,
                                       int sourcePort, const char* destAddress, int destPort,
                                       const CClock_Time& captureTime, int value) {
    const RowAddressesRef& addresses = flow.RowAddressesFor(AddressText(flow, sourceAddress, true),
                                                            AddressText(flow, destAddress, false));
    if (AppendDatagramLocked(flow, bytes, length, layerCode, description, addresses, sourcePort,
                             destPort, captureTime, value))
        return;
    // The message's row takes its share of the addresses before the flow's rows are built,
    // which may ask the flow for other blocks.
    RowAddressesRef messageAddresses = addresses;
    // The message is mostly a part of the datagram whose rows the flow holds: its row shares
    // their bytes.
    RowBytes shared;
    flow.TakeRows([&](CPacketRow&& row) {
        if (shared.empty())
            shared = row.bytes.Window(bytes, static_cast<size_t>(length));
        AppendRowLocked(std::move(row));
    });
    if (shared.empty())
        shared.assign(bytes, bytes + length);
    AppendRowLocked(CPacketRow(static_cast<int32_t>(m_rows.GetCount() + m_droppedRows + 1),
                               layerCode, std::move(shared), std::move(description),
                               std::move(messageAddresses), sourcePort, destPort, captureTime,
                               value));
}

// In line, as are the row state's fetch and the MAC check: every datagram of a call runs them, and
// their calls cost as much as their steps.
[[gnu::always_inline]] inline void
CDataConnection::TakeFlowCounts(CAPO& flow, const CClock_Time& captureTime, int value) {
    const FlowTraffic& traffic = flow.traffic;
    m_traffic.ipDatagrams += traffic.ipDatagrams;
    m_traffic.frameBytes += traffic.frameBytes;
    m_traffic.udpDatagrams += traffic.udpDatagrams;
    m_traffic.udpBytes += traffic.udpBytes;
    m_traffic.tcpSegments += traffic.tcpSegments;
    m_traffic.tcpBytes += traffic.tcpBytes;
    m_traffic.tpktMessages += traffic.tpktMessages;
    m_traffic.tpktBytes += traffic.tpktBytes;

    LabelFlowMACs(flow);
    flow.ClearPackets();
    m_lastRowValue = value;

    if (m_startTime == 0)
        m_startTime = captureTime.GetSeconds();
    if (m_firstPacketTime.GetTime() == 0)
        m_firstPacketTime = captureTime;
    else
        m_lastPacketTime = captureTime;
}

[[gnu::always_inline]] inline void CDataConnection::LabelFlowMACs(const CAPO& flow) {
    // Every datagram asks, and nearly always for texts labelled already: the answer is a few
    // comparisons, and the labelling that may follow is a call of its own.
    const bool caseSensitive = Configuration.GetCaseSensitiveWatchSearches();
    const uint64_t stamp = flow.GetMACsStamp();
    if (caseSensitive == m_labelledCaseSensitive && stamp != 0 &&
        std::find(m_labelledMACs.begin(), m_labelledMACs.end(), stamp) != m_labelledMACs.end())
        return;
    LabelNewFlowMACs(flow, caseSensitive, stamp);
}

[[gnu::noinline]] void CDataConnection::LabelNewFlowMACs(const CAPO& flow, bool caseSensitive,
                                                         uint64_t stamp) {
    if (caseSensitive != m_labelledCaseSensitive) {
        // Labelled under the other rule, the texts' keys were other texts.
        m_labelledMACs.fill(0);
        m_labelledCaseSensitive = caseSensitive;
    }
    // A flow without MAC texts has no stamp: its (empty) texts are labelled every time.
    if (stamp != 0 &&
        std::find(m_labelledMACs.begin(), m_labelledMACs.end(), stamp) != m_labelledMACs.end())
        return;
    SetLabelValue("Source MAC Address", flow.GetSourceMAC());
    SetLabelValue("Dest MAC Address", flow.GetDestMAC());
    if (stamp == 0)
        return;
    m_labelledMACs[m_nextLabelledMACs] = stamp;
    m_nextLabelledMACs = static_cast<uint8_t>((m_nextLabelledMACs + 1) % kLabelledMACs);
}

void CDataConnection::AttachUnrememberedFlow(const std::shared_ptr<CAPO>& flow) {
    std::shared_ptr<CAPO> replaced;
    std::shared_ptr<CAPO> oldest;
    {
        std::lock_guard lock(m_flowLock);
        const uint64_t order = ++m_flowsAttached;
        const FlowKey& key = flow->GetFlowKey();
        const auto entry = FindAttachedLocked(key);
        if (entry != m_flows.end()) {
            if (entry->flow == flow) {
                RememberAttachedLocked(flow.get());
                return;
            }
            ForgetAttachedLocked(entry->flow.get());
            replaced = std::exchange(entry->flow, flow);
            entry->order = order;
        } else {
            // A call's signalling and media both ways fill one block at once.
            if (m_flows.capacity() == 0)
                m_flows.reserve(8);
            m_flows.push_back(AttachedFlow{key, flow, order});
            // The flow just attached is the newest, so never the one let go.
            if (m_flows.size() > kMaxFlows)
                oldest = DetachOldestFlowLocked();
        }
        RememberAttachedLocked(flow.get());
    }
    // Their rows and counters went to this connection with its messages: nothing is lost.
    for (const auto& released : {replaced, oldest}) {
        if (!released)
            continue;
        BumpCounter(InstanceCounter::DataConnectionApoListRemoves);
        ReleaseForgottenFlowUser(released, this, APOList());
    }
    BumpCounter(InstanceCounter::DataConnectionApoListAdds);
    flow->AddUser(this);
}

std::shared_ptr<CAPO> CDataConnection::DetachOldestFlowLocked() {
    const auto oldest =
        std::min_element(m_flows.begin(), m_flows.end(),
                         [](const auto& a, const auto& b) { return a.order < b.order; });
    return EraseAttachedLocked(oldest);
}

std::vector<CDataConnection::AttachedFlow>::iterator
CDataConnection::FindAttachedLocked(const FlowKey& key) {
    return std::find_if(m_flows.begin(), m_flows.end(),
                        [&key](const AttachedFlow& entry) { return entry.key == key; });
}

std::shared_ptr<CAPO>
CDataConnection::EraseAttachedLocked(std::vector<AttachedFlow>::iterator entry) {
    std::shared_ptr<CAPO> flow = std::move(entry->flow);
    ForgetAttachedLocked(flow.get());
    // The order of the entries means nothing: the last fills the gap.
    if (entry != m_flows.end() - 1)
        *entry = std::move(m_flows.back());
    m_flows.pop_back();
    return flow;
}

bool CDataConnection::IsRememberedAttached(const CAPO* flow) const {
    // Relaxed: a slot cleared by another thread at this moment only orders this datagram's
    // attach before that thread's detach, as the lock would have.
    for (const auto& slot : m_attachedMemo) {
        if (slot.load(std::memory_order_relaxed) == flow)
            return true;
    }
    return false;
}

void CDataConnection::RememberAttachedLocked(const CAPO* flow) {
    m_attachedMemo[m_nextMemo].store(flow, std::memory_order_relaxed);
    m_nextMemo = (m_nextMemo + 1) % kAttachMemo;
}

void CDataConnection::ForgetAttachedLocked(const CAPO* flow) {
    for (auto& slot : m_attachedMemo) {
        if (slot.load(std::memory_order_relaxed) == flow)
            slot.store(nullptr, std::memory_order_relaxed);
    }
}

std::vector<std::shared_ptr<CAPO>> CDataConnection::GetFlows() const {
    std::vector<std::shared_ptr<CAPO>> flows;
    std::lock_guard lock(m_flowLock);
    flows.reserve(m_flows.size());
    for (const auto& entry : m_flows)
        flows.push_back(entry.flow);
    return flows;
}

size_t CDataConnection::GetFlowCount() const {
    std::lock_guard lock(m_flowLock);
    return m_flows.size();
}

void CDataConnection::ForgetFlow(CAPO* flow) {
    std::shared_ptr<CAPO> keep; // freed after the lock is let go
    std::lock_guard lock(m_flowLock);
    // The entry under the flow's 5-tuple may already hold the flow that replaced it.
    const auto found = FindAttachedLocked(flow->GetFlowKey());
    if (found == m_flows.end() || found->flow.get() != flow)
        return;
    keep = EraseAttachedLocked(found);
    BumpCounter(InstanceCounter::DataConnectionApoListRemoves);
}

void CDataConnection::ReleaseFlows() {
    for (;;) {
        std::shared_ptr<CAPO> flow;
        {
            std::lock_guard lock(m_flowLock);
            if (m_flows.empty())
                break;
            flow = EraseAttachedLocked(m_flows.end() - 1);
        }
        BumpCounter(InstanceCounter::DataConnectionApoListRemoves);
        ReleaseForgottenFlowUser(flow, this, APOList());
    }
}

void CDataConnection::DetachSoleFlows() {
    for (const auto& flow : GetFlows()) {
        if (!flow->IsSoleUser(this))
            continue;
        CAPOList* owner = flow->GetOwner();
        (owner != nullptr ? *owner : APOList()).Remove(flow.get());
    }
}

void CDataConnection::Complete() {
    if (m_complete.exchange(1) != 0)
        return;
    DetachSoleFlows();

    // A connection of a replay ends on the capture's clock, also once the run has stopped.
    if (!m_replayed) {
        m_endTime = NowSeconds();
    } else if (!m_rows.IsEmpty()) {
        if (m_startTime == 0)
            m_startTime = m_rows.At(0)->captureTime.GetSeconds();
        if (m_endTime == 0)
            m_endTime = m_rows.At(m_rows.GetCount() - 1)->captureTime.GetSeconds();
    } else {
        m_startTime = 0;
        m_endTime = 0;
    }
    if (m_startTime == 0)
        m_startTime = CurrentSeconds();
    if (m_endTime == 0)
        m_endTime = CurrentSeconds();
    if (m_endTime < m_startTime) {
        LogDebug("Data Connection (%08X) Completed (%s) Before It Started (%s)",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)),
                 FormatLocal(m_endTime).c_str(), FormatLocal(m_startTime).c_str());
        std::swap(m_startTime, m_endTime);
    }
    if ((IsWatched() && Configuration.GetCaptureWatches()) ||
        (HasError() && Configuration.GetCaptureErrors()))
        SaveCapture(nullptr);
    CloseRecordFile();
}

TimerQueue::TimerId CDataConnection::GetTimer(int index) const {
    return index >= 0 && index < kTimerCount ? m_timers[index] : TimerQueue::kNoTimer;
}

void CDataConnection::SetTimer(int index, TimerQueue::TimerId timer) {
    if (index >= 0 && index < kTimerCount)
        m_timers[index] = timer;
}

void CDataConnection::SetTimerQueue(TimerQueue* queue) {
    g_connectionTimerQueue.store(queue, std::memory_order_release);
}

TimerQueue* CDataConnection::GetTimerQueue() {
    return g_connectionTimerQueue.load(std::memory_order_acquire);
}

int64_t CDataConnection::NowSeconds() {
    const time_t now = std::time(nullptr);
    if (!Configuration.GetUseGMTTime())
        return static_cast<int64_t>(now);
    // The clock read as if the zone were GMT: now less the zone's offset at this moment. Not
    // mktime over the broken-down GMT time: that reads the zone's rules anew at every call (a
    // file's status asked each time), from every thread that asks the time.
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr)
        return static_cast<int64_t>(now);
    return static_cast<int64_t>(now) - static_cast<int64_t>(local.tm_gmtoff);
}

int64_t CDataConnection::CurrentSeconds() const {
    return m_replayed ? LastCaptureSeconds() : NowSeconds();
}

bool CDataConnection::IsReplay() {
    return Configuration.IsReplayMode();
}

bool CDataConnection::IsQuiet() {
    return IsQuietReporting();
}

std::shared_ptr<CVoIPCall> ShareAsCall(std::shared_ptr<CDataConnection> connection) {
    CVoIPCall* const call = connection ? connection->AsVoIPCall() : nullptr;
    if (call == nullptr)
        return nullptr;
    return std::shared_ptr<CVoIPCall>(std::move(connection), call);
}
