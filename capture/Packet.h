#pragma once

#include "core/Clock_Time.h"
#include "core/InstanceCounters.h"
#include "platform/ByteReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// One datagram or payload under analysis: its bytes, the capture time and adapter of the frame
// it came from, and the offset at which the current layer's data begins. The IP thread builds
// one per datagram; layers that deliver reassembled or cut data build a new one with only that
// data. Owned by whoever built it; the layers only borrow it.
//
// Layer entry contract: every layer and analyzer entry point takes (packet, flow) and returns a
// short that decides the flow's fate, acted on by the IP thread:
//    1  keep the flow (a flow created for this datagram joins the flow list);
//   -1  take the flow out of the flow list;
//    0  the flow may go: a flow without users is deleted (inside TCP and TPKT, 0 also stops the
//       delivery of the rest of the current segment).
inline constexpr short kKeepFlow = 1;
inline constexpr short kRemoveFlow = -1;
inline constexpr short kReleaseFlow = 0;

class CPacket
    : private InstanceCounted<InstanceCounter::PacketsCreated, InstanceCounter::PacketsDeleted> {
public:
    static constexpr int kUnsetAdapter = 88;

    CPacket() = default;
    CPacket(const uint8_t* bytes, size_t length) { SetData(bytes, length); }
    // A copy holds its own share of the bytes, even of a packet that borrows them.
    CPacket(const CPacket& other);
    CPacket& operator=(const CPacket& other);

    // Copies the bytes; the layer offset stays where it was.
    void SetData(const uint8_t* bytes, size_t length);
    // The `length` bytes from `begin` on of `buffer` (the caller guarantees they lie inside it),
    // without a share of its own: the packet refers to `buffer`, which the caller
    // keeps alive and unchanged while the packet lives. The IP layer's packet of every datagram
    // borrows its frame's buffer so: a share taken and dropped per datagram would cost two
    // locked instructions.
    void BorrowData(const std::shared_ptr<const uint8_t[]>& buffer, size_t begin, size_t length) {
        m_data = buffer ? buffer.get() + begin : nullptr;
        m_size = buffer ? length : 0;
        m_buffer = &buffer;
        m_offset = 0;
    }

    // The current layer's bytes. At the end of the data the pointer is one past the last byte
    // and must not be read.
    const uint8_t* GetData() const { return m_data + m_offset; }
    int GetLength() const { return static_cast<int>(m_size - m_offset); }
    std::span<const uint8_t> Bytes() const { return {m_data + m_offset, m_size - m_offset}; }
    // The first `length` bytes of the current layer (fewer when the layer holds fewer), for a
    // flow's waiting row that borrows Buffer().
    std::span<const uint8_t> RowSpanOf(int length) const {
        const size_t count =
            length > 0 ? std::min(static_cast<size_t>(length), m_size - m_offset) : 0;
        return {m_data + m_offset, count};
    }
    // The buffer the packet's bytes lie in. Never replaced while the layers run on the packet:
    // the flow's waiting rows borrow it until they are settled.
    const std::shared_ptr<const uint8_t[]>& Buffer() const { return *m_buffer; }
    ByteReader Reader() const { return ByteReader(Bytes()); }

    // Steps over the current layer's header. A step past the end of the data (or backwards
    // before its start) is refused: the offset stays and the result is false. Every layer of
    // every datagram steps: in the header, so that the step costs no call.
    bool Advance(int count) {
        if (count < 0) {
            if (static_cast<size_t>(-static_cast<int64_t>(count)) > m_offset)
                return false;
        } else if (static_cast<size_t>(count) > m_size - m_offset) {
            return false;
        }
        m_offset = static_cast<size_t>(static_cast<int64_t>(m_offset) + count);
        return true;
    }
    int GetOffset() const { return static_cast<int>(m_offset); }
    // Drops the bytes after the first `length` of the current layer (a header that claims
    // fewer bytes than the frame carries, the rest being padding). Never grows the data.
    bool Limit(int length) {
        if (length < 0 || static_cast<size_t>(length) > m_size - m_offset)
            return false;
        m_size = m_offset + static_cast<size_t>(length);
        return true;
    }

    const CClock_Time& GetCaptureTime() const { return m_captureTime; }
    void SetCaptureTime(const CClock_Time& time) { m_captureTime = time; }
    int GetAdapterIndex() const { return m_adapterIndex; }
    void SetAdapterIndex(int index) { m_adapterIndex = index; }

    // Set by the IP layer when the capture's snap length cut the datagram: the headers may
    // claim more bytes than the packet holds without the datagram being malformed.
    bool IsTruncated() const { return m_truncated; }
    void SetTruncated(bool truncated) { m_truncated = truncated; }

private:
    CClock_Time m_captureTime;
    int m_adapterIndex = kUnsetAdapter;
    size_t m_offset = 0;
    bool m_truncated = false;
    // The buffer the bytes lie in: m_ownBuffer, or one the packet borrows (BorrowData).
    const std::shared_ptr<const uint8_t[]>* m_buffer = &m_ownBuffer;
    std::shared_ptr<const uint8_t[]> m_ownBuffer;
    const uint8_t* m_data = nullptr; // the packet's first byte in *m_buffer
    size_t m_size = 0;
};
