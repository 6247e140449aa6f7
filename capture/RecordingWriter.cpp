#include "capture/RecordingWriter.h"

#include "capture/CaptureFile.h"
#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "platform/MessageBus.h"
#include "platform/OutputFile.h"
#include "platform/StrFormat.h"
#include "platform/Thread.h"
#include "platform/UserPrompt.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>

std::atomic<int> DumpFileOpen{0};
std::atomic<bool> Recording{false};
std::atomic<int64_t> RealRecordingMaximumFilesize{0};
std::atomic<int64_t> RealRecordingMaximumChunkSize{0};
std::atomic<int> RecordingAdapterIndex{0};
std::recursive_mutex RecordingLock;
CDumpQueue PacketDumpQueue("Packet Dump Queue");

// One native recording file. Shared by the writer and the queued buffers of that file; the
// last owner's release closes it. A write error is reported once and ends the recording; the
// bytes written before it stay in the file.
class CRecordingFile {
public:
    CRecordingFile(std::string name, FILE* file);
    ~CRecordingFile();
    CRecordingFile(const CRecordingFile&) = delete;
    CRecordingFile& operator=(const CRecordingFile&) = delete;

    bool Write(const uint8_t* data, size_t length);
    void Flush();
    const std::string& Name() const { return m_name; }

    // Waits until no file of this name is open any more; false when the time runs out.
    static bool WaitUntilClosed(const std::string& name, std::chrono::milliseconds timeout);

private:
    std::string m_name;
    FILE* m_file;
    bool m_failed = false;

    static std::mutex s_openLock;
    static std::condition_variable s_closed;
    static std::multiset<std::string> s_openNames; // guarded by s_openLock
};

std::mutex CRecordingFile::s_openLock;
std::condition_variable CRecordingFile::s_closed;
std::multiset<std::string> CRecordingFile::s_openNames;

namespace {

constexpr int64_t kMegabyte = 1024000;
// How long a roll-over waits for the writer thread to finish a file of the same name (only a
// very slow disk with every numbered file still queued gets here).
constexpr std::chrono::seconds kReopenWait{10};

// Everything below is guarded by RecordingLock.
struct WriterState {
    std::string fileName;
    int fileNumber = 0;
    std::shared_ptr<CRecordingFile> nativeFile;
    pcap_t* deadHandle = nullptr;
    pcap_dumper_t* dumper = nullptr;
    std::unique_ptr<uint8_t[]> buffer;
    size_t bufferSize = 0;
    size_t flushThreshold = 0;
    size_t fill = 0;
    int64_t bytesInFile = 0;
};

WriterState g_writer;
// Set once the writer has ended the recording by itself, so that it says so once.
std::atomic<bool> g_selfStopPosted{false};
// Set once the open file has asked the frame for the next chunk; the next open clears it.
std::atomic<bool> g_chunkPosted{false};

bool Chunking() {
    return RealRecordingMaximumChunkSize.load() > 0;
}

// The open file has reached the chunk size: the frame closes it as a chunk and opens the next
// one (UM_CREATE_CHUNK_FILE), once per file. Until then frames go on into this one.
void RequestNextChunk() {
    if (Chunking() && g_writer.bytesInFile > RealRecordingMaximumChunkSize.load() &&
        !g_chunkPosted.exchange(true))
        MessageBus::PostFrameMessage(UM_CREATE_CHUNK_FILE);
}

bool NativeMode() {
    return Configuration.GetRecordingFileVantoraMode();
}

const char* TrueFalse(bool value) {
    return value ? "true" : "false";
}

void RaiseMaximumSize(size_t count) {
    RaiseHighWaterMark(g_IPQueueMaximumSize, static_cast<int32_t>(count));
}

void AllocateBuffer() {
    g_writer.buffer.reset(new uint8_t[g_writer.bufferSize]);
    g_writer.fill = 0;
}

// Hands the filled part of the buffer, bound to the current file, to the writer thread.
void QueueBuffer(bool closeMark) {
    auto item = std::make_unique<CDumpQueueItem>();
    item->buffer = std::move(g_writer.buffer);
    item->length = static_cast<int>(g_writer.fill);
    item->closeMark = closeMark ? 1 : 0;
    item->file = g_writer.nativeFile;
    g_writer.fill = 0;
    if (!PacketDumpQueue.Put(std::move(item)))
        LogError("Recording: The Packet Dump Queue refused a buffer for '%s'.",
                 g_writer.fileName.c_str());
    RaiseMaximumSize(PacketDumpQueue.GetCount());
}

// Lets go of the open file. Records still in the native buffer belong to it: they go to the
// writer thread with the close mark, and the file closes after them.
void ReleaseCurrentFile() {
    if (g_writer.nativeFile) {
        if (g_writer.buffer && g_writer.fill > 0)
            QueueBuffer(true);
        g_writer.nativeFile.reset();
    }
    if (g_writer.dumper != nullptr) {
        pcap_dump_flush(g_writer.dumper);
        pcap_dump_close(g_writer.dumper);
        g_writer.dumper = nullptr;
    }
    if (g_writer.deadHandle != nullptr) {
        pcap_close(g_writer.deadHandle);
        g_writer.deadHandle = nullptr;
    }
}

// The recording ends by itself: the frame learns it through UM_STOP_RECORDING, once.
void EndRecordingBySelf() {
    Recording = false;
    if (!g_selfStopPosted.exchange(true))
        MessageBus::PostFrameMessage(UM_STOP_RECORDING);
}

} // namespace

CRecordingFile::CRecordingFile(std::string name, FILE* file)
    : m_name(std::move(name)), m_file(file) {
    std::lock_guard lock(s_openLock);
    s_openNames.insert(m_name);
}

CRecordingFile::~CRecordingFile() {
    if (m_file != nullptr) {
        if (std::fclose(m_file) != 0 && !m_failed)
            LogError("Recording: Error closing packet capture file '%s': %s", m_name.c_str(),
                     std::strerror(errno));
    }
    std::lock_guard lock(s_openLock);
    s_openNames.erase(s_openNames.find(m_name));
    s_closed.notify_all();
}

bool CRecordingFile::Write(const uint8_t* data, size_t length) {
    if (m_failed)
        return false;
    if (std::fwrite(data, 1, length, m_file) == length && std::fflush(m_file) == 0)
        return true;
    m_failed = true;
    LogError("Packet Dump Thread : Error writing packet capture file '%s': %s. Recording stops.",
             m_name.c_str(), std::strerror(errno));
    EndRecordingBySelf();
    return false;
}

void CRecordingFile::Flush() {
    if (!m_failed)
        std::fflush(m_file);
}

bool CRecordingFile::WaitUntilClosed(const std::string& name, std::chrono::milliseconds timeout) {
    std::unique_lock lock(s_openLock);
    return s_closed.wait_for(lock, timeout, [&] { return s_openNames.count(name) == 0; });
}

void InitializePacketDriver() {
    std::lock_guard lock(RecordingLock);
    DumpFileOpen = 0;
    Recording = false;
    g_selfStopPosted = false;
    g_writer.nativeFile.reset();
    if (g_writer.dumper != nullptr)
        pcap_dump_close(g_writer.dumper);
    g_writer.dumper = nullptr;
    if (g_writer.deadHandle != nullptr)
        pcap_close(g_writer.deadHandle);
    g_writer.deadHandle = nullptr;
    g_writer.fileName.clear();
    g_writer.fileNumber = 0;

    int64_t kilobytes = std::max(0, Configuration.GetRecordingBufferSize());
    g_writer.flushThreshold = static_cast<size_t>(kilobytes) * 1024;
    // Room behind the threshold for the longest record, so that a record always fits.
    g_writer.bufferSize = static_cast<size_t>(kilobytes + 16) * 1024 +
                          NativeCaptureFile::kMaxFrameLength + NativeCaptureFile::kRecordOverhead;
    RealRecordingMaximumFilesize =
        static_cast<int64_t>(Configuration.GetRecordingMaximumFileSize()) * kMegabyte;
    RealRecordingMaximumChunkSize =
        static_cast<int64_t>(std::max(0, Configuration.GetRecordingMaximumChunkSize())) * kMegabyte;
    g_chunkPosted = false;
    g_writer.bytesInFile = 0;
    AllocateBuffer();
    LogOverride("@ InitializePacketDriver: RealRecordingMaximumFilesize = %lld, "
                "RealRecordingMaximumChunkSize: %lld",
                static_cast<long long>(RealRecordingMaximumFilesize.load()),
                static_cast<long long>(RealRecordingMaximumChunkSize.load()));
}

void Create_New_Filename() {
    std::lock_guard lock(RecordingLock);
    std::string name = Configuration.GetRecordingFilename();
    // A name without an extension keeps its whole text as the base and gets none.
    size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    int count = Configuration.GetRecordingMaximumFileCount();
    // Chunks are numbered files whatever the count: the next chunk must never take the name of
    // the one just closed for its transfer.
    if (count == 1 && !Chunking()) {
        g_writer.fileName =
            dot == std::string::npos ? base : StrFormat("%s.%s", base.c_str(), extension.c_str());
    } else {
        ++g_writer.fileNumber;
        // One file with chunks is one recording of chunks without end.
        const int wrap = count == 1 ? 0 : count;
        if (wrap > 0 && g_writer.fileNumber > wrap)
            g_writer.fileNumber = 1;
        g_writer.fileName =
            dot == std::string::npos
                ? StrFormat("%s.%03d", base.c_str(), g_writer.fileNumber)
                : StrFormat("%s.%03d.%s", base.c_str(), g_writer.fileNumber, extension.c_str());
    }
    LogOverride("@ Create_New_Filename: chunking is %s, "
                "Configuration.GetRecordingMaximumFileCount() = %d, name = '%s'",
                TrueFalse(Chunking()), count, g_writer.fileName.c_str());
}

int Open_Dump_File() {
    std::lock_guard lock(RecordingLock);
    Recording = false;
    // Whatever is still open is finished first; its buffered records go with it. DumpFileOpen
    // stays as it is meanwhile: the record-only loops read it without the lock, and a roll-over
    // must not look like the end of the recording to them.
    ReleaseCurrentFile();
    Create_New_Filename();
    const std::string& name = g_writer.fileName;
    LogOverride("@ Open_Dump_File: Opening dump file '%s'", name.c_str());

    bool opened = false;
    if (NativeMode()) {
        LogDebug("Open_Dump_File: Opening '%s' in native (Vantora) mode.", name.c_str());
        // A numbered name comes round again: its old file must be written out and closed
        // before it is truncated.
        if (CRecordingFile::WaitUntilClosed(name, kReopenWait)) {
            FILE* file = OpenOutputStream(name, O_WRONLY | O_CREAT | O_TRUNC, OutputContent::Media);
            if (file != nullptr) {
                bool magic =
                    std::fwrite(NativeCaptureFile::kMagic.data(), 1, NativeCaptureFile::kMagicSize,
                                file) == NativeCaptureFile::kMagicSize &&
                    std::fflush(file) == 0;
                if (magic) {
                    LogDebug("Packet Capture Thread : Successfully created packet capture file "
                             "'%s'.",
                             name.c_str());
                    g_writer.nativeFile = std::make_shared<CRecordingFile>(name, file);
                    if (!g_writer.buffer)
                        AllocateBuffer();
                    opened = true;
                } else {
                    std::fclose(file);
                }
            }
        }
    } else {
        int linkType = GetAdapterLinkType(RecordingAdapterIndex);
        g_writer.deadHandle = pcap_open_dead(linkType >= 0 ? linkType : DLT_EN10MB,
                                             static_cast<int>(NativeCaptureFile::kMaxFrameLength));
        // Opened here rather than by libpcap, which would create it readable by all.
        if (g_writer.deadHandle != nullptr) {
            if (FILE* file =
                    OpenOutputStream(name, O_WRONLY | O_CREAT | O_TRUNC, OutputContent::Media)) {
                g_writer.dumper = pcap_dump_fopen(g_writer.deadHandle, file);
                if (g_writer.dumper == nullptr)
                    std::fclose(file);
            }
        }
        LogOverride("@ Open_Dump_File: Opening '%s' in WinPCap mode.", name.c_str());
        if (g_writer.dumper != nullptr) {
            LogDebug("Packet Capture Thread : Created Network Record File %s.", name.c_str());
            opened = true;
        } else if (g_writer.deadHandle != nullptr) {
            pcap_close(g_writer.deadHandle);
            g_writer.deadHandle = nullptr;
        }
    }
    if (!opened) {
        LogError("Packet Capture Thread : Could Not Create Network Record File %s.", name.c_str());
        DumpFileOpen = 0;
        return 0;
    }
    g_writer.bytesInFile = 0;
    g_chunkPosted = false;
    DumpFileOpen = 1;
    Recording = true;
    return 1;
}

bool Next_Chunk_File(std::string& closed, bool& opened) {
    std::lock_guard lock(RecordingLock);
    opened = false;
    // A request that arrives after the recording ended opens nothing.
    if (DumpFileOpen == 0)
        return false;
    closed = g_writer.fileName;
    // The open closes the chunk with its buffered records; DumpFileOpen stays 1 meanwhile, so
    // the record-only loops never take the change of file for the end of the recording.
    opened = Open_Dump_File() == 1;
    if (!opened)
        EndRecordingBySelf();
    return true;
}

void Close_Dump_File() {
    std::lock_guard lock(RecordingLock);
    LogOverride("@ Close_Dump_File: entering, DumpFileOpen is %s", TrueFalse(DumpFileOpen != 0));
    if (DumpFileOpen == 0)
        return;
    Recording = false;
    DumpFileOpen = 0;
    LogOverride("@ Close_Dump_File: Closing dump file '%s'", g_writer.fileName.c_str());
    ReleaseCurrentFile();
    LogOverride("@ Close_Dump_File: Successfully closed  packet capture file '%s'.",
                g_writer.fileName.c_str());
}

int Write_To_Native_Buffer(const pcap_pkthdr* header, const uint8_t* data) {
    if (header == nullptr || data == nullptr || header->caplen == 0 ||
        header->caplen > NativeCaptureFile::kMaxFrameLength)
        return 0;
    std::lock_guard lock(RecordingLock);
    if (!Recording || DumpFileOpen == 0 || !g_writer.buffer || !g_writer.nativeFile) {
        LogWarning("Write_To_Native_Buffer: Recording is %s, DumpFileOpen is %s, "
                   "Record_Buffer is %s",
                   TrueFalse(Recording), TrueFalse(DumpFileOpen != 0), TrueFalse(!g_writer.buffer));
        return 0;
    }
    size_t written = NativeCaptureFile::EncodeRecord(
        g_writer.buffer.get() + g_writer.fill, {data, header->caplen},
        static_cast<int32_t>(header->ts.tv_sec), static_cast<int32_t>(header->ts.tv_usec));
    g_writer.fill += written;
    g_writer.bytesInFile += static_cast<int64_t>(written);

    int64_t maximum = RealRecordingMaximumFilesize;
    if (maximum != 0 && g_writer.bytesInFile > maximum) {
        LogDebug("Write_To_Native_Buffer: Max filesize = %lld, BytesWritten = %lld",
                 static_cast<long long>(maximum), static_cast<long long>(g_writer.bytesInFile));
        QueueBuffer(true);
        g_writer.nativeFile.reset();
        // With a single file there is no next file: the recording ends and keeps it.
        if (UserPrompt::IsQuiet() || Configuration.GetRecordingMaximumFileCount() == 1) {
            LogDebug("Write_To_Native_Buffer: posting UM_STOP_RECORDING");
            EndRecordingBySelf();
            LogDebug("Write_To_Native_Buffer: after posting UM_STOP_RECORDING, exiting FALSE.");
            return 0;
        }
        AllocateBuffer();
        if (Open_Dump_File() == 0)
            EndRecordingBySelf();
        g_writer.bytesInFile = 0;
        return 1;
    }
    RequestNextChunk();
    if (g_writer.fill > g_writer.flushThreshold) {
        QueueBuffer(false);
        AllocateBuffer();
    }
    return 1;
}

int WritePcapRecord(const pcap_pkthdr* header, const uint8_t* data) {
    std::lock_guard lock(RecordingLock);
    if (!Recording || header == nullptr || data == nullptr || header->caplen == 0 ||
        g_writer.dumper == nullptr)
        return 0;
    pcap_dump(reinterpret_cast<u_char*>(g_writer.dumper), header, data);
    if (pcap_dump_flush(g_writer.dumper) != 0) {
        LogError("Packet Capture Thread : Error writing network record file %s: %s. "
                 "Recording stops.",
                 g_writer.fileName.c_str(), std::strerror(errno));
        Close_Dump_File();
        EndRecordingBySelf();
        return 0;
    }
    g_writer.bytesInFile += header->caplen;
    int64_t maximum = RealRecordingMaximumFilesize;
    if (maximum != 0 && g_writer.bytesInFile > maximum) {
        if (UserPrompt::IsQuiet() || Configuration.GetRecordingMaximumFileCount() == 1) {
            EndRecordingBySelf();
        } else {
            if (Open_Dump_File() == 0)
                EndRecordingBySelf();
            g_writer.bytesInFile = 0;
        }
        return 1;
    }
    RequestNextChunk();
    return 1;
}

void ShutdownPacketDriver() {
    std::lock_guard lock(RecordingLock);
    // Close_Dump_File hands the last native records to the writer thread with the close mark.
    Close_Dump_File();
    g_writer.nativeFile.reset();
    g_writer.buffer.reset();
    g_writer.fill = 0;
}

void StopRecordingForDiskWrites() {
    if (!Recording || g_selfStopPosted)
        return;
    LogError("Recording: Disk writes have been stopped; the recording to '%s' ends.",
             GetRecordingFileName().c_str());
    EndRecordingBySelf();
}

namespace {

void WriteDumpItem(CDumpQueueItem& item) {
    if (!item.buffer || item.length < 1 || !item.file)
        return;
    item.file->Write(item.buffer.get(), static_cast<size_t>(item.length));
}

} // namespace

int Packet_Dump(ThreadControl* control) {
    if (control == nullptr) {
        LogError("No thread control data received, terminating thread.");
        return 1;
    }
    SetCurrentThreadName("Packet_Dump (I swear...)");
    control->start.Set();
    LogDebug("Packet Dump Thread : Startup event semaphore posted.");
    LogDebug("Packet Dump Thread : Starting.");
    // A short wait keeps the stop event in view even while the queue stays open and empty.
    while (!control->stop.IsSet()) {
        std::unique_ptr<CDumpQueueItem> item = PacketDumpQueue.Get(std::chrono::milliseconds(100));
        if (item)
            WriteDumpItem(*item);
        else if (PacketDumpQueue.IsStopped())
            break;
    }
    // What the recording stop left queued is written before the thread ends, so that every
    // file ends whole and closed.
    for (auto& item : PacketDumpQueue.TakeAll())
        WriteDumpItem(*item);
    control->complete.Set();
    LogDebug("Packet Dump Thread : Complete.");
    return 0;
}

std::string GetRecordingFileName() {
    std::lock_guard lock(RecordingLock);
    return g_writer.fileName;
}

int64_t GetRecordingBytesInFile() {
    std::lock_guard lock(RecordingLock);
    return g_writer.bytesInFile;
}
