#include "capture/Loaders.h"

#include "capture/CaptureFile.h"
#include "capture/FrameLookAhead.h"
#include "capture/LinkTypes.h"
#include "capture/PacketAnalyzer.h"
#include "capture/PcapBlockReader.h"
#include "core/Log.h"
#include "core/Queue.h"
#include "core/Statistics.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"

#include <pcap/pcap.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

std::atomic<bool> g_StopRequested{false};
std::atomic<int64_t> g_OverlongNativeRecords{0};
std::atomic<int64_t> g_TruncatedNativeRecords{0};

namespace {

// IPv4 bare or behind one or two VLAN tags (802.1Q, or an 802.1ad outer tag and an 802.1Q
// inner one). Each "vlan" moves the offsets of what follows it by a tag, so the second tag is
// asked for inside the first one's clause.
constexpr const char* kImportFilter = "(ip) or (vlan and (ip or (vlan and ip)))";

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The size of an open file, -1 when it cannot be learnt.
int64_t FileSize(FILE* file) {
    struct stat info {};
    if (fstat(fileno(file), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

// A capture file read through a buffer of its own. Records are read a few bytes at a time (a
// header, then the frame), and through stdio's default of one page that is a system call for
// every dozen frames of a capture of RTP: on a virtual machine those calls took longer than the
// rest of the reading. The buffer outlives the stream, which may be closed by libpcap.
constexpr size_t kReadBufferBytes = size_t{1} << 20;

using ReadBuffer = std::unique_ptr<char[]>;

FilePtr OpenBuffered(const std::string& path, ReadBuffer& buffer) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return file;
    buffer = std::make_unique_for_overwrite<char[]>(kReadBufferBytes);
    if (std::setvbuf(file.get(), buffer.get(), _IOFBF, kReadBufferBytes) != 0)
        buffer.reset(); // stdio keeps its own buffer
    return file;
}

void PrepareQueue(CIPQueue& queue) {
    if (queue.IsStopped())
        queue.Start();
}

std::atomic<size_t> g_queueMark{kLoaderQueueMark};
// Held at the mark, the loader waits until the analysis has taken a quarter of the frames that
// wait, checking every millisecond: it wakes a few times per thousand frames instead of once
// every few dozen, which on a small machine leaves the analysis the processor.
constexpr auto kHeldWait = std::chrono::milliseconds(1);

size_t ResumeMark(size_t mark) {
    return mark - mark / 4;
}

// Every frame that waits for the analysis: the loader's queue and, when that is an input queue
// of the merge, the IP queue behind it.
size_t WaitingForAnalysis(const CIPQueue& queue) {
    size_t count = queue.GetCount();
    if (&queue != &g_IPQueue)
        count += g_IPQueue.GetCount();
    return count;
}

// The frames read since the last hand-off. They go into the queue together, under one lock and
// with at most one wake of its reader, instead of a lock and a wake per frame: the reader (the
// merge, the IP thread) is faster than the file, so it would otherwise sleep and be woken for
// every frame. The batch is handed on when due and whenever the loader ends, so no frame read is
// left behind.
class FrameBatch {
public:
    explicit FrameBatch(CIPQueue& queue) : m_queue(queue) { m_frames.reserve(kLoaderBatch); }
    ~FrameBatch() { Flush(); }
    FrameBatch(const FrameBatch&) = delete;
    FrameBatch& operator=(const FrameBatch&) = delete;

    void Add(std::unique_ptr<CQueued_Object> frame) {
        if (m_frames.empty())
            m_room = Room();
        m_frames.push_back(std::move(frame));
    }
    bool IsDue() const { return m_frames.size() >= m_room; }

    // Hands the frames on.
    void Flush() {
        if (m_frames.empty())
            return;
        // Frames that go straight to the IP thread (a native recording's) are worked on ahead
        // of it here; the merge does it for those of an input queue.
        if (&m_queue == &g_IPQueue)
            LookAheadFrames(m_frames);
        m_queue.PutBatch(m_frames); // a stopped queue drops the frames
        m_frames.clear();
        const size_t count = m_queue.GetCount();
        RaiseHighWaterMark(g_IPQueueMaximumSize, static_cast<int32_t>(count));
    }

private:
    // A batch never takes the frames waiting for the analysis past one above the mark, where
    // the throttle holds the loader: a batch is as large as the room the analysis made. Read
    // when the batch begins; the analysis only makes more room meanwhile.
    size_t Room() const {
        const size_t mark = g_queueMark.load(std::memory_order_relaxed);
        const size_t waiting = WaitingForAnalysis(m_queue);
        if (waiting >= mark)
            return 1;
        return std::min(kLoaderBatch, mark + 1 - waiting);
    }

    CIPQueue& m_queue;
    std::vector<std::unique_ptr<CQueued_Object>> m_frames;
    size_t m_room = kLoaderBatch;
};

// Holds the loader while the frames waiting for the analysis are above the mark.
void Throttle(const CIPQueue& queue) {
    const size_t mark = g_queueMark.load(std::memory_order_relaxed);
    if (WaitingForAnalysis(queue) <= mark)
        return;
    // A stop ends the wait, and a stopped queue takes no more frames to wait for.
    const size_t resume = ResumeMark(mark);
    while (WaitingForAnalysis(queue) > resume && !g_StopRequested && !queue.IsStopped())
        std::this_thread::sleep_for(kHeldWait);
}

// Adds a frame to the batch; a batch that is due goes to the queue, and the loader waits there
// while the analysis is behind.
void QueueFrame(FrameBatch& batch, const CIPQueue& queue, std::unique_ptr<CQueued_Object> frame) {
    batch.Add(std::move(frame));
    if (batch.IsDue()) {
        batch.Flush();
        Throttle(queue);
    }
}

// Shows `done` of `size` bytes; a cancel sets g_StopRequested.
void ShowProgress(CLoadProgress* progress, int64_t done, int64_t size) {
    if (progress == nullptr)
        return;
    std::string doneText;
    FormatThousands64String(done, doneText);
    if (size < 0) {
        progress->SetDetailText(StrFormat("%s bytes read", doneText.c_str()));
        return;
    }
    std::string sizeText;
    FormatThousands64String(size, sizeText);
    progress->SetDetailText(StrFormat("%s of %s bytes", doneText.c_str(), sizeText.c_str()));
    int percent = size > 0 ? static_cast<int>(done * 100 / size) : 100;
    if (progress->SetProgress(percent))
        g_StopRequested = true;
}

// Whether the block reader walks the open classic file `fd` (its header says so), and in which
// format. A file in the other byte order keeps libpcap where libpcap turns the bytes of the
// cooked link headers round.
bool BlockReaderTakes(int fd, LinkFraming framing, CPcapBlockReader::Format& format) {
    std::array<uint8_t, CPcapBlockReader::kFileHeaderBytes> header{};
    if (pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) ||
        !CPcapBlockReader::FormatOf(header, format))
        return false;
    return !format.swapped || (framing != LinkFraming::Cooked && framing != LinkFraming::Cooked2);
}

void ShowCompleted(CLoadProgress* progress) {
    if (progress == nullptr)
        return;
    progress->SetDetailText("Completed");
    progress->SetProgress(100);
}

bool ProgressDue(int step) {
    return g_CapturedFrames.load() % step == 0;
}

// The run's capture counters, added to a batch at a time: two locked additions a frame were a
// tenth of the loader's time. What is left is added when the loader ends, however it ends.
class CapturedCounts {
public:
    CapturedCounts() = default;
    ~CapturedCounts() { Publish(); }
    CapturedCounts(const CapturedCounts&) = delete;
    CapturedCounts& operator=(const CapturedCounts&) = delete;

    void Add(int64_t bytes) {
        ++m_frames;
        m_bytes += bytes;
        if (m_frames == static_cast<int64_t>(kLoaderBatch))
            Publish();
    }
    // Whether the run's frame count, these included, is due a progress update.
    bool ProgressDue(int step) const {
        return (g_CapturedFrames.load(std::memory_order_relaxed) + m_frames) % step == 0;
    }

private:
    void Publish() {
        if (m_frames == 0)
            return;
        g_CapturedFrames += m_frames;
        g_CapturedBytes += m_bytes;
        m_frames = 0;
        m_bytes = 0;
    }

    int64_t m_frames = 0;
    int64_t m_bytes = 0;
};

} // namespace

void SetLoaderQueueMark(size_t queueMark) {
    g_queueMark.store(queueMark, std::memory_order_relaxed);
}

int LoaderProgressStep(int64_t fileSize) {
    if (fileSize < 0 || fileSize > 4000000000LL)
        return 50000;
    if (fileSize <= 10000000)
        return 2000;
    if (fileSize <= 100000000)
        return 5000;
    if (fileSize <= 1000000000)
        return 10000;
    return 20000;
}

int LoadCaptureFileToQueue(const std::string& path, CIPQueue& queue, CLoadProgress* progress) {
    ReadBuffer buffer;
    FilePtr file = OpenBuffered(path, buffer);
    if (!file)
        return LOAD_CANNOT_OPEN;
    int64_t size = FileSize(file.get());
    if (size >= 0 && size <= static_cast<int64_t>(NativeCaptureFile::kMagicSize))
        return LOAD_EMPTY;
    int step = LoaderProgressStep(size);
    if (size < 0 && progress != nullptr)
        progress->HideProgress();
    PrepareQueue(queue);

    NativeCaptureFile::CRecordReader reader(file.get());
    if (!reader.ReadMagic())
        return LOAD_BAD_MAGIC;

    using Result = NativeCaptureFile::CRecordReader::Result;
    FrameBatch batch(queue);
    while (!g_StopRequested) {
        Result result = reader.Next();
        if (result == Result::End)
            break;
        if (result == Result::Truncated) {
            ++g_TruncatedNativeRecords;
            LogWarning("LoadCaptureFileToQueue: The last record of %s (length %u) is cut off by "
                       "the end of the file and was not replayed.",
                       path.c_str(), reader.LengthWord());
            break;
        }
        if (result == Result::Overlong) {
            ++g_OverlongNativeRecords;
            continue;
        }
        if (result == Result::Record) {
            ++g_CapturedFrames;
            if (ProgressDue(step))
                ShowProgress(progress, std::ftell(file.get()), size);
            g_CapturedBytes += static_cast<int64_t>(reader.Frame().size());
            QueueFrame(batch, queue,
                       CQueued_Object::Make(reader.Frame(), reader.Seconds(), reader.Microseconds(),
                                            CQueued_Object::kReplayed));
        }
    }
    batch.Flush();
    ShowCompleted(progress);
    return LOAD_OK;
}

int LoadEtherealFileToQueue(const std::string& path, CIPQueue& queue, CLoadProgress* progress,
                            LoadFrameCounts* counts) {
    LoadFrameCounts ownCounts;
    LoadFrameCounts& frames = counts != nullptr ? *counts : ownCounts;
    frames = {};
    ReadBuffer buffer;
    FilePtr file = OpenBuffered(path, buffer);
    if (!file) {
        frames.openError = std::strerror(errno);
        return LOAD_CANNOT_OPEN;
    }
    const int64_t size = FileSize(file.get());
    if (size == 0)
        return LOAD_EMPTY;
    int step = LoaderProgressStep(size);
    if (size < 0 && progress != nullptr)
        progress->HideProgress();

    char error[PCAP_ERRBUF_SIZE] = {};
    // libpcap closes the stream with the handle, but not when it refuses the file.
    std::unique_ptr<pcap_t, void (*)(pcap_t*)> handle(pcap_fopen_offline(file.get(), error),
                                                      pcap_close);
    if (!handle) {
        frames.openError = error;
        LogError("LoadEtherealFileToQueue: libpcap refused %s: %s", path.c_str(), error);
        return LOAD_PCAP_REFUSED;
    }
    (void)file.release();
    frames.linkType = pcap_datalink(handle.get());
    const LinkFraming framing = LinkFramingOf(frames.linkType);
    if (framing == LinkFraming::Unsupported)
        return LOAD_LINK_TYPE;
    // Link types without VLAN tags do not know the "vlan" keyword: they get the plain IPv4
    // filter.
    const char* filter = kImportFilter;
    bpf_program program{};
    if (pcap_compile(handle.get(), &program, filter, 1, PCAP_NETMASK_UNKNOWN) < 0) {
        filter = "ip";
        if (pcap_compile(handle.get(), &program, filter, 1, PCAP_NETMASK_UNKNOWN) < 0) {
            frames.openError = pcap_geterr(handle.get());
            LogError("LoadEtherealFileToQueue: Unable to filter the IPv4 frames of %s: %s",
                     path.c_str(), frames.openError.c_str());
            return LOAD_PCAP_REFUSED;
        }
    }
    // The filter runs here rather than inside libpcap, so that the frames it passes over are
    // counted: a file of IPv6 or PPPoE frames is not an empty file.
    std::unique_ptr<bpf_program, void (*)(bpf_program*)> ipv4Filter(&program, pcap_freecode);

    // The layers read Ethernet II: the other link headers become one with zero addresses.
    std::vector<uint8_t> converted;

    PrepareQueue(queue);
    FrameBatch batch(queue);
    CapturedCounts capturedCounts; // published before the batch's last frames go
    LogDebug("LoadEtherealFileToQueue: Processing Ethereal Capture File Using Filter %s", filter);
    int64_t captured = 0;
    int64_t bytes = 0;
    // One record of either reader. A frame of Ethernet II in a block of the block reader stays
    // where it is, a window on the block; any other is copied once, into a frame of its own.
    const auto take = [&](const pcap_pkthdr& header, const u_char* data,
                          const std::shared_ptr<const uint8_t[]>* block) {
        ++frames.read;
        // An untagged IPv4 frame of Ethernet II passes the filter's first clause ("ip": the
        // Ethertype 0x0800) without a run of the filter's program.
        const bool plainIPv4 = framing == LinkFraming::Ethernet && header.caplen >= 14 &&
                               data[12] == 0x08 && data[13] == 0x00;
        if (!plainIPv4 && pcap_offline_filter(ipv4Filter.get(), &header, data) == 0)
            return;
        ++captured;
        frames.imported = captured;
        bytes += header.caplen;
        capturedCounts.Add(header.caplen);
        const std::span<const uint8_t> bytesRead(data, header.caplen);
        const std::span<const uint8_t> frame = framing == LinkFraming::Ethernet
                                                   ? bytesRead
                                                   : AsEthernetFrame(framing, bytesRead, converted);
        const auto seconds = static_cast<int32_t>(header.ts.tv_sec);
        const auto microseconds = static_cast<int32_t>(header.ts.tv_usec);
        std::unique_ptr<CQueued_Object> queued =
            block != nullptr && frame.data() == data
                ? CQueued_Object::MakeView(std::shared_ptr<const uint8_t[]>(*block, data),
                                           frame.size(), seconds, microseconds,
                                           CQueued_Object::kImported)
                : CQueued_Object::Make(frame, seconds, microseconds, CQueued_Object::kImported);
        queued->SetSkipsLookAheadWork(!FrameMayNeedLookAheadWork(frame));
        QueueFrame(batch, queue, std::move(queued));
        if (capturedCounts.ProgressDue(step))
            ShowProgress(progress, bytes, size);
    };

    // A classic file goes through the block reader as far as its records are plain; libpcap
    // reads the rest, if any, from the first record that is not.
    FILE* stream = pcap_file(handle.get());
    CPcapBlockReader::Format format;
    if (stream != nullptr && BlockReaderTakes(fileno(stream), framing, format)) {
        CPcapBlockReader reader(fileno(stream), format,
                                static_cast<uint32_t>(pcap_snapshot(handle.get())));
        using Result = CPcapBlockReader::Result;
        Result result = Result::Record;
        while (!g_StopRequested && (result = reader.Next()) == Result::Record) {
            pcap_pkthdr header{};
            header.ts.tv_sec = reader.Seconds();
            header.ts.tv_usec = reader.Microseconds();
            header.caplen = static_cast<bpf_u_int32>(reader.Frame().size());
            header.len = reader.WireLength();
            take(header, reader.Frame().data(), &reader.Block());
        }
        if (result == Result::Handover &&
            fseeko(stream, static_cast<off_t>(reader.HandoverOffset()), SEEK_SET) != 0)
            result = Result::End; // libpcap then reads on where it stood: the file's end
        if (result == Result::End && !g_StopRequested)
            // libpcap reads nothing more and ends the import as it ends any file.
            (void)fseeko(stream, 0, SEEK_END);
    }

    while (!g_StopRequested) {
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        int status = pcap_next_ex(handle.get(), &header, &data);
        if (status == 1) {
            take(*header, data, nullptr);
        } else if (status == 0) {
            continue;
        } else if (status == PCAP_ERROR_BREAK) {
            if (captured == 0 && frames.read > 0) {
                LogOverride("LoadEtherealFileToQueue: End Of File Reached On Ethereal Capture "
                            "File %s.\n%lld frames read, none IPv4.",
                            path.c_str(), static_cast<long long>(frames.read));
                return LOAD_NO_IPV4;
            }
            if (captured == 0) {
                LogOverride("LoadEtherealFileToQueue: End Of File Reached On Ethereal Capture "
                            "File %s.\nThere Were No Packets Processed.\nPlease Endure That This "
                            "Is A Capture File In libpcap Format.",
                            path.c_str());
                return LOAD_EMPTY;
            }
            LogOverride("LoadEtherealFileToQueue: End Of File Reached On Ethereal Capture File "
                        "%s.\nThere Were %lld Packets Processed.",
                        path.c_str(), static_cast<long long>(captured));
            return LOAD_OK;
        } else {
            LogError("LoadEtherealFileToQueue: An Error Occurred Reading Ethereal Capture File "
                     "%s.\nThere Were %lld Packets Processed.\nError Code = %d",
                     path.c_str(), static_cast<long long>(captured), status);
            frames.openError = pcap_geterr(handle.get());
            return LOAD_READ_ERROR;
        }
    }
    batch.Flush();
    ShowCompleted(progress);
    return LOAD_OK;
}
