#include "capture/PacketRows.h"

#include "capture/RowSpool.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <memory>
#include <new>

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
    // Datagram after datagram go to the same segment: its share is kept, not taken again.
    if (last.segment != m_buffer)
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
// A call keeps hundreds of rows for its life, side by side in its list.
static_assert(sizeof(void*) != 8 || sizeof(CPacketRow) <= 72);

// The first block of a list holds this many rows, and doubles until it is a whole block: most
// lists hold a datagram's two or three rows at a time.
constexpr uint32_t kFirstBlockRows = 4;

CPacketRow* NewBlock(uint32_t rows) {
    return std::allocator<CPacketRow>().allocate(rows);
}
void FreeBlock(CPacketRow* block, uint32_t rows) {
    std::allocator<CPacketRow>().deallocate(block, rows);
}
} // namespace

RowAddressesRef RowAddresses::Make(std::string_view source, std::string_view dest) {
    return RowAddressesRef(new RowAddresses(std::string(source), std::string(dest)));
}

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

CPacketRows::~CPacketRows() {
    RemoveAll();
}

int CPacketRows::Add(std::unique_ptr<CPacketRow> row) {
    if (!row)
        return -1;
    return Add(std::move(*row));
}

int CPacketRows::Add(CPacketRow&& row) {
    return Emplace(std::move(row));
}

int CPacketRows::Stored(CPacketRow& row) {
    // A stored row's bytes leave memory for the spool (when one is enabled).
    row.bytes.Spool();
    ++m_end;
    // A call's next row comes a thousand other calls' rows later, into a place long out of the
    // cache: it is fetched now, while the list is at hand, instead of stalling the next append.
    const uint32_t capacity = m_blockCount == 1 ? m_firstCapacity : m_blockCount * kBlockRows;
    if (m_end < capacity) {
        const auto* next = reinterpret_cast<const char*>(&Slot(m_end));
        __builtin_prefetch(next, 1);
        __builtin_prefetch(next + sizeof(CPacketRow) - 1, 1);
    }
    return static_cast<int>(GetCount() - 1);
}

CPacketRow* CPacketRows::AppendSlot() {
    if (m_blockCount == 0) {
        // One block needs no array of blocks: the list's own slot holds it.
        m_blocks = &m_onlyBlock;
        m_blockSlots = 1;
        m_blocks[0] = NewBlock(kFirstBlockRows);
        m_blockCount = 1;
        m_firstCapacity = kFirstBlockRows;
    }
    if (m_blockCount == 1 && m_end == m_firstCapacity &&
        (m_head > 0 || m_firstCapacity < kBlockRows)) {
        // The small first block: its rows move to its start, or to a block twice its size.
        const uint32_t count = m_end - m_head;
        const bool grow = count == m_firstCapacity;
        const uint32_t capacity =
            grow ? std::min(m_firstCapacity * 2, kBlockRows) : m_firstCapacity;
        CPacketRow* from = m_blocks[0];
        CPacketRow* to = grow ? NewBlock(capacity) : from;
        for (uint32_t i = 0; i < count; ++i) {
            new (to + i) CPacketRow(std::move(from[m_head + i]));
            from[m_head + i].~CPacketRow();
        }
        if (grow)
            FreeBlock(from, m_firstCapacity);
        m_blocks[0] = to;
        m_firstCapacity = capacity;
        m_head = 0;
        m_end = count;
    }
    if (m_end == m_blockCount * kBlockRows) {
        if (m_blockCount == m_blockSlots) {
            const uint32_t slots = m_blockSlots * 2;
            auto** blocks = new CPacketRow*[slots];
            std::copy(m_blocks, m_blocks + m_blockCount, blocks);
            if (m_blocks != &m_onlyBlock)
                delete[] m_blocks;
            m_blocks = blocks;
            m_blockSlots = slots;
        }
        m_blocks[m_blockCount++] = NewBlock(kBlockRows);
    }
    return &Slot(m_end);
}

std::optional<CPacketRow> CPacketRows::RemoveHead() {
    if (IsEmpty())
        return std::nullopt;
    CPacketRow& head = Slot(m_head);
    std::optional<CPacketRow> row(std::move(head));
    head.~CPacketRow();
    ++m_head;
    // A walk in progress keeps pointing at the same next row.
    if (m_position > 0)
        --m_position;
    AfterHeadTaken();
    return row;
}

void CPacketRows::AfterHeadTaken() {
    if (IsEmpty()) {
        // The next rows start again at the first block; more than one block is not kept.
        m_head = m_end = 0;
        while (m_blockCount > 1)
            FreeBlock(m_blocks[--m_blockCount], kBlockRows);
        return;
    }
    if (m_head < kBlockRows || m_blockCount == 1)
        return;
    // The first block's rows are all taken: it becomes the room at the back, unless there is
    // room there already.
    CPacketRow* taken = m_blocks[0];
    std::copy(m_blocks + 1, m_blocks + m_blockCount, m_blocks);
    --m_blockCount;
    m_head -= kBlockRows;
    m_end -= kBlockRows;
    if (m_end < m_blockCount * kBlockRows)
        FreeBlock(taken, kBlockRows);
    else
        m_blocks[m_blockCount++] = taken;
}

void CPacketRows::RemoveRange(size_t first, size_t count) {
    if (first >= GetCount())
        return;
    const size_t last = first + std::min(count, GetCount() - first);
    uint32_t to = m_head + static_cast<uint32_t>(first);
    for (uint32_t from = m_head + static_cast<uint32_t>(last); from < m_end; ++to, ++from)
        Slot(to) = std::move(Slot(from));
    for (uint32_t place = to; place < m_end; ++place)
        Slot(place).~CPacketRow();
    m_end = to;
    if (m_position > last)
        m_position -= static_cast<uint32_t>(last - first);
    else if (m_position > first)
        m_position = static_cast<uint32_t>(first);
    if (IsEmpty()) {
        AfterHeadTaken();
        return;
    }
    // Room for one block of rows more is kept at the back; more goes back to the allocator.
    const uint32_t needed = (m_end + kBlockRows - 1) / kBlockRows + 1;
    while (m_blockCount > needed && m_blockCount > 1)
        FreeBlock(m_blocks[--m_blockCount], kBlockRows);
}

void CPacketRows::RemoveAll() {
    for (uint32_t place = m_head; place < m_end; ++place)
        Slot(place).~CPacketRow();
    FreeBlocks();
    m_head = m_end = m_position = 0;
}

void CPacketRows::FreeBlocks() {
    for (uint32_t i = 0; i < m_blockCount; ++i)
        FreeBlock(m_blocks[i], i == 0 ? m_firstCapacity : kBlockRows);
    if (m_blocks != &m_onlyBlock)
        delete[] m_blocks;
    m_blocks = nullptr;
    m_blockCount = m_blockSlots = m_firstCapacity = 0;
}

const CPacketRow* CPacketRows::First() {
    m_position = 0;
    return Next();
}

const CPacketRow* CPacketRows::Next() {
    if (m_position >= GetCount())
        return nullptr;
    return &Slot(m_head + m_position++);
}
