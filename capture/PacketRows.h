#pragma once

#include "capture/RowDescription.h"
#include "core/Clock_Time.h"
#include "core/InstanceCounters.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The bytes of a row. The rows made of one datagram (the frame, the transport's datagram, the
// payload) are windows on the same captured bytes, which they share; a row made of other bytes
// holds a copy of its own. Read-only once made. The window is kept as an offset and a size
// of 32 bits each (a frame is far smaller), which a call's hundreds of rows feel.
//
// A stored row's bytes move to the process's row spool (RowSpool), when one is enabled: the
// window then names its place there and holds the spool's segment instead of the captured
// buffer, which goes with the frame. Readers get the bytes through Read, wherever they are.
class RowBytes {
public:
    RowBytes() = default;
    // `data` points into `buffer` (the caller guarantees the window lies inside it).
    RowBytes(std::shared_ptr<const uint8_t[]> buffer, const uint8_t* data, size_t size)
        : m_buffer(std::move(buffer)),
          m_offset(m_buffer ? static_cast<uint32_t>(data - m_buffer.get()) : 0),
          m_size(m_buffer ? static_cast<uint32_t>(size) : 0) {}

    RowBytes(const RowBytes&) = default;
    RowBytes& operator=(const RowBytes&) = default;
    // A window moved from is empty.
    RowBytes(RowBytes&& other) noexcept
        : m_buffer(std::move(other.m_buffer)), m_offset(std::exchange(other.m_offset, 0)),
          m_size(std::exchange(other.m_size, 0)) {}
    RowBytes& operator=(RowBytes&& other) noexcept {
        m_buffer = std::move(other.m_buffer);
        m_offset = std::exchange(other.m_offset, 0);
        m_size = std::exchange(other.m_size, 0);
        return *this;
    }

    // Replaces the window with a copy of [first, last): in the row spool when one is enabled,
    // else in memory.
    void assign(const uint8_t* first, const uint8_t* last);
    // Moves bytes held in memory to the row spool; nothing happens when they are there
    // already, when no spool is enabled, or when it refuses them (they stay in memory). A
    // window on the captured bytes this thread spooled last takes its place among them.
    void Spool();
    bool IsSpooled() const { return (m_size & kSpooledBit) != 0; }

    // Where the bytes are in memory; null once spooled (Read gets them anywhere).
    const uint8_t* InMemoryData() const { return m_buffer && !IsSpooled() ? InMemory() : nullptr; }
    size_t size() const { return m_size & ~kSpooledBit; }
    bool empty() const { return size() == 0; }
    // The bytes: in place when they are in memory, else read into `scratch`. Empty when the
    // spool cannot give them back (its log says why).
    std::span<const uint8_t> Read(std::vector<uint8_t>& scratch) const;
    // Whether [data, data + size) lies inside the window while its bytes are in memory.
    bool Contains(const uint8_t* data, size_t size) const {
        if (data == nullptr || !m_buffer || IsSpooled())
            return false;
        // Compared as addresses: the bytes may belong to any buffer at all.
        const auto begin = reinterpret_cast<uintptr_t>(InMemory());
        const auto first = reinterpret_cast<uintptr_t>(data);
        return first >= begin && first - begin <= m_size && size <= m_size - (first - begin);
    }
    std::vector<uint8_t> Copy() const;
    uint8_t operator[](size_t index) const;
    // The part [data, data + size) of this window, sharing its bytes; empty when the bytes
    // lie elsewhere (anything but a part of the window is copied by whoever needs it). A
    // spooled window knows `data` only when this thread spooled it from memory last.
    RowBytes Window(const uint8_t* data, size_t size) const;
    // Whether the window shares its bytes with `other` (tests and the memory figures).
    bool SharesBufferWith(const RowBytes& other) const {
        return m_buffer == other.m_buffer && IsSpooled() == other.IsSpooled();
    }

    friend bool operator==(const RowBytes& bytes, const std::vector<uint8_t>& other) {
        std::vector<uint8_t> scratch;
        const std::span<const uint8_t> read = bytes.Read(scratch);
        return read.size() == bytes.size() &&
               std::equal(read.begin(), read.end(), other.begin(), other.end());
    }

private:
    // A list stores the windows of a datagram's rows on one buffer once.
    friend class CPacketRows;
    // A flow's waiting rows share one buffer.
    friend class CAPO;

    // Set in m_size when m_buffer holds a spool segment (its pointer being the segment's) and
    // m_offset is the offset in it. Rows are far smaller than 2 GiB.
    static constexpr uint32_t kSpooledBit = 0x80000000u;

    const uint8_t* InMemory() const { return m_buffer.get() + m_offset; }
    // Stores [data, data + size) in the active spool; false when there is none or it refuses.
    bool SpoolCopy(const uint8_t* data, size_t size);

    std::shared_ptr<const uint8_t[]> m_buffer;
    uint32_t m_offset = 0;
    uint32_t m_size = 0;
};

// The two addresses a row names. The rows of a flow, and the rows a call makes of the flow's
// datagrams, name the same two hundreds of times: they share one block (CAPO::RowAddressesFor)
// instead of carrying two strings each. The block counts its holders itself, so that a row
// holds it by one pointer.
class RowAddressesRef;
class RowAddresses {
public:
    RowAddresses(std::string sourceAddress, std::string destAddress)
        : source(std::move(sourceAddress)), dest(std::move(destAddress)) {}
    RowAddresses(const RowAddresses&) = delete;
    RowAddresses& operator=(const RowAddresses&) = delete;

    // A new block naming the two addresses.
    static RowAddressesRef Make(std::string_view source, std::string_view dest);

    const std::string source;
    const std::string dest;

private:
    friend class RowAddressesRef;
    // Rows are dropped on whichever thread ends their call: the count is atomic.
    mutable std::atomic<uint32_t> m_holders{0};
};

// A share of a RowAddresses block; null names no addresses.
class RowAddressesRef {
public:
    RowAddressesRef() = default;
    RowAddressesRef(const RowAddressesRef& other) : m_block(other.m_block) { Hold(); }
    RowAddressesRef(RowAddressesRef&& other) noexcept
        : m_block(std::exchange(other.m_block, nullptr)) {}
    RowAddressesRef& operator=(const RowAddressesRef& other) {
        if (m_block != other.m_block) {
            other.Hold();
            Drop();
            m_block = other.m_block;
        }
        return *this;
    }
    RowAddressesRef& operator=(RowAddressesRef&& other) noexcept {
        if (this != &other) {
            Drop();
            m_block = std::exchange(other.m_block, nullptr);
        }
        return *this;
    }
    ~RowAddressesRef() { Drop(); }

    const RowAddresses* get() const { return m_block; }
    const RowAddresses* operator->() const { return m_block; }
    const RowAddresses& operator*() const { return *m_block; }
    explicit operator bool() const { return m_block != nullptr; }
    friend bool operator==(const RowAddressesRef& a, const RowAddressesRef& b) {
        return a.m_block == b.m_block;
    }

private:
    friend class RowAddresses;
    // Takes the first share of a new block.
    explicit RowAddressesRef(const RowAddresses* block) : m_block(block) { Hold(); }
    void Hold() const {
        if (m_block != nullptr)
            m_block->m_holders.fetch_add(1, std::memory_order_relaxed);
    }
    void Drop() {
        if (m_block != nullptr && m_block->m_holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_block;
        m_block = nullptr;
    }

    const RowAddresses* m_block = nullptr;
};

// One captured datagram or decoded message kept for the per-call captures, traces, the protocol
// ladder and the decoded-message list: its bytes with addresses, ports, times, the capturing
// adapter and the packet type code (a layer code plus a subtype). The texts a view shows are
// made from these when it asks, never when the row is stored.
class CPacketRow : private InstanceCounted<InstanceCounter::PacketRowCreated,
                                           InstanceCounter::PacketRowDeleted> {
public:
    static constexpr int kUnsetAdapter = 77;
    static constexpr int kReplayAdapter = -1;
    static constexpr int kImportAdapter = -2;

    CPacketRow() = default;
    // A row of `bytes` stamped with the present moment.
    CPacketRow(int32_t sequence, int32_t type, RowBytes rowBytes, RowDescription rowDescription,
               RowAddressesRef rowAddresses, int source, int dest, const CClock_Time& time,
               int adapter)
        : sequenceNumber(sequence), packetType(type), adapterNumber(adapter),
          sourcePort(static_cast<uint16_t>(source)), destPort(static_cast<uint16_t>(dest)),
          captureTime(time), bytes(std::move(rowBytes)), addresses(std::move(rowAddresses)),
          description(std::move(rowDescription)) {
        StampNow();
    }

    // A call holds hundreds of rows, stored side by side: the numbers come first, packed so
    // that no padding pads them out.
    int32_t sequenceNumber = 0;
    int32_t packetType = 0;
    int32_t adapterNumber = kUnsetAdapter;
    uint16_t sourcePort = 0;
    uint16_t destPort = 0;
    int64_t stampMilliseconds = 0; // calendar milliseconds when the row was made
    CClock_Time captureTime;
    RowBytes bytes;
    // Null for a row that names no addresses (both texts empty).
    RowAddressesRef addresses;
    RowDescription description;

    const std::string& SourceAddress() const;
    const std::string& DestAddress() const;

    int32_t GetLength() const { return static_cast<int32_t>(bytes.size()); }
    // Stamps the row with the present moment.
    void StampNow() { stampMilliseconds = NowMilliseconds(); }
    // The present moment in calendar milliseconds: the reading of this thread's StampScope while
    // one lives, else the clock's.
    static int64_t NowMilliseconds();

    // While one lives, the rows this thread makes are stamped with the one reading of the clock
    // it took when it was made: the IP thread makes one for every batch of frames it takes,
    // which lasts far less than the millisecond a stamp counts, instead of reading the clock
    // for every datagram. Scopes nest; the inner one's reading holds until it ends.
    class StampScope {
    public:
        StampScope();
        ~StampScope();
        StampScope(const StampScope&) = delete;
        StampScope& operator=(const StampScope&) = delete;

    private:
        int64_t m_outer;
    };
    // Calendar seconds when the row was made.
    int64_t WallClockTime() const;
    // Milliseconds since local midnight when the row was made.
    int32_t TimeOfDay() const;
};

// The rows of one flow or one connection, in arrival order; owns them. Appends come from the
// IP thread; a walk from another thread needs the owning connection's lock, and only one walk
// may be in progress at a time (the list remembers one position).
//
// A datagram gives up to three rows side by side (the frame, the transport's datagram, the
// payload) that share their capture time, stamp, adapter, ports, addresses and bytes' buffer:
// the list keeps them as one record that stores those once and, per row, only its number,
// type, description and window. A row that shares them with the row before it joins that row's
// record; any other starts a record of its own, so every row is stored as it was given.
// Readers get a row as a value made when they ask, never a place in the list.
//
// The records are stored by value in blocks of kBlockRecords rather than one allocation each,
// and only the IP thread moves them (under the owning connection's lock for its list). Every
// flow, call and media channel has a list, and most of them are empty or hand their rows on at
// once: an empty list allocates nothing, and a list's last block starts small and grows to a
// whole one as records come (a short list holds a few records' room, a call's newest block is
// no larger than twice what it holds). A block whose records were all taken from the head goes
// to the back for the next ones, so a list taken from as it grows keeps reusing the same
// storage. RemoveAll gives it all back.
//
// A call keeps hundreds of rows for its life and reads them only when a view, a capture or a
// trace asks; the datagrams in hand touch only the newest records. So, while a row spool is
// enabled, a whole block that is no longer the last goes to the spool packed, beside the rows'
// bytes, and the list keeps a small descriptor of it (where it lies, its records' row counts and
// the shares its rows hold). Reading a spilled block reads it back; changing it (a taken head, a
// cut) brings it back into memory first. A spool that refuses the block leaves it in memory.
class CPacketRows : private InstanceCounted<InstanceCounter::PacketRowsCreated,
                                            InstanceCounter::PacketRowsDeleted> {
public:
    // A record holds the rows of one datagram at most; a block holds kBlockRecords records.
    // While the blocks before it lie in the spool, a list's last block is what it keeps of its
    // records in memory: a block is small, and still large enough that the descriptors of the
    // spilled ones stay a small part of it.
    static constexpr uint32_t kRecordRows = 3;
    static constexpr uint32_t kBlockRecords = 16;
    static constexpr uint32_t kBlockRows = kBlockRecords * kRecordRows;

    CPacketRows() = default;
    CPacketRows(const CPacketRows&) = delete;
    CPacketRows& operator=(const CPacketRows&) = delete;
    ~CPacketRows();

    // Appends the row (null is refused); returns its position (0-based), -1 when refused.
    int Add(std::unique_ptr<CPacketRow> row);
    int Add(CPacketRow&& row);
    // Appends a row of these fields stamped with the present moment (as CPacketRow's
    // constructor makes it, without making one); returns its position.
    int Emplace(int32_t sequence, int32_t type, RowBytes rowBytes, RowDescription rowDescription,
                RowAddressesRef rowAddresses, int source, int dest, const CClock_Time& time,
                int adapter);
    // A row of one datagram handed to AppendDatagram: its own fields, and its bytes as the
    // window [data, data + size) on the datagram's bytes.
    struct DatagramRow {
        int32_t sequence = 0;
        int32_t type = 0;
        RowDescription description;
        const uint8_t* data = nullptr;
        uint32_t size = 0;
    };
    // What the rows of one datagram share.
    struct DatagramFacts {
        const RowAddressesRef& addresses;
        const CClock_Time& captureTime;
        int32_t adapterNumber;
        uint16_t sourcePort;
        uint16_t destPort;
    };
    // Asks for the place the next record goes to. A call's next datagram comes a thousand other
    // calls' datagrams later, and writing its record into a place out of the cache held up the
    // locked steps after it (the shares the record takes) for as long as the memory takes: a
    // connection asks for the place as it starts on a datagram, before the other steps of it.
    void FetchAhead() const {
        if (m_end < Capacity() && m_blockCount > 0)
            FetchRecord(m_end);
    }
    // Appends the rows of one datagram, stamped with the present moment, as Emplace would
    // append them one after the other: a call stores every datagram's rows this way, without
    // a row value or a share of the bytes for each. Every row's window lies inside `frame`
    // (frame.Contains says so) and is stored on its buffer; the first row's bytes go to the
    // spool, and the others' are found among them.
    void AppendDatagram(const RowBytes& frame, const DatagramFacts& facts,
                        std::span<DatagramRow> rows) {
        AppendDatagram(frame.m_buffer, facts, rows);
    }
    // The same for rows whose windows lie in `buffer` (the caller checked that they do).
    void AppendDatagram(const std::shared_ptr<const uint8_t[]>& buffer, const DatagramFacts& facts,
                        std::span<DatagramRow> rows);
    // Detaches the first row, none for an empty list.
    std::optional<CPacketRow> RemoveHead();
    // Deletes `count` rows from position `first` on (fewer when the list ends first); a walk in
    // progress keeps pointing at the same next row, or at the row after the deleted ones.
    void RemoveRange(size_t first, size_t count);
    // Deletes every row and gives the storage back.
    void RemoveAll() {
        // Nothing stored, nothing allocated and no walk: what most lists are when cleared (a
        // media stream's flow past its first rows clears its list for every datagram).
        if (m_blockCount == 0 && m_position == 0 && !m_walkKnown)
            return;
        RemoveAllNow();
    }
    // The walk: the first row (none when empty), then each next one (none at the end).
    std::optional<CPacketRow> First();
    std::optional<CPacketRow> Next();
    // Hands each row to `visit`, oldest first; the list must not change meanwhile.
    void ForEach(const std::function<void(const CPacketRow&)>& visit) const;

    size_t GetCount() const { return m_rowCount; }
    // The records the rows take, and the bytes of one (tests and the memory figures).
    size_t GetRecordCount() const { return m_end - m_head; }
    static size_t RecordBytes();
    // The records whose block lies in the row spool (tests and the memory figures).
    size_t GetSpilledRecordCount() const;
    bool IsEmpty() const { return m_rowCount == 0; }
    // The row at `index`, none past the end. The first and the last are found at once, any
    // other by counting the records from the head: walk a list rather than asking each index.
    std::optional<CPacketRow> At(size_t index) const;

private:
    struct Record;
    struct Packing;
    struct Spilled;
    // A row's place: its record's place and its number among the record's rows.
    struct Place {
        uint32_t record = 0;
        uint32_t row = 0;
    };
    // A block: its records in memory, or the descriptor of its records in the row spool (the
    // low bit tells which).
    class Block {
    public:
        Block() = default;
        explicit Block(Record* records) : m_bits(reinterpret_cast<uintptr_t>(records)) {}
        explicit Block(Spilled* spilled)
            : m_bits(reinterpret_cast<uintptr_t>(spilled) | kSpilledBit) {}
        bool IsSpilled() const { return (m_bits & kSpilledBit) != 0; }
        Record* Records() const { return reinterpret_cast<Record*>(m_bits); }
        Spilled* Spill() const { return reinterpret_cast<Spilled*>(m_bits & ~kSpilledBit); }

    private:
        static constexpr uintptr_t kSpilledBit = 1;
        uintptr_t m_bits = 0;
    };

    // The record at `place`, whose block is in memory.
    Record& Slot(uint32_t place) const;
    // Rows of the record at `place`, and a row of it as a value, wherever its block lies.
    uint32_t RowsAt(uint32_t place) const;
    CPacketRow RowAt(Place at) const;
    Place Find(size_t index) const;
    // Room for one more record at the end (not yet a record).
    Record* AppendSlot();
    // The same, found in line when the last block has room for it.
    Record* NextSlot();
    // What a row shares with the other rows of its datagram.
    struct Shared {
        const CClock_Time& captureTime;
        int64_t stampMilliseconds;
        int32_t adapterNumber;
        uint16_t sourcePort;
        uint16_t destPort;
    };
    // Appends a row: to the last record when it shares what that stores, else in a new one.
    int Store(const Shared& shared, RowAddressesRef&& addresses, RowBytes&& bytes, int32_t sequence,
              int32_t type, RowDescription&& description);
    // The same for bytes stored already: `size` bytes at `offset` of `buffer` (a spool segment
    // when `spooled`). The addresses and the buffer are taken (moved or copied) only by a row
    // that starts a record.
    template <class Addresses, class Buffer>
    int StoreRow(const Shared& shared, Addresses&& addresses, Buffer&& buffer, uint32_t offset,
                 uint32_t size, bool spooled, int32_t sequence, int32_t type,
                 RowDescription&& description);
    // A record was made at the end: the place of the next one is fetched ahead.
    void Stored();
    void FetchRecord(uint32_t place) const;
    // Takes `count` rows from position `first` on (all there) out of the records, moving the
    // records after them up; the row count is the caller's.
    void Erase(size_t first, size_t count);
    // The head moved: a block left behind goes to the back, an emptied list starts again at 0.
    void AfterHeadTaken();
    void RemoveAllNow();
    void FreeBlocks();
    // Frees the last block (in memory, past the last record's).
    void FreeLastBlock();
    // The room for records up to the end of the last block.
    uint32_t Capacity() const { return (m_blockCount - 1) * kBlockRecords + m_lastCapacity; }
    static Record* NewBlock(uint32_t records);
    static void FreeBlock(Record* block, uint32_t records);
    // The block before the one `m_end` starts was filled: it goes to the spool when it can.
    void SpillFilled();
    // Brings the block back into memory when it is spilled.
    void BringBack(uint32_t block);

    // The records are the places [m_head, m_end) counted over the blocks; a list's only block
    // may have room for fewer than kBlockRecords (m_lastCapacity). Every record holds a row.
    // Only whole blocks of records between the head and the last record's block are spilled.
    Block* m_blocks = nullptr;
    Block m_onlyBlock; // m_blocks points here while one slot is enough
    uint32_t m_blockCount = 0;
    uint32_t m_blockSlots = 0; // room in m_blocks
    uint32_t m_lastCapacity = 0;
    uint32_t m_head = 0;
    uint32_t m_end = 0;
    uint32_t m_rowCount = 0;
    // The low bits of the last record's capture time: rows of another time start a record.
    uint32_t m_lastTime = 0;
    // No block is spilled before the records reach this place: a cut brought blocks back, and a
    // list cut as it grows (a flow's late rows, a connection at its bound) would otherwise send
    // them to the spool and back at every datagram.
    uint32_t m_spillFrom = 0;
    // The walk's next row, counted from the head, and where it is while m_walkKnown: its
    // record's row number may be the record's count, which names the next record's first.
    uint32_t m_position = 0;
    Place m_walk;
    bool m_walkKnown = false;
};
