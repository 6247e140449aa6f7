#include "capture/PacketRows.h"

#include "capture/RowSpool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <type_traits>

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

namespace {

// Stores [data, data + size) in the active spool: `place` names the segment that holds them (its
// own pointer standing for it, its ownership the segment's; left as it is when it names that one
// already), `offset` their offset in it. False, counted as a fallback, when there is no spool or
// it refuses them; `place` is left as it was.
[[gnu::always_inline]] inline bool AppendToSpool(const uint8_t* data, size_t size,
                                                 std::shared_ptr<const uint8_t[]>& place,
                                                 uint32_t& offset) {
    // The segment this thread appended to last: datagram after datagram go to the same one.
    thread_local std::shared_ptr<RowSpool::Segment> t_segment;
    RowSpool* spool = ActiveRowSpool();
    if (spool == nullptr) {
        if (IsRowSpoolEnabled())
            CountRowSpoolFallback();
        return false;
    }
    if (size >= 0x80000000u ||
        !spool->Append(data, static_cast<uint32_t>(size), t_segment, offset)) {
        CountRowSpoolFallback();
        return false;
    }
    // A segment is named by its address for as long as `place` holds it.
    const auto* at = reinterpret_cast<const uint8_t*>(t_segment.get());
    if (place.get() != at)
        place = std::shared_ptr<const uint8_t[]>(t_segment, at);
    return true;
}

// Moves the window [data, data + size) on `buffer` to the spool, or finds it there when it
// lies in the captured bytes this thread spooled last: true with its offset in the segment
// t_lastSpooled then names, false when it stays in memory.
bool SpoolWindow(const std::shared_ptr<const uint8_t[]>& buffer, const uint8_t* data, uint32_t size,
                 uint32_t& offset) {
    LastSpooled& last = t_lastSpooled;
    if (last.buffer == buffer && last.Holds(data, size) && ActiveRowSpool() != nullptr) {
        offset = last.offset + static_cast<uint32_t>(data - last.data);
        return true;
    }
    // Datagram after datagram go to the same segment: its share is kept, not taken again.
    if (!AppendToSpool(data, size, last.segment, offset))
        return false;
    last.buffer = buffer;
    last.data = data;
    last.size = size;
    last.offset = offset;
    return true;
}

} // namespace

bool RowBytes::SpoolCopy(const uint8_t* data, size_t size) {
    // The window's buffer is let go for the segment's share.
    uint32_t offset = 0;
    if (!AppendToSpool(data, size, m_buffer, offset))
        return false;
    m_offset = offset;
    m_size = static_cast<uint32_t>(size) | kSpooledBit;
    return true;
}

void RowBytes::Spool() {
    if (IsSpooled() || empty())
        return;
    uint32_t offset = 0;
    if (!SpoolWindow(m_buffer, InMemory(), size(), offset))
        return;
    m_buffer = t_lastSpooled.segment;
    m_offset = offset;
    m_size |= kSpooledBit;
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

// The first block of a list holds this many records, and doubles until it is a whole block:
// most lists hold a datagram's rows at a time. Later blocks are made whole: growing them too
// saved next to nothing at a thousand calls (the filled ones lie in the spool) and cost a copy
// of every record on the way.
constexpr uint32_t kFirstBlockRecords = 2;
} // namespace

// The rows of one datagram: what they share once, then each row's own fields, the first
// `count` of each array in use. The windows of a record's rows lie on one buffer; each starts
// at most 64 KiB after the first row's.
struct CPacketRows::Record {
    static constexpr uint32_t kMostOffset = 0xFFFF;

    // The fields before the shares lie as they lie in a packed record (PackedRecord): a filled
    // block is packed by copying them whole. The rows' own fields are written as the rows come,
    // into places that start as zeros, so that every byte copied is set whatever the count.
    CClock_Time captureTime;
    int64_t stampMilliseconds = 0;
    RowDescription description[kRecordRows];
    int32_t adapterNumber = 0;
    uint16_t sourcePort = 0;
    uint16_t destPort = 0;
    uint32_t firstOffset = 0;
    uint32_t size[kRecordRows] = {};
    int32_t sequence[kRecordRows] = {};
    int32_t packetType[kRecordRows] = {};
    uint16_t offset[kRecordRows] = {}; // after firstOffset
    uint8_t count = 0;
    bool spooled = false;
    std::shared_ptr<const uint8_t[]> buffer;
    RowAddressesRef addresses;

    // Whether a row with `shared` and `rowAddresses`, whose bytes lie at `at` of `rowBuffer`
    // (a spool segment when `rowSpooled`), shares what this record stores once, and has room
    // in it.
    bool Takes(const Shared& shared, const RowAddressesRef& rowAddresses, const uint8_t* rowBuffer,
               uint32_t at, bool rowSpooled) const {
        return HasRoomAt(at) && rowBuffer == buffer.get() && rowSpooled == spooled &&
               shared.captureTime.GetTime() == captureTime.GetTime() &&
               shared.stampMilliseconds == stampMilliseconds &&
               shared.adapterNumber == adapterNumber && shared.sourcePort == sourcePort &&
               shared.destPort == destPort && rowAddresses == addresses;
    }
    // Whether a row whose bytes lie at `at` of the record's buffer has room in it.
    bool HasRoomAt(uint32_t at) const {
        return count < kRecordRows && at >= firstOffset && at - firstOffset <= kMostOffset;
    }
    // Starts the record: what its rows share, taken from its first.
    template <class Addresses, class Buffer>
    void Begin(const Shared& shared, Addresses&& rowAddresses, Buffer&& rowBuffer, uint32_t at,
               bool rowSpooled) {
        captureTime = shared.captureTime;
        stampMilliseconds = shared.stampMilliseconds;
        adapterNumber = shared.adapterNumber;
        sourcePort = shared.sourcePort;
        destPort = shared.destPort;
        addresses = std::forward<Addresses>(rowAddresses);
        firstOffset = at;
        spooled = rowSpooled;
        buffer = std::forward<Buffer>(rowBuffer);
    }
    // Makes the record of one datagram's spooled rows at `place` (room for one record), each
    // field written once: a call makes one for every datagram it keeps. The rows lie at their
    // offsets from the first row's bytes, which are at `at` of `segment`; the caller checked
    // that they fit one record.
    static void MakeAt(Record* place, const Shared& shared, const RowAddressesRef& rowAddresses,
                       const std::shared_ptr<const uint8_t[]>& segment, uint32_t at,
                       std::span<DatagramRow> rows) {
        auto* record = new (place) Record;
        record->captureTime = shared.captureTime;
        record->stampMilliseconds = shared.stampMilliseconds;
        record->buffer = segment;
        record->addresses = rowAddresses;
        record->adapterNumber = shared.adapterNumber;
        record->sourcePort = shared.sourcePort;
        record->destPort = shared.destPort;
        record->firstOffset = at;
        record->spooled = true;
        const uint8_t* first = rows[0].data;
        const auto count = static_cast<uint32_t>(rows.size());
        for (uint32_t i = 0; i < count; ++i) {
            DatagramRow& row = rows[i];
            record->offset[i] = static_cast<uint16_t>(row.data - first);
            record->size[i] = row.size;
            record->sequence[i] = row.sequence;
            record->packetType[i] = row.type;
            // A fresh record's descriptions are empty: the row's word is taken as it is.
            record->description[i].m_text = std::exchange(row.description.m_text, 0);
        }
        record->count = static_cast<uint8_t>(count);
    }
    // Appends a row's own fields (Takes said it may, or Begin just took its buffer).
    void Append(uint32_t at, uint32_t rowSize, int32_t rowSequence, int32_t type,
                RowDescription&& rowDescription) {
        offset[count] = static_cast<uint16_t>(at - firstOffset);
        size[count] = rowSize;
        sequence[count] = rowSequence;
        packetType[count] = type;
        description[count] = std::move(rowDescription);
        ++count;
    }
    // Row `index` as a value.
    CPacketRow Row(uint32_t index) const {
        CPacketRow row = Bare(index);
        row.bytes.m_buffer = buffer;
        row.addresses = addresses;
        row.description = description[index];
        return row;
    }
    // The first row as a value, moved out of the record, which its last row leaves empty.
    CPacketRow TakeFirst() {
        CPacketRow row = Bare(0);
        row.description = std::move(description[0]);
        if (count == 1) {
            row.bytes.m_buffer = std::move(buffer);
            row.addresses = std::move(addresses);
        } else {
            row.bytes.m_buffer = buffer;
            row.addresses = addresses;
        }
        Erase(0, 1);
        return row;
    }
    // Row `index` without its bytes' buffer, addresses and description.
    CPacketRow Bare(uint32_t index) const {
        CPacketRow row;
        row.sequenceNumber = sequence[index];
        row.packetType = packetType[index];
        row.adapterNumber = adapterNumber;
        row.sourcePort = sourcePort;
        row.destPort = destPort;
        row.stampMilliseconds = stampMilliseconds;
        row.captureTime = captureTime;
        row.bytes.m_offset = firstOffset + offset[index];
        row.bytes.m_size = size[index] | (spooled ? RowBytes::kSpooledBit : 0);
        return row;
    }
    // Deletes `removed` rows from row `first` on, moving the ones after them up.
    void Erase(uint32_t first, uint32_t removed) {
        for (uint32_t to = first, from = first + removed; from < count; ++to, ++from) {
            offset[to] = offset[from];
            size[to] = size[from];
            sequence[to] = sequence[from];
            packetType[to] = packetType[from];
            description[to] = std::move(description[from]);
        }
        for (uint32_t i = count - removed; i < count; ++i)
            description[i] = RowDescription();
        count = static_cast<uint8_t>(count - removed);
    }
};

namespace {

// A record as its block lies in the row spool: the record's fields, its bytes' buffer and its
// addresses as places in the block's descriptor, a shared description as its word (the shared
// table's texts never move) and an own one as its place in the descriptor, marked.
struct PackedRecord {
    int64_t captureTime;
    int64_t stampMilliseconds;
    uintptr_t description[CPacketRows::kRecordRows];
    int32_t adapterNumber;
    uint16_t sourcePort;
    uint16_t destPort;
    uint32_t firstOffset;
    uint32_t size[CPacketRows::kRecordRows];
    int32_t sequence[CPacketRows::kRecordRows];
    int32_t packetType[CPacketRows::kRecordRows];
    uint16_t offset[CPacketRows::kRecordRows];
    uint8_t count;
    bool spooled;
    uint8_t buffer;
    uint8_t addresses;
    // Named so that the record has no padding: every byte written to the file is set.
    uint8_t unused[6];
};
static_assert(std::has_unique_object_representations_v<PackedRecord>);

using PackedBlock = std::array<PackedRecord, CPacketRows::kBlockRecords>;

// The bytes of a packed record before its shares' places, which a record holds alike.
constexpr size_t kPlainBytes = offsetof(PackedRecord, buffer);

// A share's place among a block's shares, which takes it when it is not there yet.
uint8_t PlaceOf(std::vector<std::shared_ptr<const uint8_t[]>>& buffers,
                const std::shared_ptr<const uint8_t[]>& buffer) {
    for (size_t i = 0; i < buffers.size(); ++i) {
        const auto& held = buffers[i];
        if (held.get() == buffer.get() && !held.owner_before(buffer) && !buffer.owner_before(held))
            return static_cast<uint8_t>(i);
    }
    buffers.push_back(buffer);
    return static_cast<uint8_t>(buffers.size() - 1);
}

uint8_t PlaceOf(std::vector<RowAddressesRef>& blocks, const RowAddressesRef& addresses) {
    const auto held = std::find(blocks.begin(), blocks.end(), addresses);
    if (held != blocks.end())
        return static_cast<uint8_t>(held - blocks.begin());
    blocks.push_back(addresses);
    return static_cast<uint8_t>(blocks.size() - 1);
}

// Every spilled block gets a number of its own, never reused: a block read back is known by it.
std::atomic<uint64_t> g_spilledBlocks{0};

// The spilled block this thread read last: a walk reads a block's records one after another.
struct LoadedBlock {
    uint64_t number = 0;
    PackedBlock records;
};
thread_local LoadedBlock t_loaded;

} // namespace

// The shares a block's records hold, gathered as the block is packed (each once, in the order
// met), with the row count of each record: two bits a record.
struct CPacketRows::Packing {
    std::vector<std::shared_ptr<const uint8_t[]>> buffers;
    std::vector<RowAddressesRef> addresses;
    std::vector<RowDescription> ownDescriptions;
    uint64_t counts = 0;
    uint32_t rows = 0;

    static_assert(kRecordRows <= 3 && kBlockRecords * 2 <= 64);

    // A thread packs one block at a time: its shares are gathered here, the room kept for the
    // next block, rather than in vectors of each block's own.
    static Packing& OfThisThread() {
        thread_local Packing packing;
        return packing;
    }

    // Packs record `index` of the block, taking a share of what the block does not hold yet.
    void Pack(const Record& record, uint32_t index, PackedRecord& packed) {
        // Every field is written (the places past the record's rows hold what they held): the
        // fields before the shares at once, as the record holds them, with a shared
        // description's word, which the record holds as the packed one does.
        std::memcpy(&packed, reinterpret_cast<const unsigned char*>(&record), kPlainBytes);
        const RowDescription* description = record.description;
        if (((description[0].m_text | description[1].m_text | description[2].m_text) &
             RowDescription::kOwned) != 0) {
            for (uint32_t row = 0; row < kRecordRows; ++row)
                packed.description[row] = Word(description[row]);
        }
        packed.buffer = PlaceOf(buffers, record.buffer);
        packed.addresses = PlaceOf(addresses, record.addresses);
        std::memset(packed.unused, 0, sizeof packed.unused);
        counts |= static_cast<uint64_t>(record.count) << (2 * index);
        rows += record.count;
    }

    // Drops what a block packed last holds, keeping the room for the next one.
    void Clear() {
        buffers.clear();
        addresses.clear();
        ownDescriptions.clear();
        counts = 0;
        rows = 0;
    }

private:
    uintptr_t Word(const RowDescription& description) {
        if ((description.m_text & RowDescription::kOwned) == 0)
            return description.m_text;
        ownDescriptions.push_back(description);
        return ((ownDescriptions.size() - 1) << 1) | RowDescription::kOwned;
    }
};

// A block of records in the row spool: where it lies, how many rows each record holds (two
// bits a record, so that rows are counted and found without reading it back), and the shares
// its records hold: their bytes' buffers, address blocks and own descriptions. A call keeps a
// descriptor for every block of its rows: the shares follow it in the same allocation, as
// many as the block holds, rather than in vectors of their own.
struct CPacketRows::Spilled {
    uint64_t number = 0;
    std::shared_ptr<RowSpool::Segment> segment;
    uint64_t counts = 0;
    uint32_t offset = 0;
    uint32_t rows = 0;
    uint8_t bufferCount = 0;
    uint8_t addressCount = 0;
    uint8_t descriptionCount = 0;

    // A descriptor of the block `packing` packed, which gives it its shares.
    static Spilled* Make(Packing& packing, uint64_t blockNumber,
                         std::shared_ptr<RowSpool::Segment> blockSegment, uint32_t blockOffset) {
        // The shares lie after the descriptor, each kind aligned as the descriptor is.
        static_assert(
            alignof(Buffer) <= alignof(Spilled) && alignof(RowAddressesRef) <= alignof(Spilled) &&
            alignof(RowDescription) <= alignof(Spilled) && sizeof(Spilled) % alignof(Spilled) == 0);
        const size_t bytes = sizeof(Spilled) + packing.buffers.size() * sizeof(Buffer) +
                             packing.addresses.size() * sizeof(RowAddressesRef) +
                             packing.ownDescriptions.size() * sizeof(RowDescription);
        auto* spilled = new (::operator new(bytes)) Spilled;
        spilled->number = blockNumber;
        spilled->segment = std::move(blockSegment);
        spilled->counts = packing.counts;
        spilled->offset = blockOffset;
        spilled->rows = packing.rows;
        spilled->bufferCount = static_cast<uint8_t>(packing.buffers.size());
        spilled->addressCount = static_cast<uint8_t>(packing.addresses.size());
        spilled->descriptionCount = static_cast<uint8_t>(packing.ownDescriptions.size());
        std::uninitialized_move(packing.buffers.begin(), packing.buffers.end(), spilled->Buffers());
        std::uninitialized_move(packing.addresses.begin(), packing.addresses.end(),
                                spilled->Addresses());
        std::uninitialized_move(packing.ownDescriptions.begin(), packing.ownDescriptions.end(),
                                spilled->OwnDescriptions());
        packing.Clear();
        return spilled;
    }

    static void Delete(Spilled* spilled) {
        std::destroy_n(spilled->Buffers(), spilled->bufferCount);
        std::destroy_n(spilled->Addresses(), spilled->addressCount);
        std::destroy_n(spilled->OwnDescriptions(), spilled->descriptionCount);
        spilled->~Spilled();
        ::operator delete(spilled);
    }

    uint32_t RowsOf(uint32_t record) const {
        return static_cast<uint32_t>(counts >> (2 * record)) & 3u;
    }

    // The record as it was packed, with its shares. Places that name nothing (a block that
    // could not be read back) give none.
    Record Unpack(const PackedRecord& packed) const {
        Record record;
        record.captureTime.SetTime(packed.captureTime);
        record.stampMilliseconds = packed.stampMilliseconds;
        record.adapterNumber = packed.adapterNumber;
        record.sourcePort = packed.sourcePort;
        record.destPort = packed.destPort;
        record.firstOffset = packed.firstOffset;
        record.spooled = packed.spooled;
        if (packed.buffer < bufferCount)
            record.buffer = Buffers()[packed.buffer];
        if (packed.addresses < addressCount)
            record.addresses = Addresses()[packed.addresses];
        record.count = static_cast<uint8_t>(std::min<uint32_t>(packed.count, kRecordRows));
        for (uint32_t row = 0; row < record.count; ++row) {
            record.offset[row] = packed.offset[row];
            record.size[row] = packed.size[row];
            record.sequence[row] = packed.sequence[row];
            record.packetType[row] = packed.packetType[row];
            record.description[row] = Description(packed.description[row]);
        }
        return record;
    }

    // The block's records read back into `out`. When the spool cannot give them (its log says
    // why), each record keeps its row count and nothing else, so that no row goes missing.
    void Read(PackedBlock& out) const {
        auto* bytes = reinterpret_cast<uint8_t*>(out.data());
        if (segment->Spool().Read(*segment, offset, sizeof(PackedBlock), bytes))
            return;
        for (uint32_t i = 0; i < kBlockRecords; ++i) {
            out[i] = PackedRecord{};
            out[i].count = static_cast<uint8_t>(RowsOf(i));
            out[i].buffer = out[i].addresses = 0xFF;
        }
    }

    // Record `index` of the block, read back once for a walk over it.
    const PackedRecord& Loaded(uint32_t index) const {
        if (t_loaded.number != number) {
            Read(t_loaded.records);
            t_loaded.number = number;
        }
        return t_loaded.records[index];
    }

private:
    using Buffer = std::shared_ptr<const uint8_t[]>;

    // The shares lie after the descriptor: the buffers, then the address blocks, then the own
    // descriptions.
    Buffer* Buffers() const {
        return reinterpret_cast<Buffer*>(const_cast<char*>(reinterpret_cast<const char*>(this)) +
                                         sizeof(Spilled));
    }
    RowAddressesRef* Addresses() const {
        return reinterpret_cast<RowAddressesRef*>(Buffers() + bufferCount);
    }
    RowDescription* OwnDescriptions() const {
        return reinterpret_cast<RowDescription*>(Addresses() + addressCount);
    }

    RowDescription Description(uintptr_t word) const {
        RowDescription description;
        if ((word & RowDescription::kOwned) == 0)
            description.m_text = word;
        else if ((word >> 1) < descriptionCount)
            description = OwnDescriptions()[word >> 1];
        return description;
    }
};

RowAddressesRef RowAddresses::Make(std::string_view source, std::string_view dest) {
    return RowAddressesRef(new RowAddresses(std::string(source), std::string(dest)));
}

const std::string& CPacketRow::SourceAddress() const {
    return addresses ? addresses->source : kNoAddress;
}

const std::string& CPacketRow::DestAddress() const {
    return addresses ? addresses->dest : kNoAddress;
}

namespace {

constexpr int64_t kNoScopeStamp = INT64_MIN;
thread_local int64_t t_scopeStamp = kNoScopeStamp;

int64_t ReadMillisecondsClock() {
    const auto now = std::chrono::system_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

} // namespace

int64_t CPacketRow::NowMilliseconds() {
    const int64_t scoped = t_scopeStamp;
    return scoped != kNoScopeStamp ? scoped : ReadMillisecondsClock();
}

CPacketRow::StampScope::StampScope() : m_outer(t_scopeStamp) {
    t_scopeStamp = ReadMillisecondsClock();
}

CPacketRow::StampScope::~StampScope() {
    t_scopeStamp = m_outer;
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
    // A call keeps hundreds of rows for its life, three to a record side by side in its list.
    static_assert(sizeof(void*) != 8 || sizeof(Record) <= 120);
    // A record's fields before its shares are packed as they lie.
    static_assert(std::is_standard_layout_v<Record> && sizeof(CClock_Time) == sizeof(int64_t) &&
                  sizeof(RowDescription) == sizeof(uintptr_t));
    static_assert(offsetof(Record, captureTime) == offsetof(PackedRecord, captureTime) &&
                  offsetof(Record, stampMilliseconds) ==
                      offsetof(PackedRecord, stampMilliseconds) &&
                  offsetof(Record, description) == offsetof(PackedRecord, description) &&
                  offsetof(Record, adapterNumber) == offsetof(PackedRecord, adapterNumber) &&
                  offsetof(Record, sourcePort) == offsetof(PackedRecord, sourcePort) &&
                  offsetof(Record, destPort) == offsetof(PackedRecord, destPort) &&
                  offsetof(Record, firstOffset) == offsetof(PackedRecord, firstOffset) &&
                  offsetof(Record, size) == offsetof(PackedRecord, size) &&
                  offsetof(Record, sequence) == offsetof(PackedRecord, sequence) &&
                  offsetof(Record, packetType) == offsetof(PackedRecord, packetType) &&
                  offsetof(Record, offset) == offsetof(PackedRecord, offset) &&
                  offsetof(Record, count) == offsetof(PackedRecord, count) &&
                  offsetof(Record, spooled) == offsetof(PackedRecord, spooled) &&
                  offsetof(Record, buffer) >= kPlainBytes);
    RemoveAll();
}

size_t CPacketRows::RecordBytes() {
    return sizeof(Record);
}

size_t CPacketRows::GetSpilledRecordCount() const {
    size_t records = 0;
    for (uint32_t i = 0; i < m_blockCount; ++i)
        records += m_blocks[i].IsSpilled() ? kBlockRecords : 0;
    return records;
}

CPacketRows::Record* CPacketRows::NewBlock(uint32_t records) {
    return std::allocator<Record>().allocate(records);
}

void CPacketRows::FreeBlock(Record* block, uint32_t records) {
    std::allocator<Record>().deallocate(block, records);
}

CPacketRows::Record& CPacketRows::Slot(uint32_t place) const {
    return m_blocks[place / kBlockRecords].Records()[place % kBlockRecords];
}

uint32_t CPacketRows::RowsAt(uint32_t place) const {
    const Block block = m_blocks[place / kBlockRecords];
    if (block.IsSpilled())
        return block.Spill()->RowsOf(place % kBlockRecords);
    return block.Records()[place % kBlockRecords].count;
}

CPacketRow CPacketRows::RowAt(Place at) const {
    const Block block = m_blocks[at.record / kBlockRecords];
    const uint32_t index = at.record % kBlockRecords;
    if (!block.IsSpilled())
        return block.Records()[index].Row(at.row);
    const Spilled& spilled = *block.Spill();
    return spilled.Unpack(spilled.Loaded(index)).Row(at.row);
}

int CPacketRows::Add(std::unique_ptr<CPacketRow> row) {
    if (!row)
        return -1;
    return Add(std::move(*row));
}

int CPacketRows::Add(CPacketRow&& row) {
    return Store(
        {row.captureTime, row.stampMilliseconds, row.adapterNumber, row.sourcePort, row.destPort},
        std::move(row.addresses), std::move(row.bytes), row.sequenceNumber, row.packetType,
        std::move(row.description));
}

int CPacketRows::Emplace(int32_t sequence, int32_t type, RowBytes rowBytes,
                         RowDescription rowDescription, RowAddressesRef rowAddresses, int source,
                         int dest, const CClock_Time& time, int adapter) {
    return Store({time, CPacketRow::NowMilliseconds(), adapter, static_cast<uint16_t>(source),
                  static_cast<uint16_t>(dest)},
                 std::move(rowAddresses), std::move(rowBytes), sequence, type,
                 std::move(rowDescription));
}

int CPacketRows::Store(const Shared& shared, RowAddressesRef&& addresses, RowBytes&& bytes,
                       int32_t sequence, int32_t type, RowDescription&& description) {
    // A stored row's bytes leave memory for the spool (when one is enabled).
    bytes.Spool();
    // The list counts the rows it holds as the row objects did.
    BumpCounter(InstanceCounter::PacketRowCreated);
    const uint32_t offset = bytes.m_offset;
    const auto size = static_cast<uint32_t>(bytes.size());
    const bool spooled = bytes.IsSpooled();
    return StoreRow(shared, std::move(addresses), std::move(bytes.m_buffer), offset, size, spooled,
                    sequence, type, std::move(description));
}

void CPacketRows::AppendDatagram(const std::shared_ptr<const uint8_t[]>& buffer,
                                 const DatagramFacts& facts, std::span<DatagramRow> rows) {
    const Shared shared{facts.captureTime, CPacketRow::NowMilliseconds(), facts.adapterNumber,
                        facts.sourcePort, facts.destPort};
    BumpCounter(InstanceCounter::PacketRowCreated, static_cast<int64_t>(rows.size()));
    // The first row's bytes go to the spool as Store sends them; the others lie among them,
    // where Store would find them.
    uint32_t firstOffset = 0;
    const bool spooled =
        !rows.empty() && SpoolWindow(buffer, rows[0].data, rows[0].size, firstOffset);
    const auto within = [&rows](const DatagramRow& row) {
        const auto begin = reinterpret_cast<uintptr_t>(rows[0].data);
        const auto first = reinterpret_cast<uintptr_t>(row.data);
        return first >= begin && first - begin <= rows[0].size &&
               row.size <= rows[0].size - (first - begin);
    };
    // As good as always, the rows lie in the spooled first row's bytes, fit one record, and the
    // first starts a record of its own (the last record holds another capture time): they
    // make one record at once, as the steps below would make it row by row.
    const auto time = static_cast<uint32_t>(shared.captureTime.GetTime());
    if (spooled && rows.size() <= kRecordRows && (m_end == m_head || time != m_lastTime)) {
        // The first row lies in its own bytes.
        bool oneRecord = true;
        for (const DatagramRow& row : rows.subspan(1))
            oneRecord = oneRecord && within(row) && row.data - rows[0].data <= Record::kMostOffset;
        if (oneRecord) {
            m_lastTime = time;
            Record::MakeAt(NextSlot(), shared, facts.addresses, t_lastSpooled.segment, firstOffset,
                           rows);
            ++m_end;
            m_rowCount += static_cast<uint32_t>(rows.size());
            Stored();
            return;
        }
    }
    // Whether the row before went to the last record by the first branch below: a row that
    // shares everything with it joins that record when it has room, as Store would find.
    bool sameAsLast = false;
    for (DatagramRow& row : rows) {
        if (spooled && within(row)) {
            const auto offset = firstOffset + static_cast<uint32_t>(row.data - rows[0].data);
            if (sameAsLast && Slot(m_end - 1).HasRoomAt(offset)) {
                Slot(m_end - 1).Append(offset, row.size, row.sequence, row.type,
                                       std::move(row.description));
                ++m_rowCount;
            } else {
                StoreRow(shared, facts.addresses, t_lastSpooled.segment, offset, row.size, true,
                         row.sequence, row.type, std::move(row.description));
            }
            sameAsLast = true;
            continue;
        }
        sameAsLast = false;
        // Bytes the spool did not take, or that lie elsewhere: each row tries it, as Store would.
        uint32_t offset = 0;
        if (SpoolWindow(buffer, row.data, row.size, offset)) {
            StoreRow(shared, facts.addresses, t_lastSpooled.segment, offset, row.size, true,
                     row.sequence, row.type, std::move(row.description));
        } else {
            offset = static_cast<uint32_t>(row.data - buffer.get());
            StoreRow(shared, facts.addresses, buffer, offset, row.size, false, row.sequence,
                     row.type, std::move(row.description));
        }
    }
}

template <class Addresses, class Buffer>
int CPacketRows::StoreRow(const Shared& shared, Addresses&& addresses, Buffer&& buffer,
                          uint32_t offset, uint32_t size, bool spooled, int32_t sequence,
                          int32_t type, RowDescription&& description) {
    // The last record, out of the cache by the time a call's next datagram comes, is read
    // only when the row has its capture time.
    const auto time = static_cast<uint32_t>(shared.captureTime.GetTime());
    if (m_end > m_head && time == m_lastTime &&
        Slot(m_end - 1).Takes(shared, addresses, buffer.get(), offset, spooled)) {
        Slot(m_end - 1).Append(offset, size, sequence, type, std::move(description));
    } else {
        m_lastTime = time;
        Record* record = new (AppendSlot()) Record;
        record->Begin(shared, std::forward<Addresses>(addresses), std::forward<Buffer>(buffer),
                      offset, spooled);
        record->Append(offset, size, sequence, type, std::move(description));
        ++m_end;
        Stored();
    }
    ++m_rowCount;
    return static_cast<int>(m_rowCount - 1);
}

void CPacketRows::Stored() {
    // A call's next datagram comes a thousand other calls' rows later, into a place long out of
    // the cache: it is fetched now, while the list is at hand, instead of stalling the next
    // append.
    if (m_end < Capacity())
        FetchRecord(m_end);
}

void CPacketRows::FetchRecord(uint32_t place) const {
    const auto* next = reinterpret_cast<const char*>(&Slot(place));
    for (size_t line = 0; line < sizeof(Record); line += 64)
        __builtin_prefetch(next + line, 1);
    __builtin_prefetch(next + sizeof(Record) - 1, 1);
}

CPacketRows::Record* CPacketRows::NextSlot() {
    // Nearly always the last block has room past the last record, and the record starts no
    // block (so none was filled): nothing else is to be done.
    if (m_blockCount > 0 && m_end < Capacity() && m_end % kBlockRecords != 0)
        return &Slot(m_end);
    return AppendSlot();
}

CPacketRows::Record* CPacketRows::AppendSlot() {
    if (m_blockCount == 0) {
        // One block needs no array of blocks: the list's own slot holds it.
        m_blocks = &m_onlyBlock;
        m_blockSlots = 1;
        m_blocks[0] = Block(NewBlock(kFirstBlockRecords));
        m_blockCount = 1;
        m_lastCapacity = kFirstBlockRecords;
    }
    if (m_blockCount == 1 && m_end == m_lastCapacity &&
        (m_head > 0 || m_lastCapacity < kBlockRecords)) {
        // The small first block: its records move to its start, or to a block twice its size.
        const uint32_t count = m_end - m_head;
        const bool grow = count == m_lastCapacity;
        const uint32_t capacity =
            grow ? std::min(m_lastCapacity * 2, kBlockRecords) : m_lastCapacity;
        Record* from = m_blocks[0].Records();
        Record* to = grow ? NewBlock(capacity) : from;
        for (uint32_t i = 0; i < count; ++i) {
            new (to + i) Record(std::move(from[m_head + i]));
            from[m_head + i].~Record();
        }
        if (grow)
            FreeBlock(from, m_lastCapacity);
        m_blocks[0] = Block(to);
        m_lastCapacity = capacity;
        m_walk.record -= m_head;
        m_head = 0;
        m_end = count;
    }
    if (m_end == m_blockCount * kBlockRecords) {
        if (m_blockCount == m_blockSlots) {
            const uint32_t slots = m_blockSlots * 2;
            auto* blocks = new Block[slots];
            std::copy(m_blocks, m_blocks + m_blockCount, blocks);
            if (m_blocks != &m_onlyBlock)
                delete[] m_blocks;
            m_blocks = blocks;
            m_blockSlots = slots;
        }
        m_blocks[m_blockCount++] = Block(NewBlock(kBlockRecords));
        m_lastCapacity = kBlockRecords;
    }
    if (m_end % kBlockRecords == 0 && m_end > 0)
        SpillFilled();
    return &Slot(m_end);
}

void CPacketRows::FreeLastBlock() {
    FreeBlock(m_blocks[--m_blockCount].Records(), m_lastCapacity);
    // Every block but the last is a whole one.
    m_lastCapacity = kBlockRecords;
}

void CPacketRows::SpillFilled() {
    // A block with records taken from its head stays: only whole blocks are spilled.
    const uint32_t block = m_end / kBlockRecords - 1;
    if (m_end < m_spillFrom || m_head > block * kBlockRecords || m_blocks[block].IsSpilled())
        return;
    RowSpool* spool = ActiveRowSpool();
    if (spool == nullptr)
        return;
    Record* records = m_blocks[block].Records();
    // The block's records were written one at a time over the call's last datagrams and have
    // left the cache since: their lines are asked for all at once, not one after the other.
    const auto* bytes = reinterpret_cast<const char*>(records);
    for (size_t line = 0; line < kBlockRecords * sizeof(Record); line += 64)
        __builtin_prefetch(bytes + line);
    Packing& packing = Packing::OfThisThread();
    PackedBlock packed;
    for (uint32_t i = 0; i < kBlockRecords; ++i)
        packing.Pack(records[i], i, packed[i]);
    std::shared_ptr<RowSpool::Segment> segment;
    uint32_t offset = 0;
    if (!spool->Append(reinterpret_cast<const uint8_t*>(packed.data()), sizeof(packed), segment,
                       offset)) {
        packing.Clear();
        return;
    }
    const uint64_t number = g_spilledBlocks.fetch_add(1, std::memory_order_relaxed) + 1;
    Spilled* spilled = Spilled::Make(packing, number, std::move(segment), offset);
    for (uint32_t i = 0; i < kBlockRecords; ++i)
        records[i].~Record();
    FreeBlock(records, kBlockRecords);
    m_blocks[block] = Block(spilled);
}

void CPacketRows::BringBack(uint32_t block) {
    if (!m_blocks[block].IsSpilled())
        return;
    Spilled* spilled = m_blocks[block].Spill();
    PackedBlock packed;
    spilled->Read(packed);
    Record* records = NewBlock(kBlockRecords);
    for (uint32_t i = 0; i < kBlockRecords; ++i)
        new (records + i) Record(spilled->Unpack(packed[i]));
    m_blocks[block] = Block(records);
    Spilled::Delete(spilled);
}

std::optional<CPacketRow> CPacketRows::RemoveHead() {
    if (IsEmpty())
        return std::nullopt;
    BringBack(m_head / kBlockRecords);
    std::optional<CPacketRow> row(Slot(m_head).TakeFirst());
    if (Slot(m_head).count == 0) {
        Slot(m_head).~Record();
        ++m_head;
    }
    --m_rowCount;
    BumpCounter(InstanceCounter::PacketRowDeleted);
    // A walk in progress keeps pointing at the same next row.
    if (m_position > 0)
        --m_position;
    m_walkKnown = false;
    AfterHeadTaken();
    return row;
}

void CPacketRows::AfterHeadTaken() {
    if (IsEmpty()) {
        // The next rows start again at the first block; more than one block is not kept.
        m_head = m_end = m_spillFrom = 0;
        while (m_blockCount > 1)
            FreeLastBlock();
        return;
    }
    if (m_head < kBlockRecords || m_blockCount == 1)
        return;
    // The first block's records are all taken: it becomes the room at the back, unless there
    // is room there already (every block of a list of several is a whole one).
    const Block taken = m_blocks[0];
    std::copy(m_blocks + 1, m_blocks + m_blockCount, m_blocks);
    --m_blockCount;
    m_head -= kBlockRecords;
    m_end -= kBlockRecords;
    m_spillFrom -= std::min(m_spillFrom, kBlockRecords);
    if (m_end < Capacity()) {
        FreeBlock(taken.Records(), kBlockRecords);
    } else {
        m_blocks[m_blockCount++] = taken;
        m_lastCapacity = kBlockRecords;
    }
}

void CPacketRows::RemoveRange(size_t first, size_t count) {
    if (first >= GetCount() || count == 0)
        return;
    count = std::min(count, GetCount() - first);
    const size_t last = first + count;
    if (m_position > last)
        m_position -= static_cast<uint32_t>(count);
    else if (m_position > first)
        m_position = static_cast<uint32_t>(first);
    m_walkKnown = false;
    Erase(first, count);
    m_rowCount -= static_cast<uint32_t>(count);
    BumpCounter(InstanceCounter::PacketRowDeleted, static_cast<int64_t>(count));
    if (IsEmpty()) {
        AfterHeadTaken();
        return;
    }
    // Room for one block of records more is kept at the back; more goes back to the allocator.
    const uint32_t needed = (m_end + kBlockRecords - 1) / kBlockRecords + 1;
    while (m_blockCount > needed && m_blockCount > 1)
        FreeLastBlock();
}

void CPacketRows::Erase(size_t first, size_t count) {
    // The record of the first row keeps the rows before it, the record of the last one those
    // after it; the records between them go, and the records after them move up.
    const Place at = Find(first);
    // The records from the cut on change or move: their blocks are brought back first, and stay
    // until the list has grown by a block past its new end.
    bool broughtBack = false;
    for (uint32_t block = at.record / kBlockRecords; block < m_blockCount; ++block) {
        broughtBack = broughtBack || m_blocks[block].IsSpilled();
        BringBack(block);
    }
    uint32_t place = at.record;
    uint32_t row = at.row;
    const uint32_t holeStart = row > 0 ? place + 1 : place;
    uint32_t holeEnd = holeStart;
    while (count > 0) {
        Record& record = Slot(place);
        const auto removed = static_cast<uint32_t>(std::min<size_t>(count, record.count - row));
        record.Erase(row, removed);
        count -= removed;
        row = 0;
        if (record.count == 0) {
            record.~Record();
            holeEnd = place + 1;
        }
        ++place;
    }
    if (holeEnd != holeStart) {
        uint32_t to = holeStart;
        for (uint32_t from = holeEnd; from < m_end; ++to, ++from) {
            new (&Slot(to)) Record(std::move(Slot(from)));
            Slot(from).~Record();
        }
        m_end = to;
        // The last record, which the next row may join, is kept in memory.
        if (m_end > m_head && m_blocks[(m_end - 1) / kBlockRecords].IsSpilled()) {
            BringBack((m_end - 1) / kBlockRecords);
            broughtBack = true;
        }
    }
    if (broughtBack)
        m_spillFrom = m_end + kBlockRecords;
}

void CPacketRows::RemoveAllNow() {
    if (m_blockCount == 0) {
        // Nothing stored and nothing allocated: what most flows' lists are when cleared.
        m_position = 0;
        m_walkKnown = false;
        return;
    }
    for (uint32_t place = m_head; place < m_end; ++place) {
        if (!m_blocks[place / kBlockRecords].IsSpilled())
            Slot(place).~Record();
    }
    BumpCounter(InstanceCounter::PacketRowDeleted, m_rowCount);
    FreeBlocks();
    m_head = m_end = m_rowCount = m_position = m_spillFrom = 0;
    m_walkKnown = false;
}

void CPacketRows::FreeBlocks() {
    for (uint32_t i = 0; i < m_blockCount; ++i) {
        if (m_blocks[i].IsSpilled())
            Spilled::Delete(m_blocks[i].Spill());
        else
            FreeBlock(m_blocks[i].Records(),
                      i + 1 == m_blockCount ? m_lastCapacity : kBlockRecords);
    }
    if (m_blocks != &m_onlyBlock)
        delete[] m_blocks;
    m_blocks = nullptr;
    m_blockCount = m_blockSlots = m_lastCapacity = 0;
}

CPacketRows::Place CPacketRows::Find(size_t index) const {
    // The last row, which a connection asks for, is found without counting.
    if (index + 1 == GetCount())
        return {m_end - 1, RowsAt(m_end - 1) - 1};
    uint32_t place = m_head;
    for (;;) {
        // A spilled block is passed over whole by its row count, without reading it back.
        const Block block = m_blocks[place / kBlockRecords];
        if (block.IsSpilled() && place % kBlockRecords == 0 && index >= block.Spill()->rows) {
            index -= block.Spill()->rows;
            place += kBlockRecords;
            continue;
        }
        const uint32_t rows = RowsAt(place);
        if (index < rows)
            return {place, static_cast<uint32_t>(index)};
        index -= rows;
        ++place;
    }
}

std::optional<CPacketRow> CPacketRows::At(size_t index) const {
    if (index >= GetCount())
        return std::nullopt;
    return RowAt(Find(index));
}

void CPacketRows::ForEach(const std::function<void(const CPacketRow&)>& visit) const {
    for (uint32_t place = m_head; place < m_end; ++place) {
        const Block block = m_blocks[place / kBlockRecords];
        if (block.IsSpilled()) {
            // Read back before the visits, which may read other lists.
            const Spilled& spilled = *block.Spill();
            const Record record = spilled.Unpack(spilled.Loaded(place % kBlockRecords));
            for (uint32_t row = 0; row < record.count; ++row)
                visit(record.Row(row));
            continue;
        }
        const Record& record = Slot(place);
        for (uint32_t row = 0; row < record.count; ++row)
            visit(record.Row(row));
    }
}

std::optional<CPacketRow> CPacketRows::First() {
    m_position = 0;
    m_walkKnown = false;
    return Next();
}

std::optional<CPacketRow> CPacketRows::Next() {
    if (m_position >= GetCount())
        return std::nullopt;
    if (!m_walkKnown) {
        m_walk = Find(m_position);
        m_walkKnown = true;
    } else if (m_walk.row >= RowsAt(m_walk.record)) {
        // The walk's last row ended its record (and no row joined it since): the next row is
        // the next record's first.
        ++m_walk.record;
        m_walk.row = 0;
    }
    ++m_position;
    return RowAt({m_walk.record, m_walk.row++});
}
