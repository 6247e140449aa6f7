#include "capture/PacketRows.h"

#include "capture/RowSpool.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>

namespace {

// The captured bytes this thread spooled last and where they went: the rows of one datagram
// are stored one after the other, and the smaller ones (the transport's datagram, the payload)
// are windows on the frame's bytes, which go to the spool once. The captured buffer is held so
// that its address names the same bytes for as long as it is remembered.
struct LastSpooled {
    std::shared_ptr<const uint8_t[]> buffer;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    std::shared_ptr<const uint8_t[]> segment;
    uint32_t offset = 0;

    // Whether [first, first + count) lies inside the remembered bytes.
    bool Holds(const uint8_t* first, size_t count) const {
        const auto begin = reinterpret_cast<uintptr_t>(data);
        const auto at = reinterpret_cast<uintptr_t>(first);
        return data != nullptr && first != nullptr && at >= begin && at - begin <= size &&
               count <= size - (at - begin);
    }
};

thread_local LastSpooled t_lastSpooled;

} // namespace

void RowBytes::assign(const uint8_t* first, const uint8_t* last) {
    const size_t size = first != nullptr && last > first ? static_cast<size_t>(last - first) : 0;
    if (size > 0 && SpoolCopy(first, size))
        return;
    std::shared_ptr<uint8_t[]> copy;
    if (size > 0) {
        copy = std::make_shared_for_overwrite<uint8_t[]>(size);
        std::copy(first, last, copy.get());
    }
    m_offset = 0;
    m_size = static_cast<uint32_t>(size);
    m_buffer = std::move(copy);
}

bool RowBytes::SpoolCopy(const uint8_t* data, size_t size) {
    RowSpool* spool = ActiveRowSpool();
    if (spool == nullptr) {
        if (IsRowSpoolEnabled())
            CountRowSpoolFallback();
        return false;
    }
    std::shared_ptr<RowSpool::Segment> segment;
    uint32_t offset = 0;
    if (size >= kSpooledBit || !spool->Append(data, static_cast<uint32_t>(size), segment, offset)) {
        CountRowSpoolFallback();
        return false;
    }
    // The segment's own pointer stands for it; its ownership is the segment's.
    const auto* place = reinterpret_cast<const uint8_t*>(segment.get());
    m_buffer = std::shared_ptr<const uint8_t[]>(std::move(segment), place);
    m_offset = offset;
    m_size = static_cast<uint32_t>(size) | kSpooledBit;
    return true;
}

void RowBytes::Spool() {
    if (IsSpooled() || empty())
        return;
    const uint8_t* data = InMemory();
    LastSpooled& last = t_lastSpooled;
    if (last.buffer == m_buffer && last.Holds(data, size()) && ActiveRowSpool() != nullptr) {
        m_offset = last.offset + static_cast<uint32_t>(data - last.data);
        m_size |= kSpooledBit;
        m_buffer = last.segment;
        return;
    }
    std::shared_ptr<const uint8_t[]> buffer = m_buffer;
    const uint32_t size = m_size;
    if (!SpoolCopy(data, size))
        return;
    last.buffer = std::move(buffer);
    last.data = data;
    last.size = size;
    last.segment = m_buffer;
    last.offset = m_offset;
}

std::span<const uint8_t> RowBytes::Read(std::vector<uint8_t>& scratch) const {
    if (!IsSpooled())
        return m_buffer ? std::span<const uint8_t>(InMemory(), size()) : std::span<const uint8_t>();
    const auto* segment = reinterpret_cast<const RowSpool::Segment*>(m_buffer.get());
    scratch.resize(size());
    if (!segment->Spool().Read(*segment, m_offset, static_cast<uint32_t>(size()), scratch.data()))
        return {};
    return {scratch.data(), scratch.size()};
}

std::vector<uint8_t> RowBytes::Copy() const {
    std::vector<uint8_t> scratch;
    const std::span<const uint8_t> bytes = Read(scratch);
    return {bytes.begin(), bytes.end()};
}

uint8_t RowBytes::operator[](size_t index) const {
    if (!IsSpooled())
        return InMemory()[index];
    const std::vector<uint8_t> bytes = Copy();
    return index < bytes.size() ? bytes[index] : 0;
}

RowBytes RowBytes::Window(const uint8_t* data, size_t size) const {
    if (data == nullptr || size == 0 || empty())
        return {};
    if (IsSpooled()) {
        // Only the bytes this thread spooled last are known by their address in memory.
        const LastSpooled& last = t_lastSpooled;
        if (last.segment != m_buffer || m_offset < last.offset ||
            m_offset - last.offset > last.size ||
            this->size() > last.size - (m_offset - last.offset))
            return {};
        const uint8_t* mine = last.data + (m_offset - last.offset);
        const auto begin = reinterpret_cast<uintptr_t>(mine);
        const auto first = reinterpret_cast<uintptr_t>(data);
        if (first < begin || first - begin > this->size() || size > this->size() - (first - begin))
            return {};
        RowBytes window;
        window.m_buffer = m_buffer;
        window.m_offset = m_offset + static_cast<uint32_t>(data - mine);
        window.m_size = static_cast<uint32_t>(size) | kSpooledBit;
        return window;
    }
    // Compared as addresses: the bytes may belong to any buffer at all.
    const auto begin = reinterpret_cast<uintptr_t>(InMemory());
    const auto first = reinterpret_cast<uintptr_t>(data);
    if (first < begin || first - begin > m_size || size > m_size - (first - begin))
        return {};
    return RowBytes(m_buffer, data, size);
}

namespace {
const std::string kNoAddress;
// A call keeps hundreds of rows for its life: keep the row in the allocator's 80-byte class.
static_assert(sizeof(void*) != 8 || sizeof(CPacketRow) <= 80);
} // namespace

const std::string& CPacketRow::SourceAddress() const {
    return addresses ? addresses->source : kNoAddress;
}

const std::string& CPacketRow::DestAddress() const {
    return addresses ? addresses->dest : kNoAddress;
}

void CPacketRow::StampNow() {
    const auto now = std::chrono::system_clock::now();
    stampMilliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

int64_t CPacketRow::WallClockTime() const {
    // Whole seconds, earlier ones for a moment before 1970 as for any other.
    return stampMilliseconds / 1000 - (stampMilliseconds % 1000 < 0 ? 1 : 0);
}

int32_t CPacketRow::TimeOfDay() const {
    // Worked out when asked: rows are made by the thousand each second, and seldom asked.
    const time_t seconds = static_cast<time_t>(WallClockTime());
    struct tm local {};
    localtime_r(&seconds, &local);
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
           static_cast<int32_t>(stampMilliseconds - WallClockTime() * 1000);
}

int CPacketRows::Add(std::unique_ptr<CPacketRow> row) {
    if (!row)
        return -1;
    // A stored row's bytes leave memory for the spool (when one is enabled).
    row->bytes.Spool();
    // A call's list grows to hundreds of rows and keeps them for its life: growing by half
    // rather than doubling leaves less unused room at the end.
    if (m_rows.size() == m_rows.capacity())
        m_rows.reserve(m_rows.size() + m_rows.size() / 2 + 4);
    m_rows.push_back(std::move(row));
    return static_cast<int>(GetCount() - 1);
}

std::unique_ptr<CPacketRow> CPacketRows::RemoveHead() {
    if (IsEmpty())
        return nullptr;
    std::unique_ptr<CPacketRow> row = std::move(m_rows[m_head]);
    ++m_head;
    // A walk in progress keeps pointing at the same next row.
    if (m_position > 0)
        --m_position;
    CompactHead();
    return row;
}

void CPacketRows::CompactHead() {
    if (m_head == m_rows.size()) {
        m_rows.clear();
        m_head = 0;
        return;
    }
    // A list taken from slowly (a long connection's) moves its rows down now and then instead
    // of growing at the back for ever.
    constexpr size_t kMinimumTaken = 64;
    if (m_head >= kMinimumTaken && m_head * 2 >= m_rows.size()) {
        m_rows.erase(m_rows.begin(), m_rows.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
}

void CPacketRows::RemoveRange(size_t first, size_t count) {
    if (first >= GetCount())
        return;
    const size_t last = first + std::min(count, GetCount() - first);
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(m_head + first),
                 m_rows.begin() + static_cast<std::ptrdiff_t>(m_head + last));
    if (m_position > last)
        m_position -= last - first;
    else if (m_position > first)
        m_position = first;
    if (IsEmpty())
        CompactHead();
}

void CPacketRows::RemoveAll() {
    m_rows.clear();
    m_head = 0;
    m_position = 0;
}

const CPacketRow* CPacketRows::First() {
    m_position = 0;
    return Next();
}

const CPacketRow* CPacketRows::Next() {
    if (m_position >= GetCount())
        return nullptr;
    return m_rows[m_head + m_position++].get();
}
