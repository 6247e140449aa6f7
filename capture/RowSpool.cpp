#include "capture/RowSpool.h"

#include "core/Log.h"
#include "platform/Thread.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// How far past its last bytes a tail is fetched ahead (four lines, the second half of it, at
// each append): some two datagrams of a call's stream.
constexpr uint32_t kFetchAheadBytes = 512;

// Opens a file without a name in `folder`: O_TMPFILE where the file system has it, else a
// file made and unlinked at once.
int OpenNamelessFile(const std::string& folder, int& error) {
    int file = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file >= 0)
        return file;
    error = errno;
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL)
        return -1;
    std::string name = folder + "/vantora-rows-XXXXXX";
    file = mkostemp(name.data(), O_CLOEXEC);
    if (file < 0) {
        error = errno;
        return -1;
    }
    unlink(name.c_str());
    return file;
}

} // namespace

RowSpool::Segment::~Segment() {
    m_spool->Release(m_slot);
}

// What a spool that writes behind shares with its writer's thread, which holds it as long as it
// runs: the spool may go from that very thread, as its last segment goes once written.
struct RowSpool::Writer {
    std::mutex lock;
    std::condition_variable wake;               // a tail was handed out, or stop
    std::condition_variable done;               // a tail was written (or given up)
    std::deque<std::shared_ptr<Segment>> tails; // a segment for each tail handed out of it
    size_t waiting = 0;                         // tails handed out and not yet done
    bool stop = false;
    std::thread thread;
};

std::shared_ptr<RowSpool> RowSpool::Open(const std::string& folder, std::string& error,
                                         uint32_t segmentBytes, uint32_t tailBytes, Writes writes) {
    int code = 0;
    const int file = OpenNamelessFile(folder, code);
    if (file < 0) {
        error = std::strerror(code);
        return nullptr;
    }
    segmentBytes = std::max<uint32_t>(segmentBytes, 4096);
    tailBytes = std::clamp<uint32_t>(tailBytes, 1, segmentBytes);
    // The segments hold the spool and the spool holds the segment it fills: the two would keep
    // each other for ever. So the spool's owners (the process's list, a test) hold a handle of
    // their own, and when the last of them lets go, the spool lets go of that segment; the spool
    // then goes with the last row that holds bytes in it (at once when none does).
    std::shared_ptr<RowSpool> spool(new RowSpool(file, folder, segmentBytes, tailBytes));
    std::shared_ptr<RowSpool> handle(spool.get(), [spool](RowSpool*) mutable {
        spool->LetCurrentSegmentGo();
        spool.reset();
    });
    if (writes == Writes::Behind) {
        auto writer = std::make_shared<Writer>();
        try {
            writer->thread = std::thread([writer] { RunWriter(writer); });
            spool->m_writer = std::move(writer);
        } catch (const std::system_error& failure) {
            // The spool is opened on the IP thread, with a datagram's rows: it writes in place.
            LogWarning("Row Spool: No Thread To Write The Spool File (%s), The IP Thread Writes It",
                       failure.what());
        }
    }
    return handle;
}

void RowSpool::LetCurrentSegmentGo() {
    std::shared_ptr<Segment> current;
    {
        std::lock_guard lock(m_lock);
        current = std::move(m_current);
    }
    // Its going takes the lock.
}

std::string RowSpool::DefaultFolder() {
    if (const char* folder = std::getenv("TMPDIR"); folder != nullptr && folder[0] == '/')
        return folder;
    return "/var/tmp";
}

RowSpool::RowSpool(int file, std::string folder, uint32_t segmentBytes, uint32_t tailBytes)
    : m_file(file), m_folder(std::move(folder)), m_segmentBytes(segmentBytes),
      m_tailBytes(tailBytes) {}

RowSpool::~RowSpool() {
    // No tail waits for the writer: each holds its segment, and so the spool.
    if (m_writer) {
        {
            std::lock_guard lock(m_writer->lock);
            m_writer->stop = true;
        }
        m_writer->wake.notify_all();
        if (m_writer->thread.get_id() == std::this_thread::get_id())
            m_writer->thread.detach(); // its last segment went on it: it holds the shared state
        else
            m_writer->thread.join();
    }
    close(m_file);
}

inline void RowSpool::AppendToTailLocked(Segment& current, const uint8_t* data, uint32_t size,
                                         uint32_t& offset) {
    std::memcpy(current.m_tail.get() + current.m_tailFill, data, size);
    current.m_tailFill += size;
    // The next appends come within microseconds, from other calls: the lines they write to
    // are asked for now. Written while still on their way, they held up the next locked step
    // of this thread (the shares a row takes) until they came. The lines up to the first
    // quarter of the way were asked for by the appends before.
    if (current.m_tailRoom - current.m_tailFill >= kFetchAheadBytes) {
        const uint8_t* next = current.m_tail.get() + current.m_tailFill + kFetchAheadBytes / 2;
        __builtin_prefetch(next, 1);
        __builtin_prefetch(next + 64, 1);
        __builtin_prefetch(next + 128, 1);
        __builtin_prefetch(next + 192, 1);
    }
    offset = current.m_used;
    current.m_used += size;
    // Written under the lock alone: no read-modify-write is needed.
    m_appended.store(m_appended.load(std::memory_order_relaxed) + size, std::memory_order_relaxed);
}

bool RowSpool::Append(const uint8_t* data, uint32_t size, std::shared_ptr<Segment>& segment,
                      uint32_t& offset) {
    if (data == nullptr || size == 0 || size > m_segmentBytes)
        return false;
    {
        // As good as always the bytes fit the tail of the segment the caller holds already:
        // they are copied in here, and anything else is left to the whole step below, which
        // looks again.
        std::lock_guard lock(m_lock);
        Segment* current = m_current.get();
        if (current != nullptr && segment.get() == current && !HasFailed() &&
            m_segmentBytes - current->m_used >= size && current->m_tailFill + size <= m_tailBytes &&
            current->m_tailRoom - current->m_tailFill >= size) {
            AppendToTailLocked(*current, data, size, offset);
            return true;
        }
    }
    return AppendSlowly(data, size, segment, offset);
}

bool RowSpool::AppendSlowly(const uint8_t* data, uint32_t size, std::shared_ptr<Segment>& segment,
                            uint32_t& offset) {
    // A segment left behind goes after the lock: its going takes the lock. So does the
    // hand-out of a tail to the writer.
    std::shared_ptr<Segment> retired;
    std::shared_ptr<Segment> handed;
    {
        std::lock_guard lock(m_lock);
        if (HasFailed())
            return false;
        if ((!m_current || m_segmentBytes - m_current->m_used < size) &&
            !StartSegmentLocked(retired, handed))
            return false;
        Segment& current = *m_current;
        if (current.m_tailFill > 0 && current.m_tailFill + size > m_tailBytes &&
            !EmptyTailLocked(current, handed))
            return false;
        // A row larger than a tail has a tail of its own.
        if (current.m_tailRoom - current.m_tailFill < size)
            current.m_tail = NewTailLocked(size, current.m_tailRoom);
        AppendToTailLocked(current, data, size, offset);
        // A caller that holds the segment already (as good as always) keeps its share.
        if (segment.get() != m_current.get())
            segment = m_current;
    }
    if (handed)
        HandToWriter(std::move(handed));
    return true;
}

bool RowSpool::StartSegmentLocked(std::shared_ptr<Segment>& retired,
                                  std::shared_ptr<Segment>& handed) {
    if (m_current) {
        if (m_current->m_tailFill > 0 && !EmptyTailLocked(*m_current, handed))
            return false;
        retired = std::move(m_current);
    }
    uint32_t slot = m_slots;
    if (!m_freeSlots.empty()) {
        // The lowest free place keeps the file short.
        const auto lowest = std::min_element(m_freeSlots.begin(), m_freeSlots.end());
        slot = *lowest;
        m_freeSlots.erase(lowest);
    } else {
        ++m_slots;
    }
    m_current = std::make_shared<Segment>(shared_from_this(), slot);
    // The tail's room goes on to the next segment (a written tail leaves it behind).
    if (retired && retired->m_tail && retired->m_tailRoom == m_tailBytes) {
        m_current->m_tail = std::move(retired->m_tail);
        m_current->m_tailRoom = std::exchange(retired->m_tailRoom, 0);
    } else {
        m_current->m_tail = NewTailLocked(m_tailBytes, m_current->m_tailRoom);
    }
    ++m_liveSegments;
    return true;
}

std::unique_ptr<uint8_t[]> RowSpool::NewTailLocked(uint32_t size, uint32_t& room) {
    if (size <= m_tailBytes && m_spareTail) {
        room = m_tailBytes;
        return std::move(m_spareTail);
    }
    room = std::max(size, m_tailBytes);
    return std::make_unique_for_overwrite<uint8_t[]>(room);
}

bool RowSpool::EmptyTailLocked(Segment& segment, std::shared_ptr<Segment>& handed) {
    if (!m_writer)
        return WriteTailLocked(segment);
    Segment::Handed out;
    out.offset = segment.m_tailStart;
    out.size = segment.m_tailFill;
    out.room = segment.m_tailRoom;
    out.bytes = std::move(segment.m_tail);
    const uint32_t room = out.room;
    segment.m_handed.push_back(std::move(out));
    segment.m_tailStart += segment.m_tailFill;
    segment.m_tailFill = 0;
    // The next tail: a spare one, else one of its own (a larger one goes back to the usual).
    segment.m_tail = NewTailLocked(std::min(room, m_tailBytes), segment.m_tailRoom);
    // Only the current segment is appended to, so only its tail fills.
    handed = m_current;
    return true;
}

bool RowSpool::WriteTailLocked(Segment& segment) {
    const int error = WriteAt(segment.m_tail.get(), segment.m_tailFill,
                              FileOffset(segment.m_slot, segment.m_written));
    if (error != 0) {
        // What the tail holds stays in it, readable, for the segment's life.
        FailLocked("Write To", error);
        return false;
    }
    segment.m_written += segment.m_tailFill;
    segment.m_tailStart = segment.m_written;
    segment.m_tailFill = 0;
    return true;
}

int RowSpool::WriteAt(const uint8_t* data, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t written = pwrite(m_file, data, size, at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        data += written;
        at += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

void RowSpool::HandToWriter(std::shared_ptr<Segment> segment) {
    Writer& writer = *m_writer;
    std::unique_lock lock(writer.lock);
    writer.tails.push_back(std::move(segment));
    ++writer.waiting;
    writer.wake.notify_one();
    // A disk slower than the traffic holds back the appends, not the memory.
    writer.done.wait(lock, [&] { return writer.waiting <= kMostWaitingTails; });
}

void RowSpool::WaitForWrites() {
    if (!m_writer)
        return;
    std::unique_lock lock(m_writer->lock);
    m_writer->done.wait(lock, [&] { return m_writer->waiting == 0; });
}

void RowSpool::RunWriter(const std::shared_ptr<Writer>& writer) {
    SetCurrentThreadName("RowSpoolWriter");
    std::unique_lock lock(writer->lock);
    for (;;) {
        writer->wake.wait(lock, [&] { return writer->stop || !writer->tails.empty(); });
        if (writer->tails.empty())
            return;
        std::shared_ptr<Segment> segment = std::move(writer->tails.front());
        writer->tails.pop_front();
        lock.unlock();
        segment->Spool().WriteHanded(*segment);
        // The segment's last row may have gone meanwhile: its place is given back now, and the
        // spool may go with it.
        segment.reset();
        lock.lock();
        --writer->waiting;
        writer->done.notify_all();
    }
}

void RowSpool::WriteHanded(Segment& segment) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t offset = 0;
    {
        std::lock_guard lock(m_lock);
        // A failed spool writes no more: what it was handed stays readable where it is.
        if (HasFailed() || segment.m_handed.empty())
            return;
        const Segment::Handed& oldest = segment.m_handed.front();
        data = oldest.bytes.get();
        size = oldest.size;
        offset = oldest.offset;
    }
    // Only this thread takes a handed tail away: its bytes stay where they are meanwhile.
    const int error = WriteAt(data, size, FileOffset(segment.m_slot, offset));
    std::lock_guard lock(m_lock);
    if (error != 0) {
        FailLocked("Write To", error);
        return;
    }
    segment.m_written = offset + size;
    Segment::Handed& oldest = segment.m_handed.front();
    if (!m_spareTail && oldest.room == m_tailBytes)
        m_spareTail = std::move(oldest.bytes);
    segment.m_handed.erase(segment.m_handed.begin());
}

void RowSpool::FailLocked(const char* what, int error) {
    if (!m_failed.exchange(true, std::memory_order_relaxed))
        LogError("Row Spool: Could Not %s Spool File In '%s' (%s), Rows Keep Their Bytes In Memory",
                 what, m_folder.c_str(), std::strerror(error));
}

bool RowSpool::Read(const Segment& segment, uint32_t offset, uint32_t size, uint8_t* out) {
    {
        std::lock_guard lock(m_lock);
        if (offset > segment.m_used || size > segment.m_used - offset)
            return false;
        // The bytes not yet in the file, from the end back: the tail, then the handed tails.
        uint32_t end = offset + size;
        if (end > segment.m_tailStart) {
            const uint32_t from = std::max(offset, segment.m_tailStart);
            std::memcpy(out + (from - offset), segment.m_tail.get() + (from - segment.m_tailStart),
                        end - from);
            end = from;
        }
        for (auto handed = segment.m_handed.rbegin();
             end > offset && handed != segment.m_handed.rend(); ++handed) {
            if (end <= handed->offset)
                continue;
            const uint32_t from = std::max(offset, handed->offset);
            std::memcpy(out + (from - offset), handed->bytes.get() + (from - handed->offset),
                        end - from);
            end = from;
        }
        if (end == offset)
            return true;
        size = end - offset;
    }
    // Written bytes never change while a row holds their segment: read without the lock.
    off_t at = FileOffset(segment.m_slot, offset);
    size_t left = size;
    while (left > 0) {
        const ssize_t got = pread(m_file, out, left, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (!m_readFailed.exchange(true, std::memory_order_relaxed))
                LogError("Row Spool: Could Not Read From Spool File In '%s' (%s)", m_folder.c_str(),
                         std::strerror(got < 0 ? errno : EIO));
            return false;
        }
        out += got;
        at += got;
        left -= static_cast<size_t>(got);
    }
    return true;
}

void RowSpool::Release(uint32_t slot) {
    // Zeroes read back from a hole, and a file system without holes keeps the space until the
    // place is written again: either way the place can be reused.
    fallocate(m_file, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, FileOffset(slot, 0),
              m_segmentBytes);
    std::lock_guard lock(m_lock);
    m_freeSlots.push_back(slot);
    --m_liveSegments;
}

size_t RowSpool::LiveSegmentsForTest() const {
    std::lock_guard lock(m_lock);
    return m_liveSegments;
}

namespace {

std::mutex g_processSpoolLock;
std::atomic<bool> g_spoolEnabled{false};
std::string g_spoolFolder;                             // guarded by g_processSpoolLock
uint32_t g_segmentBytes = RowSpool::kSegmentBytes;     // guarded by g_processSpoolLock
uint32_t g_tailBytes = RowSpool::kTailBytes;           // guarded by g_processSpoolLock
RowSpool::Writes g_writes = RowSpool::Writes::InPlace; // guarded by g_processSpoolLock
bool g_spoolOpenTried = false;                         // guarded by g_processSpoolLock
// Every spool the process opened: a row may be stored in one while another thread replaces it.
std::vector<std::shared_ptr<RowSpool>> g_spools; // guarded by g_processSpoolLock
std::atomic<uint64_t> g_fallbackRows{0};

} // namespace

std::atomic<RowSpool*> row_spool_detail::g_processSpool{nullptr};

namespace {
using row_spool_detail::g_processSpool;
} // namespace

void EnableRowSpool(const std::string& folder, uint32_t segmentBytes, uint32_t tailBytes,
                    RowSpool::Writes writes) {
    std::lock_guard lock(g_processSpoolLock);
    if (g_spoolEnabled.load() && g_spoolFolder == folder && g_segmentBytes == segmentBytes &&
        g_tailBytes == tailBytes && g_writes == writes)
        return;
    g_processSpool.store(nullptr, std::memory_order_release);
    g_spoolFolder = folder;
    g_segmentBytes = segmentBytes;
    g_tailBytes = tailBytes;
    g_writes = writes;
    g_spoolOpenTried = false;
    g_spoolEnabled.store(true, std::memory_order_release);
}

void DisableRowSpool() {
    std::lock_guard lock(g_processSpoolLock);
    g_spoolEnabled.store(false, std::memory_order_release);
    g_processSpool.store(nullptr, std::memory_order_release);
}

RowSpool* OpenActiveRowSpool() {
    if (RowSpool* spool = g_processSpool.load(std::memory_order_acquire))
        return spool;
    if (!g_spoolEnabled.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard lock(g_processSpoolLock);
    if (!g_spoolOpenTried && g_spoolEnabled.load()) {
        g_spoolOpenTried = true;
        std::string error;
        if (auto spool =
                RowSpool::Open(g_spoolFolder, error, g_segmentBytes, g_tailBytes, g_writes)) {
            g_spools.push_back(spool);
            g_processSpool.store(spool.get(), std::memory_order_release);
        } else {
            LogError("Row Spool: Could Not Open A Spool File In '%s' (%s), Rows Keep Their Bytes "
                     "In Memory",
                     g_spoolFolder.c_str(), error.c_str());
        }
    }
    return g_processSpool.load(std::memory_order_acquire);
}

bool IsRowSpoolEnabled() {
    return g_spoolEnabled.load(std::memory_order_acquire);
}

uint64_t RowSpoolFallbackRows() {
    return g_fallbackRows.load(std::memory_order_relaxed);
}

void CountRowSpoolFallback() {
    g_fallbackRows.fetch_add(1, std::memory_order_relaxed);
}
