#include "capture/PacketRows.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>

namespace {

// Milliseconds since local midnight at the start of a calendar second. Rows are stamped by the
// thousand each second: the local time is worked out once per second and thread, not per row.
int32_t SecondOfDayMilliseconds(time_t seconds) {
    thread_local time_t cachedSecond = -1;
    thread_local int32_t cachedMilliseconds = 0;
    if (seconds != cachedSecond) {
        struct tm local {};
        localtime_r(&seconds, &local);
        cachedMilliseconds = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000;
        cachedSecond = seconds;
    }
    return cachedMilliseconds;
}

} // namespace

void RowBytes::assign(const uint8_t* first, const uint8_t* last) {
    const size_t size = first != nullptr && last > first ? static_cast<size_t>(last - first) : 0;
    std::shared_ptr<uint8_t[]> copy;
    if (size > 0) {
        copy = std::make_shared_for_overwrite<uint8_t[]>(size);
        std::copy(first, last, copy.get());
    }
    m_offset = 0;
    m_size = static_cast<uint32_t>(size);
    m_buffer = std::move(copy);
}

RowBytes RowBytes::Window(const uint8_t* data, size_t size) const {
    // Compared as addresses: the bytes may belong to any buffer at all.
    const auto begin = reinterpret_cast<uintptr_t>(this->data());
    const auto first = reinterpret_cast<uintptr_t>(data);
    if (data == nullptr || size == 0 || this->data() == nullptr || first < begin ||
        first - begin > m_size || size > m_size - (first - begin))
        return {};
    return RowBytes(m_buffer, data, size);
}

namespace {
const std::string kNoAddress;
// A call keeps hundreds of rows for its life: keep the row in the allocator's 96-byte class.
static_assert(sizeof(void*) != 8 || sizeof(CPacketRow) <= 88);
} // namespace

const std::string& CPacketRow::SourceAddress() const {
    return addresses ? addresses->source : kNoAddress;
}

const std::string& CPacketRow::DestAddress() const {
    return addresses ? addresses->dest : kNoAddress;
}

void CPacketRow::StampNow() {
    const auto now = std::chrono::system_clock::now();
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const time_t seconds = static_cast<time_t>(milliseconds / 1000);
    wallClockTime = seconds;
    timeOfDay = SecondOfDayMilliseconds(seconds) + static_cast<int32_t>(milliseconds % 1000);
}

int CPacketRows::Add(std::unique_ptr<CPacketRow> row) {
    if (!row)
        return -1;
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
