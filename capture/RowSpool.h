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
// The process's spool writes behind: a filled tail goes to a thread of the spool's own, which
// writes it while the IP thread goes on (the copy into the file system's cache cost the IP thread
// some 6 % of its time on many short calls). Until it is in the file, the tail is read where it
// is, and its segment stays (its place is not given back to be written again). A few tails at
// most wait for the writer; an append that would leave more waits for it instead. A spool that
// writes in place writes a filled tail at once, and a failed write refuses the append.
//
// Thread-safe: appends come from the IP thread, reads from whoever holds a row.
class RowSpool : public std::enable_shared_from_this<RowSpool> {
public:
    static constexpr uint32_t kSegmentBytes = 32u << 20;
    static constexpr uint32_t kTailBytes = 1u << 20;
    // The tails handed to the writer and not yet written, at most. With the tail being filled and
    // the room of the one written last, a spool that writes behind holds four tails' bytes at
    // most: its tails are a quarter of the size, so that it holds no more than one that writes in
    // place.
    static constexpr size_t kMostWaitingTails = 2;
    static constexpr uint32_t kBehindTailBytes = kTailBytes / 4;

    enum class Writes { InPlace, Behind };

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
        // Bytes handed to the writer, from `offset` of the segment on, not yet in the file.
        struct Handed {
            uint32_t offset = 0;
            uint32_t size = 0;
            uint32_t room = 0;
            std::unique_ptr<uint8_t[]> bytes;
        };

        // All but the two constants guarded by the spool's lock.
        const std::shared_ptr<RowSpool> m_spool;
        const uint32_t m_slot;  // the segment's place in the file, in segments
        uint32_t m_used = 0;    // bytes appended
        uint32_t m_written = 0; // of which in the file; the handed ones follow, then the tail
        uint32_t m_tailStart = 0;
        uint32_t m_tailFill = 0;
        uint32_t m_tailRoom = 0;
        std::unique_ptr<uint8_t[]> m_tail;
        std::vector<Handed> m_handed; // oldest first
    };

    // A spool in `folder`; null, with the reason in `error`, when no file can be made there.
    // The spool lives while the pointer returned (or a copy of it) does, and after that as long
    // as a row holds bytes in it; what it holds stays readable till then.
    static std::shared_ptr<RowSpool> Open(const std::string& folder, std::string& error,
                                          uint32_t segmentBytes = kSegmentBytes,
                                          uint32_t tailBytes = kTailBytes,
                                          Writes writes = Writes::InPlace);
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

    // Returns once the writer has written, or given up, every tail handed to it so far; at once
    // for a spool that writes in place (tests, and whoever reads the file itself).
    void WaitForWrites();

    bool HasFailed() const { return m_failed.load(std::memory_order_relaxed); }
    // Segments that rows still hold (the file's space in use, in segments).
    size_t LiveSegmentsForTest() const;
    // Bytes appended since the spool opened.
    uint64_t AppendedBytes() const { return m_appended.load(std::memory_order_relaxed); }
    uint32_t SegmentBytes() const { return m_segmentBytes; }
    // The file, for tests that break it under the spool.
    int FileDescriptor() const { return m_file; }

private:
    struct Writer;

    RowSpool(int file, std::string folder, uint32_t segmentBytes, uint32_t tailBytes);

    // Its owners let the spool go: the segment being filled is left to the rows that hold it.
    void LetCurrentSegmentGo();

    // Append's whole step: a new segment or tail when the bytes need one, the caller's share
    // of the segment when it holds another.
    bool AppendSlowly(const uint8_t* data, uint32_t size, std::shared_ptr<Segment>& segment,
                      uint32_t& offset);
    // Copies the bytes into the segment's tail, which has room for them.
    void AppendToTailLocked(Segment& current, const uint8_t* data, uint32_t size, uint32_t& offset);
    // Starts the next segment (the current one's tail written or handed out first); false on a
    // failed write.
    bool StartSegmentLocked(std::shared_ptr<Segment>& retired, std::shared_ptr<Segment>& handed);
    // Empties the segment's tail: written into the file (false, and the spool failed, when it
    // cannot), or, writing behind, handed to the writer (`handed` names the segment for it).
    bool EmptyTailLocked(Segment& segment, std::shared_ptr<Segment>& handed);
    bool WriteTailLocked(Segment& segment);
    // Room for a tail of at least `size` bytes: the writer's last written tail when it fits.
    std::unique_ptr<uint8_t[]> NewTailLocked(uint32_t size, uint32_t& room);
    // The writer has one more tail of `segment` to write; waits while too many are waiting.
    void HandToWriter(std::shared_ptr<Segment> segment);
    // On the writer's thread: writes the oldest tail handed out of the segment.
    void WriteHanded(Segment& segment);
    static void RunWriter(const std::shared_ptr<Writer>& writer);
    // Writes all of [data, data + size) at `at`; 0, or the error.
    int WriteAt(const uint8_t* data, size_t size, off_t at);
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
    // The room of a tail the writer wrote, kept for the next tail. Guarded by m_lock.
    std::unique_ptr<uint8_t[]> m_spareTail;
    std::atomic<uint64_t> m_appended{0};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_readFailed{false};
    // Null for a spool that writes in place.
    std::shared_ptr<Writer> m_writer;
};

// The process's spool. Once enabled, rows stored from then on keep their bytes in a spool in
// `folder` (opened with the first row); a folder where none can be made is logged once, and
// the rows keep their bytes in memory.
void EnableRowSpool(const std::string& folder = RowSpool::DefaultFolder(),
                    uint32_t segmentBytes = RowSpool::kSegmentBytes,
                    uint32_t tailBytes = RowSpool::kTailBytes,
                    RowSpool::Writes writes = RowSpool::Writes::InPlace);
// Rows stored from now on keep their bytes in memory; those spooled stay where they are.
void DisableRowSpool();
// The spool rows are stored in, null when none is enabled or it could not be opened. Asked for
// every datagram whose rows a call keeps: the opened spool is found in line.
RowSpool* OpenActiveRowSpool();
namespace row_spool_detail {
extern std::atomic<RowSpool*> g_processSpool;
} // namespace row_spool_detail
inline RowSpool* ActiveRowSpool() {
    if (RowSpool* spool = row_spool_detail::g_processSpool.load(std::memory_order_acquire))
        return spool;
    return OpenActiveRowSpool();
}
bool IsRowSpoolEnabled();
// Rows that kept their bytes in memory because the enabled spool could not be opened or
// failed.
uint64_t RowSpoolFallbackRows();
void CountRowSpoolFallback();
