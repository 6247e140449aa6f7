#include "capture/APO.h"

#include "capture/APOList.h"
#include "capture/PacketText.h"
#include "core/Clock_Time.h"
#include "core/Log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>
#include <memory>

namespace {

// The stamp of two MAC texts. Each stamp is given to one pair of texts only; the pairs this
// thread stamped last keep theirs, so that the flows of one link, both ways, share two stamps
// (the IP thread makes the flows; tests make them on other threads as well).
uint64_t StampOfMACs(const std::string& source, const std::string& dest) {
    struct Stamped {
        std::string source;
        std::string dest;
        uint64_t stamp = 0;
    };
    static std::atomic<uint64_t> lastStamp{0};
    thread_local std::array<Stamped, 2> recent;
    thread_local size_t next = 0;
    for (const Stamped& pair : recent) {
        if (pair.stamp != 0 && pair.source == source && pair.dest == dest)
            return pair.stamp;
    }
    Stamped& pair = recent[next];
    next = (next + 1) % recent.size();
    pair.source = source;
    pair.dest = dest;
    pair.stamp = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    return pair.stamp;
}

// The address block of a new flow: the one made for a flow between the same two addresses
// lately when this thread still holds it, else a new one. A call's flows come and go between
// the same hosts over and over, and formatting the two texts and making their block was most
// of a new flow's cost. The texts of a block never change, so flows may share it.
RowAddressesRef AddressBlockOf(const FlowKey& key) {
    struct Recent {
        uint32_t source = 0;
        uint32_t dest = 0;
        RowAddressesRef block;
    };
    // On the heap, made by the first flow: static thread storage would give every thread of the
    // program a table.
    thread_local std::unique_ptr<std::array<Recent, 4096>> recent;
    if (!recent)
        recent = std::make_unique<std::array<Recent, 4096>>();
    const uint64_t pair = (uint64_t{key.sourceAddress} << 32) | key.destAddress;
    Recent& slot = (*recent)[(pair * 0x9E3779B97F4A7C15ULL) >> 52];
    if (slot.block && slot.source == key.sourceAddress && slot.dest == key.destAddress)
        return slot.block;
    slot.block =
        RowAddresses::Make(FormatIPAddress(key.sourceAddress), FormatIPAddress(key.destAddress));
    slot.source = key.sourceAddress;
    slot.dest = key.destAddress;
    return slot.block;
}

// A row without a packet type is kept all the same; the warning names the caller's slip.
void WarnIfUntyped(int packetType) {
    if (packetType == 0)
        LogWarning("APO::AddPacket : No Packet Type Specified");
}

// What rows that name no addresses hold.
const RowAddressesRef kNoRowAddresses;

} // namespace

CAPO::CAPO(std::string sourceAddress, int sourcePort, std::string destAddress, int destPort,
           uint8_t protocol, const CPacketParameters* parameters)
    : m_parameters(parameters), m_sourcePort(sourcePort),
      m_flowKey(FlowKey::FromText(sourceAddress, sourcePort, destAddress, destPort, protocol)),
      m_rowAddresses(RowAddresses::Make(sourceAddress, destAddress)), m_destPort(destPort),
      m_creationTime(static_cast<int64_t>(time(nullptr))) {}

CAPO::CAPO(const FlowKey& key, const CPacketParameters* parameters)
    : m_textsFollowKey(true), m_parameters(parameters), m_sourcePort(key.sourcePort),
      m_flowKey(key), m_rowAddresses(AddressBlockOf(key)), m_destPort(key.destPort),
      m_creationTime(static_cast<int64_t>(time(nullptr))) {}

CAPO::~CAPO() = default;

void CAPO::SetMACs(std::string sourceMAC, std::string destMAC) {
    m_sourceMAC = std::move(sourceMAC);
    m_destMAC = std::move(destMAC);
    m_macsStamp = StampOfMACs(m_sourceMAC, m_destMAC);
}

std::string CAPO::MakeKey(const std::string& sourceAddress, int sourcePort,
                          const std::string& destAddress, int destPort, int protocol) {
    // "%s:%d::%s:%d::%d", put together without printf: every new flow makes one, and the format
    // parsing cost more than the rest of the flow's set-up. An address ends at its first zero
    // byte, as "%s" ends it.
    std::string key;
    key.reserve(64);
    key.append(sourceAddress.c_str()).append(":").append(std::to_string(sourcePort));
    key.append("::").append(destAddress.c_str()).append(":").append(std::to_string(destPort));
    key.append("::").append(std::to_string(protocol));
    return key;
}

int CAPO::AddPacket(const uint8_t* bytes, int length, int packetType, const char* description,
                    const std::string& sourceAddress, int sourcePort,
                    const std::string& destAddress, int destPort, const CClock_Time& captureTime,
                    int adapterNumber) {
    RowBytes copy;
    if (bytes != nullptr && length > 0)
        copy.assign(bytes, bytes + length);
    return AddPacket(std::move(copy), packetType, description, sourceAddress, sourcePort,
                     destAddress, destPort, captureTime, adapterNumber);
}

int CAPO::AddPacket(RowBytes bytes, int packetType, const char* description,
                    const std::string& sourceAddress, int sourcePort,
                    const std::string& destAddress, int destPort, const CClock_Time& captureTime,
                    int adapterNumber) {
    if (bytes.empty()) {
        LogWarning("APO::AddPacket : Data / Length Invalid");
        return 0;
    }
    WarnIfUntyped(packetType);
    BuildPendingRows();
    AddRow(std::move(bytes), packetType, description, RowAddressesFor(sourceAddress, destAddress),
           sourcePort, destPort, captureTime, adapterNumber, totalDatagrams);
    return 1;
}

void CAPO::AddDatagramRowSlowly(const std::shared_ptr<const uint8_t[]>& buffer, const uint8_t* data,
                                size_t size, int packetType, const char* description,
                                int sourcePort, int destPort, const CClock_Time& captureTime,
                                int adapterNumber) {
    if (!buffer || size == 0) {
        LogWarning("APO::AddPacket : Data / Length Invalid");
        return;
    }
    // The waiting rows share one buffer: a row in another one (never a datagram's own) has
    // them built first, as a row of another datagram has.
    BuildPendingRowsNow();
    WaitRow(buffer, data, size, packetType, description, sourcePort, destPort, captureTime,
            adapterNumber);
}

void CAPO::AddDatagramRow(RowBytes bytes, int packetType, const char* description, int sourcePort,
                          int destPort, const CClock_Time& captureTime, int adapterNumber) {
    if (bytes.empty()) {
        LogWarning("APO::AddPacket : Data / Length Invalid");
        return;
    }
    if (bytes.IsSpooled()) {
        // Bytes that left memory are no window on a datagram's buffer: the row is built at
        // once, after the rows waiting before it.
        BuildPendingRows();
        WarnIfUntyped(packetType);
        AddRow(std::move(bytes), packetType, RowDescription::OfLiteral(description),
               RowAddressesFor(GetSourceAddress(), GetDestAddress()), sourcePort, destPort,
               captureTime, adapterNumber, totalDatagrams);
        return;
    }
    const std::shared_ptr<const uint8_t[]> buffer = std::move(bytes.m_buffer);
    AddDatagramRow(buffer, buffer.get() + bytes.m_offset, bytes.size(), packetType, description,
                   sourcePort, destPort, captureTime, adapterNumber);
    SettlePendingRows();
}

void CAPO::SettlePendingRowsNow() {
    m_pendingHeld = *m_pendingSource;
    m_pendingSource = &m_pendingHeld;
}

void CAPO::BuildPendingRowsNow() {
    const uint8_t count = m_pendingCount;
    m_pendingCount = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const PendingRow& row = m_pending[i];
        WarnIfUntyped(row.packetType);
        AddRow(PendingBytes(row), row.packetType, RowDescription::OfLiteral(row.description),
               RowAddressesFor(GetSourceAddress(), GetDestAddress()), row.sourcePort, row.destPort,
               m_pendingTime, m_pendingAdapter, m_pendingDatagram);
    }
    ReleasePendingSource();
}

CPacketRow CAPO::BuildPendingRow(uint8_t index) {
    const PendingRow& row = m_pending[index];
    WarnIfUntyped(row.packetType);
    NoteRowDatagram(m_pendingDatagram);
    // Built in a list the row would be the list's row `index`: the rows before it were taken
    // with it.
    return CPacketRow(index, row.packetType, PendingBytes(row),
                      RowDescription::OfLiteral(row.description),
                      RowAddressesFor(GetSourceAddress(), GetDestAddress()), row.sourcePort,
                      row.destPort, m_pendingTime, m_pendingAdapter);
}

void CAPO::TakePendingRows() {
    const uint8_t count = m_pendingCount;
    m_pendingCount = 0;
    for (uint8_t i = 0; i < count; ++i)
        WarnIfUntyped(m_pending[i].packetType);
    // The frame's bytes are let go now, as the rows built of them would have been.
    ReleasePendingSource();
    // A datagram among the flow's first ones, as good as always when a call takes its rows at
    // once, only names the datagram that rows came from last.
    if (count > 0 && m_pendingDatagram <= kRowDatagrams) {
        m_lastRowDatagram = m_pendingDatagram;
        return;
    }
    for (uint8_t i = 0; i < count; ++i)
        NoteRowDatagram(m_pendingDatagram);
}

void CAPO::AddRow(RowBytes bytes, int packetType, RowDescription description,
                  RowAddressesRef addresses, int sourcePort, int destPort,
                  const CClock_Time& captureTime, int adapterNumber, uint64_t datagram) {
    NoteRowDatagram(datagram);
    m_mayHoldRows = true;
    m_rows.Emplace(static_cast<int32_t>(m_rows.GetCount()), packetType, std::move(bytes),
                   std::move(description), std::move(addresses), sourcePort, destPort, captureTime,
                   adapterNumber);
}

void CAPO::NoteRowDatagram(uint64_t datagram) {
    if (datagram > kRowDatagrams) {
        m_mayHoldRows = true;
        if (m_lateRows.empty() || datagram != m_lastRowDatagram) {
            TrimLateRows();
            m_lateRows.push_back(0);
        }
        ++m_lateRows.back();
        ++m_lateRowTotal;
    }
    m_lastRowDatagram = datagram;
}

const RowAddressesRef& CAPO::RowAddressesFor(std::string_view source, std::string_view dest) {
    if (source.empty() && dest.empty())
        return kNoRowAddresses;
    const auto names = [&](const RowAddressesRef& block) {
        return block && block->source == source && block->dest == dest;
    };
    const std::string& ownSource = m_rowAddresses->source;
    const std::string& ownDest = m_rowAddresses->dest;
    // The flow's own texts, as good as always: known by their place without comparing them.
    if ((source.data() == ownSource.data() && dest.data() == ownDest.data() &&
         source.size() == ownSource.size() && dest.size() == ownDest.size()) ||
        names(m_rowAddresses))
        return m_rowAddresses;
    if (!names(m_otherRowAddresses))
        m_otherRowAddresses = RowAddresses::Make(source, dest);
    return m_otherRowAddresses;
}

void CAPO::TrimLateRows() {
    // A call or channel takes rows from the head, so late rows missing from the list are the
    // oldest ones.
    size_t taken = m_lateRowTotal - std::min(m_lateRowTotal, m_rows.GetCount());
    while (taken > 0 && !m_lateRows.empty()) {
        const size_t fromOldest = std::min<size_t>(taken, m_lateRows.front());
        m_lateRows.front() -= static_cast<uint32_t>(fromOldest);
        m_lateRowTotal -= fromOldest;
        taken -= fromOldest;
        if (m_lateRows.front() == 0)
            m_lateRows.pop_front();
    }
    while (m_lateRows.size() >= kLateRowDatagrams) {
        const size_t oldest = m_lateRows.front();
        m_rows.RemoveRange(m_rows.GetCount() - m_lateRowTotal, oldest);
        m_lateRowTotal -= oldest;
        m_droppedRows += oldest;
        m_lateRows.pop_front();
    }
}

void CAPO::ClearRowsNow() {
    m_mayHoldRows = false;
    m_rows.RemoveAll();
    m_lateRows.clear();
    m_lateRowTotal = 0;
}

int CAPO::AddUser(CAPOUser* user) {
    if (user == nullptr)
        return 0;
    std::lock_guard lock(m_userLock);
    if (m_users.Contains(user))
        return 0;
    m_users.Add(user);
    m_userChanges.fetch_add(1, std::memory_order_release);
    BumpCounter(InstanceCounter::ApoUsersAdded);
    return 1;
}

int CAPO::RemoveUser(CAPOUser* user) {
    if (user == nullptr)
        return 0;
    user->ForgetFlow(this);
    std::lock_guard lock(m_userLock);
    return EraseUserLocked(user) ? 1 : 0;
}

bool CAPO::EraseUserLocked(CAPOUser* user) {
    if (!m_users.Erase(user))
        return false;
    m_userChanges.fetch_add(1, std::memory_order_release);
    BumpCounter(InstanceCounter::ApoUsersRemoved);
    return true;
}

size_t CAPO::GetUserCount() const {
    std::lock_guard lock(m_userLock);
    return m_users.Size();
}

CAPOUser* CAPO::GetFirstUser() const {
    std::lock_guard lock(m_userLock);
    return m_users.First();
}

bool CAPO::IsSoleUser(const CAPOUser* user) const {
    std::lock_guard lock(m_userLock);
    return m_users.Size() == 1 && m_users.First() == user;
}

bool CAPO::Users::Contains(const CAPOUser* user) const {
    return m_first == user || std::find(m_more.begin(), m_more.end(), user) != m_more.end();
}

void CAPO::Users::Add(CAPOUser* user) {
    if (m_first == nullptr)
        m_first = user;
    else
        m_more.push_back(user);
}

bool CAPO::Users::Erase(const CAPOUser* user) {
    if (m_first == nullptr)
        return false;
    if (m_first == user) {
        if (m_more.empty()) {
            m_first = nullptr;
        } else {
            m_first = m_more.front();
            m_more.erase(m_more.begin());
        }
        return true;
    }
    const auto found = std::find(m_more.begin(), m_more.end(), user);
    if (found == m_more.end())
        return false;
    m_more.erase(found);
    return true;
}

void ReleaseFlowUser(const std::shared_ptr<CAPO>& flow, CAPOUser* user, CAPOList& globalList) {
    if (!flow || user == nullptr)
        return;
    user->ForgetFlow(flow.get());
    ReleaseForgottenFlowUser(flow, user, globalList);
}

void ReleaseForgottenFlowUser(const std::shared_ptr<CAPO>& flow, CAPOUser* user,
                              CAPOList& globalList) {
    if (!flow || user == nullptr)
        return;
    {
        std::lock_guard lock(flow->m_userLock);
        if (!flow->EraseUserLocked(user) || !flow->m_users.Empty())
            return;
        if (bool busy = true; flow->m_busy.compare_exchange_strong(busy, false)) {
            // The IP thread is inside a layer with this flow: it removes the flow when the layer
            // returns.
            BumpCounter(InstanceCounter::ApoDeferredDeletesRequested);
            return;
        }
    }
    CAPOList* owner = flow->GetOwner();
    (owner != nullptr ? *owner : globalList).Remove(flow.get());
}
