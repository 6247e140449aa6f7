#pragma once

#include "core/Clock_Time.h"
#include "core/InstanceCounters.h"

#include <cstdint>
#include <memory>
#include <new>
#include <span>

// What a stage before the IP thread worked out for a frame and hands on with it (the message
// of a SIP datagram parsed ahead). The frame owns it: whatever drops the frame frees it.
class CQueuedAttachment {
public:
    virtual ~CQueuedAttachment() = default;
};

// What the stage before the IP thread read from the headers of a frame whose datagram is plain:
// untagged Ethernet II, an IPv4 header of 20 bytes that passes every check, ICMP, TCP or UDP,
// the whole datagram captured and no fragment. The addresses and ports as numbers, in host
// order; the ports are the transport's first two words.
struct CQueuedHeaderFacts {
    uint32_t source = 0;
    uint32_t dest = 0;
    uint16_t sourcePort = 0;
    uint16_t destPort = 0;
    uint16_t totalLength = 0;
    uint8_t protocol = 0;
    uint8_t typeOfService = 0;
};

// One captured frame on its way from a capture source to the IP thread: its own copy of the
// bytes, the capture time and where it came from. Made once per frame at capture and dropped by
// the IP thread once analysed. The copy is shared, so that the rows of its datagram keep it
// rather than a copy of their own; it is freed when the last of them lets go.
class CQueued_Object : private InstanceCounted<InstanceCounter::QueuedObjectsCreated,
                                               InstanceCounter::QueuedObjectsDeleted> {
public:
    // Source tags besides the adapter numbers of live capture.
    static constexpr int kReplayed = -1;   // from a native recording
    static constexpr int kImported = -2;   // from a libpcap file
    static constexpr int kEmpty = 99;      // constructed without a frame
    static constexpr int kPing = 12345678; // the debug dialog's empty test frame

    // An empty frame: no bytes, time 0, tag kEmpty.
    CQueued_Object() = default;
    // Copies the bytes; the caller keeps its buffer.
    CQueued_Object(std::span<const uint8_t> bytes, const CClock_Time& captureTime, int sourceTag);
    // The same from a capture header's time stamp.
    CQueued_Object(std::span<const uint8_t> bytes, int32_t seconds, int32_t microseconds,
                   int sourceTag);
    CQueued_Object(const CQueued_Object&) = delete;
    CQueued_Object& operator=(const CQueued_Object&) = delete;

    // A frame as the capture sources make it: the object and its copy of the bytes in one
    // block of the frame pool, which the last holder of the bytes (the frame itself, or a row
    // that kept them) gives back. One block a frame instead of two: one allocation on the
    // capture thread and one free on the IP thread fewer, and the object lies right before
    // the bytes.
    static std::unique_ptr<CQueued_Object> Make(std::span<const uint8_t> bytes,
                                                const CClock_Time& captureTime, int sourceTag);
    static std::unique_ptr<CQueued_Object> Make(std::span<const uint8_t> bytes, int32_t seconds,
                                                int32_t microseconds, int sourceTag);
    // A frame whose bytes stay where they are: `bytes` points at the frame's first byte inside
    // a larger block it shares (a capture file's read block), which lives on while the frame
    // or any row that keeps its bytes holds it. No copy at all; a frame of no bytes, or of
    // more than a frame can be, is empty.
    static std::unique_ptr<CQueued_Object> MakeView(std::shared_ptr<const uint8_t[]> bytes,
                                                    size_t length, int32_t seconds,
                                                    int32_t microseconds, int sourceTag);

    // Made on a capture thread and dropped on the IP thread: recycled through the frame pool,
    // as the bytes are.
    static void* operator new(size_t bytes);
    // Only for a constructor that throws; deletion goes through the destroying form, which
    // tells a frame that lives in the block of its bytes from one of its own.
    static void operator delete(void* frame, size_t bytes) noexcept;
    static void operator delete(CQueued_Object* frame, std::destroying_delete_t) noexcept;

    int GetLength() const { return m_length; }
    // Null when the length is 0.
    const uint8_t* GetData() const { return m_data.get(); }
    std::span<const uint8_t> GetBytes() const {
        return {m_data.get(), static_cast<size_t>(m_length)};
    }
    // The buffer of the bytes (GetData points at its first byte), for those that keep them.
    const std::shared_ptr<const uint8_t[]>& GetBuffer() const { return m_data; }
    const CClock_Time& GetCaptureTime() const { return m_captureTime; }
    int GetSourceTag() const { return m_sourceTag; }
    void SetSourceTag(int tag) { m_sourceTag = tag; }

    // Where the flow list keeps the frame's flow (the low bits of its key's hash), when the
    // stage before the IP thread worked it out: the IP thread fetches that slot ahead without
    // reading the frame's headers for it. A hint for the cache only; nothing is decided by it.
    bool HasFlowHint() const { return m_hasFlowHint; }
    uint32_t GetFlowHint() const { return m_flowHint; }
    void SetFlowHint(uint32_t hint) {
        m_flowHint = hint;
        m_hasFlowHint = true;
    }

    // The facts of a plain frame's headers when the stage before the IP thread found them (the
    // IP layer's look-ahead alone sets them, from this frame's own bytes); null otherwise, and
    // then the IP layer reads the headers itself.
    const CQueuedHeaderFacts* GetHeaderFacts() const {
        return m_hasHeaderFacts ? &m_headerFacts : nullptr;
    }
    void SetHeaderFacts(const CQueuedHeaderFacts& facts) {
        m_headerFacts = facts;
        m_hasHeaderFacts = true;
    }

    // Set by a loader that ran the look-ahead's first test on the frame's bytes before it built
    // the frame (FrameLookAhead.h) and found nothing for the look-ahead to do: the frame is then
    // never handed to the look-ahead's work.
    bool SkipsLookAheadWork() const { return m_skipsLookAheadWork; }
    void SetSkipsLookAheadWork(bool skips) { m_skipsLookAheadWork = skips; }

    // Null for nearly every frame.
    CQueuedAttachment* GetAttachment() const { return m_attachment.get(); }
    void SetAttachment(std::unique_ptr<CQueuedAttachment> attachment) {
        m_attachment = std::move(attachment);
    }

private:
    struct InBlock {};
    struct InView {};
    CQueued_Object(InBlock, std::shared_ptr<const uint8_t[]> data, int length,
                   const CClock_Time& captureTime, int sourceTag);
    CQueued_Object(InView, std::shared_ptr<const uint8_t[]> data, int length, int sourceTag)
        : m_length(length), m_sourceTag(sourceTag), m_data(std::move(data)) {}
    static std::unique_ptr<CQueued_Object>
    MakeInBlock(std::span<const uint8_t> bytes, const CClock_Time& captureTime, int sourceTag);

    // The two numbers side by side: the attachment's pointer takes the room their padding took.
    int m_length = 0;
    int m_sourceTag = kEmpty;
    std::shared_ptr<const uint8_t[]> m_data;
    CClock_Time m_captureTime;
    std::unique_ptr<CQueuedAttachment> m_attachment;
    // What the look-ahead left, after the 40 bytes above: 64 in all, the allocator's class.
    uint32_t m_flowHint = 0;
    CQueuedHeaderFacts m_headerFacts;
    bool m_hasFlowHint = false;
    bool m_hasHeaderFacts = false;
    bool m_inBlockOfBytes = false; // made by Make: m_data owns the object's own memory
    bool m_skipsLookAheadWork = false;
};
