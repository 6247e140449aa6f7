#include "capture/RowSpool.h"

#include "core/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

std::shared_ptr<RowSpool> RowSpool::Open(const std::string& folder, std::string& error,
                                         uint32_t segmentBytes, uint32_t tailBytes) {
    int code = 0;
    const int file = OpenNamelessFile(folder, code);
    if (file < 0) {
        error = std::strerror(code);
        return nullptr;
    }
    segmentBytes = std::max<uint32_t>(segmentBytes, 4096);
    tailBytes = std::clamp<uint32_t>(tailBytes, 1, segmentBytes);
    return std::shared_ptr<RowSpool>(new RowSpool(file, folder, segmentBytes, tailBytes));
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
    close(m_file);
}

bool RowSpool::Append(const uint8_t* data, uint32_t size, std::shared_ptr<Segment>& segment,
                      uint32_t& offset) {
    if (data == nullptr || size == 0 || size > m_segmentBytes)
        return false;
    // A segment left behind goes after the lock: its going takes the lock.
    std::shared_ptr<Segment> retired;
    std::lock_guard lock(m_lock);
    if (HasFailed())
        return false;
    if ((!m_current || m_segmentBytes - m_current->m_used < size) && !StartSegmentLocked(retired))
        return false;
    Segment& current = *m_current;
    if (current.m_tail.size() + size > m_tailBytes && !WriteTailLocked(current))
        return false;
    current.m_tail.insert(current.m_tail.end(), data, data + size);
    offset = current.m_used;
    current.m_used += size;
    // Written under the lock alone: no read-modify-write is needed.
    m_appended.store(m_appended.load(std::memory_order_relaxed) + size, std::memory_order_relaxed);
    // A caller that holds the segment already (as good as always) keeps its share.
    if (segment != m_current)
        segment = m_current;
    return true;
}

bool RowSpool::StartSegmentLocked(std::shared_ptr<Segment>& retired) {
    std::vector<uint8_t> tail;
    if (m_current) {
        if (!WriteTailLocked(*m_current))
            return false;
        // The tail's room goes on to the next segment.
        tail = std::move(m_current->m_tail);
        tail.clear();
        retired = std::move(m_current);
    } else {
        tail.reserve(m_tailBytes);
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
    m_current->m_tail = std::move(tail);
    ++m_liveSegments;
    return true;
}

bool RowSpool::WriteTailLocked(Segment& segment) {
    const uint8_t* data = segment.m_tail.data();
    size_t left = segment.m_tail.size();
    off_t at = FileOffset(segment.m_slot, segment.m_written);
    while (left > 0) {
        const ssize_t written = pwrite(m_file, data, left, at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // What the tail holds stays in it, readable, for the segment's life.
            FailLocked("Write To", written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        at += written;
        left -= static_cast<size_t>(written);
    }
    segment.m_written += static_cast<uint32_t>(segment.m_tail.size());
    segment.m_tail.clear();
    return true;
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
        if (offset >= segment.m_written) {
            std::memcpy(out, segment.m_tail.data() + (offset - segment.m_written), size);
            return true;
        }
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

size_t RowSpool::LiveSegments() const {
    std::lock_guard lock(m_lock);
    return m_liveSegments;
}

namespace {

std::mutex g_processSpoolLock;
std::atomic<RowSpool*> g_processSpool{nullptr};
std::atomic<bool> g_spoolEnabled{false};
std::string g_spoolFolder;                         // guarded by g_processSpoolLock
uint32_t g_segmentBytes = RowSpool::kSegmentBytes; // guarded by g_processSpoolLock
uint32_t g_tailBytes = RowSpool::kTailBytes;       // guarded by g_processSpoolLock
bool g_spoolOpenTried = false;                     // guarded by g_processSpoolLock
// Every spool the process opened: a row may be stored in one while another thread replaces it.
std::vector<std::shared_ptr<RowSpool>> g_spools; // guarded by g_processSpoolLock
std::atomic<uint64_t> g_fallbackRows{0};

} // namespace

void EnableRowSpool(const std::string& folder, uint32_t segmentBytes, uint32_t tailBytes) {
    std::lock_guard lock(g_processSpoolLock);
    if (g_spoolEnabled.load() && g_spoolFolder == folder && g_segmentBytes == segmentBytes &&
        g_tailBytes == tailBytes)
        return;
    g_processSpool.store(nullptr, std::memory_order_release);
    g_spoolFolder = folder;
    g_segmentBytes = segmentBytes;
    g_tailBytes = tailBytes;
    g_spoolOpenTried = false;
    g_spoolEnabled.store(true, std::memory_order_release);
}

void DisableRowSpool() {
    std::lock_guard lock(g_processSpoolLock);
    g_spoolEnabled.store(false, std::memory_order_release);
    g_processSpool.store(nullptr, std::memory_order_release);
}

RowSpool* ActiveRowSpool() {
    if (RowSpool* spool = g_processSpool.load(std::memory_order_acquire))
        return spool;
    if (!g_spoolEnabled.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard lock(g_processSpoolLock);
    if (!g_spoolOpenTried && g_spoolEnabled.load()) {
        g_spoolOpenTried = true;
        std::string error;
        if (auto spool = RowSpool::Open(g_spoolFolder, error, g_segmentBytes, g_tailBytes)) {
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
