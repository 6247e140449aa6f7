#pragma once

#include "capture/RowDescription.h"
#include "core/Clock_Time.h"
#include "core/InstanceCounters.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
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
// instead of carrying two strings each.
struct RowAddresses {
    std::string source;
    std::string dest;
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

    // A call holds hundreds of rows: the numbers come first, packed so that no padding pads
    // them out, and the row fits the allocator's 80-byte size class.
    int32_t sequenceNumber = 0;
    int32_t packetType = 0;
    int32_t adapterNumber = kUnsetAdapter;
    uint16_t sourcePort = 0;
    uint16_t destPort = 0;
    int64_t stampMilliseconds = 0; // calendar milliseconds when the row was made
    CClock_Time captureTime;
    RowBytes bytes;
    // Null for a row that names no addresses (both texts empty).
    std::shared_ptr<const RowAddresses> addresses;
    RowDescription description;

    const std::string& SourceAddress() const;
    const std::string& DestAddress() const;

    int32_t GetLength() const { return static_cast<int32_t>(bytes.size()); }
    // Stamps the row with the present moment.
    void StampNow();
    // Calendar seconds when the row was made.
    int64_t WallClockTime() const;
    // Milliseconds since local midnight when the row was made.
    int32_t TimeOfDay() const;
};

// The rows of one flow or one connection, in arrival order; owns them. Appends come from the
// IP thread; a walk from another thread needs the owning connection's lock, and only one walk
// may be in progress at a time (the list remembers one position).
//
// Every flow, call and media channel has a list, and most of them are empty or hand their rows
// on at once: an empty list allocates nothing, and rows taken from the head leave their slots
// behind until the list is empty (or half of it is taken), so a flow whose rows a call takes on
// every datagram keeps reusing the same few slots.
class CPacketRows : private InstanceCounted<InstanceCounter::PacketRowsCreated,
                                            InstanceCounter::PacketRowsDeleted> {
public:
    CPacketRows() = default;
    CPacketRows(const CPacketRows&) = delete;
    CPacketRows& operator=(const CPacketRows&) = delete;

    // Appends the row (null is refused); returns its position (0-based), -1 when refused.
    int Add(std::unique_ptr<CPacketRow> row);
    // Detaches the first row, null for an empty list.
    std::unique_ptr<CPacketRow> RemoveHead();
    // Deletes `count` rows from position `first` on (fewer when the list ends first); a walk in
    // progress keeps pointing at the same next row, or at the row after the deleted ones.
    void RemoveRange(size_t first, size_t count);
    // Deletes every row.
    void RemoveAll();
    // The walk: the first row (null when empty), then each next one (null at the end).
    const CPacketRow* First();
    const CPacketRow* Next();

    size_t GetCount() const { return m_rows.size() - m_head; }
    bool IsEmpty() const { return GetCount() == 0; }
    const CPacketRow* At(size_t index) const {
        return index < GetCount() ? m_rows[m_head + index].get() : nullptr;
    }

private:
    // Drops the slots of rows taken from the head once they are worth the move.
    void CompactHead();

    // The rows are m_rows[m_head...]; the slots before m_head were taken.
    std::vector<std::unique_ptr<CPacketRow>> m_rows;
    size_t m_head = 0;
    // The walk's next row, counted from the head.
    size_t m_position = 0;
};
