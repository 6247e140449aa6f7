#pragma once

#include "platform/SpinLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Where the bytes of kept packet rows live: a file in the system's temporary space instead of
// the process's memory. A call keeps a few hundred rows of half a kilobyte each for its life,
// and their bytes are read only when a view, a trace or a capture file asks for them; ten
// thousand calls at once would otherwise hold more than a gigabyte of captured bytes.
//
// The file has no name (nothing is left behind however the program ends). Bytes are appended
// through an in-memory tail that goes out in large writes. The file's space is taken in
// segments: a segment lives as long as some row holds bytes in it, and its space goes back to
// the file system (a punched hole) with the last of them, for the next segment to reuse, so the
// disk holds what the rows alive hold.
//
// A spool that fails (the disk full, a write refused) says so once in the log and keeps
// nothing more: the bytes it already took stay readable (those not yet written stay in its
// memory), and rows keep their bytes in memory from then on.
//
// Thread-safe: appends come from the IP thread, reads from whoever holds a row.
class RowSpool : public std::enable_shared_from_this<RowSpool> {
public:
    static constexpr uint32_t kSegmentBytes = 32u << 20;
    static constexpr uint32_t kTailBytes = 1u << 20;

    // A stretch of the file; the rows with bytes in it share its ownership.
    class Segment {
    public:
        Segment(std::shared_ptr<RowSpool> spool, uint32_t slot)
            : m_spool(std::move(spool)), m_slot(slot) {}
        Segment(const Segment&) = delete;
        Segment& operator=(const Segment&) = delete;
        ~Segment();

        RowSpool& Spool() const { return *m_spool; }

    private:
        friend class RowSpool;
        const std::shared_ptr<RowSpool> m_spool;
        const uint32_t m_slot;       // the segment's place in the file, in segments
        uint32_t m_used = 0;         // bytes appended
        uint32_t m_written = 0;      // of which in the file; the rest are in m_tail
        std::vector<uint8_t> m_tail; // guarded by the spool's lock
    };

    // A spool in `folder`; null, with the reason in `error`, when no file can be made there.
    static std::shared_ptr<RowSpool> Open(const std::string& folder, std::string& error,
                                          uint32_t segmentBytes = kSegmentBytes,
                                          uint32_t tailBytes = kTailBytes);
    // $TMPDIR when set, else /var/tmp (/tmp is memory on many systems, which the spool is
    // there to spare).
    static std::string DefaultFolder();

    RowSpool(const RowSpool&) = delete;
    RowSpool& operator=(const RowSpool&) = delete;
    ~RowSpool();

    // Appends the bytes: the segment that holds them (`segment` is left as it is when it holds
    // that one already) and their offset in it. False when the spool keeps them not (failed,
    // or larger than a segment): the caller keeps them itself.
    bool Append(const uint8_t* data, uint32_t size, std::shared_ptr<Segment>& segment,
                uint32_t& offset);
    // Copies `size` bytes from `offset` of the segment into `out`; false (logged once) when
    // the file does not give them back.
    bool Read(const Segment& segment, uint32_t offset, uint32_t size, uint8_t* out);

    bool HasFailed() const { return m_failed.load(std::memory_order_relaxed); }
    // Segments that rows still hold (the file's space in use, in segments).
    size_t LiveSegments() const;
    // Bytes appended since the spool opened.
    uint64_t AppendedBytes() const { return m_appended.load(std::memory_order_relaxed); }
    uint32_t SegmentBytes() const { return m_segmentBytes; }
    // The file, for tests that break it under the spool.
    int FileDescriptor() const { return m_file; }

private:
    RowSpool(int file, std::string folder, uint32_t segmentBytes, uint32_t tailBytes);

    // Starts the next segment (the current one written out first); false on a failed write.
    bool StartSegmentLocked(std::shared_ptr<Segment>& retired);
    // Writes the segment's tail into the file; false (and the spool failed) when it cannot.
    bool WriteTailLocked(Segment& segment);
    // A segment's last row went: its space goes back to the file system and its place is free.
    void Release(uint32_t slot);
    void FailLocked(const char* what, int error);
    off_t FileOffset(uint32_t slot, uint32_t offset) const {
        return static_cast<off_t>(slot) * m_segmentBytes + offset;
    }

    const int m_file;
    const std::string m_folder;
    const uint32_t m_segmentBytes;
    const uint32_t m_tailBytes;
    // The IP thread takes it for every datagram whose rows it keeps, and nearly always finds it
    // free: a reader seldom waits, and then for a copy of a row or, now and then, the write of a
    // tail.
    mutable SpinLock m_lock;
    std::shared_ptr<Segment> m_current; // guarded by m_lock
    std::vector<uint32_t> m_freeSlots;  // guarded by m_lock
    uint32_t m_slots = 0;               // guarded by m_lock
    size_t m_liveSegments = 0;          // guarded by m_lock
    std::atomic<uint64_t> m_appended{0};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_readFailed{false};
};

// The process's spool. Once enabled, rows stored from then on keep their bytes in a spool in
// `folder` (opened with the first row); a folder where none can be made is logged once, and
// the rows keep their bytes in memory.
void EnableRowSpool(const std::string& folder = RowSpool::DefaultFolder(),
                    uint32_t segmentBytes = RowSpool::kSegmentBytes,
                    uint32_t tailBytes = RowSpool::kTailBytes);
// Rows stored from now on keep their bytes in memory; those spooled stay where they are.
void DisableRowSpool();
// The spool rows are stored in, null when none is enabled or it could not be opened.
RowSpool* ActiveRowSpool();
bool IsRowSpoolEnabled();
// Rows that kept their bytes in memory because the enabled spool could not be opened or
// failed.
uint64_t RowSpoolFallbackRows();
void CountRowSpoolFallback();
