#include "capture/PacketAnalyzer.h"

#include "capture/RecordingWriter.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Queue.h"
#include "core/Statistics.h"
#include "platform/StrFormat.h"
#include "platform/Thread.h"
#include "platform/UserPrompt.h"

#include <pcap/pcap.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

CAdapterList SelectedAdapters;
std::atomic<int> CaptureMode{CAPTURE_MODE_ANALYZE};
std::atomic<int> g_CaptureBufferBytes{kCaptureBufferBytes};
std::atomic<int64_t> g_CapturedFrames{0};
std::atomic<int64_t> g_CapturedBytes{0};
std::atomic<int64_t> g_CaptureProcessedFrames{0};
std::atomic<int64_t> g_CaptureProcessedBytes{0};

namespace {

// The capture handles of the open adapters, by adapter index (the device's position in the
// pcap_findalldevs list). A slot is claimed before its adapter is opened, so that two threads
// for one device cannot both open it; the timer's statistics read the table under the same lock.
struct AdapterTable {
    std::mutex lock;
    std::array<pcap_t*, kMaxCaptureAdapters> handles{};
    std::array<bool, kMaxCaptureAdapters> claimed{};
};

AdapterTable g_adapters;
std::mutex g_selectedLock;

constexpr int kReadTimeoutMs = 1;
constexpr const char* kBoxCaption = "Packet Capture Thread Error";

bool ValidIndex(int index) {
    return index >= 0 && index < kMaxCaptureAdapters;
}

void ReleaseSlot(int index) {
    if (!ValidIndex(index))
        return;
    std::lock_guard lock(g_adapters.lock);
    g_adapters.claimed[static_cast<size_t>(index)] = false;
}

// The reading loops, as chosen once when the thread starts reading.
enum class Loop {
    Analyze,
    AnalyzeRecordNative,
    AnalyzeRecordPcap,
    RecordNative,
    RecordPcap,
    Count,
};

class CaptureThread {
public:
    explicit CaptureThread(std::shared_ptr<CCaptureThreadControl> control)
        : m_control(std::move(control)), m_name(m_control->adapterName) {}

    int Run();

private:
    // Logs the text as an error and shows it in a box unless quiet.
    void Report(const std::string& text) const;
    // Ends a failed start-up: complete event, result code.
    int Fail(int code) const;
    int OpenAdapter();
    Loop ChooseLoop(bool& valid) const;
    int Read(Loop loop);
    void QueueFrame(const pcap_pkthdr& header, const uint8_t* data);
    void Finish();

    std::shared_ptr<CCaptureThreadControl> m_control;
    std::string m_name;
    int m_index = -1;
    pcap_t* m_handle = nullptr;
    int m_pollFd = -1;
    int64_t m_frames = 0;
    // Frames the full input queue turned away, and their count when the last spell of them
    // began to be logged.
    int64_t m_queueDrops = 0;
    int64_t m_dropsLogged = 0;
};

void CaptureThread::Report(const std::string& text) const {
    LogError("%s", text.c_str());
    if (m_control->quiet == 0)
        UserPrompt::MessageBox(text, kBoxCaption, PromptButtons::Ok, PromptIcon::Error);
}

int CaptureThread::Fail(int code) const {
    m_control->events->complete.Set();
    return code;
}

int CaptureThread::OpenAdapter() {
    const char* name = m_name.c_str();
    pcap_if_t* devices = nullptr;
    char error[PCAP_ERRBUF_SIZE] = {};
    if (pcap_findalldevs(&devices, error) != 0) {
        Report(StrFormat("Find all devices error : %s", error));
        return Fail(CAPTURE_FIND_DEVICES_FAILED);
    }
    if (devices == nullptr) {
        Report("Find all devices : No Network Adapters Available");
        return Fail(CAPTURE_NO_DEVICES);
    }
    LogDebug("Packet Capture Thread %s : Device List Retrieved Correctly.", name);
    // The list is freed on every way out of this function.
    std::unique_ptr<pcap_if_t, void (*)(pcap_if_t*)> owned(devices, pcap_freealldevs);

    const pcap_if_t* device = nullptr;
    int index = 0;
    for (const pcap_if_t* entry = devices; entry != nullptr; entry = entry->next, ++index) {
        if (entry->name == nullptr)
            continue;
        LogDebug("Packet Capture Thread %s : Searching Adapters...Found %s.", name, entry->name);
        if (m_name == entry->name) {
            device = entry;
            break;
        }
    }
    if (device == nullptr) {
        Report(StrFormat("Cannot Find Name Of Adapter %s", name));
        return Fail(CAPTURE_DEVICE_NOT_FOUND);
    }
    if (!ValidIndex(index)) {
        Report(StrFormat("Network Adapter %s Is Beyond The First %d Adapters And Cannot Be "
                         "Captured",
                         name, kMaxCaptureAdapters));
        return Fail(CAPTURE_DEVICE_NOT_FOUND);
    }
    LogDebug("Packet Capture Thread %s : Found Name Of Adapter.", name);
    {
        std::lock_guard lock(g_adapters.lock);
        if (g_adapters.claimed[static_cast<size_t>(index)]) {
            // The thread that has the adapter open keeps it; no event is signalled here.
            Report(StrFormat("Network Adapter %s Specified For Analysis Is In Use", name));
            return CAPTURE_IN_USE;
        }
        g_adapters.claimed[static_cast<size_t>(index)] = true;
    }
    m_index = index;

    std::memset(error, 0, sizeof error);
    pcap_t* handle = pcap_create(name, error);
    std::string warning;
    if (handle != nullptr) {
        pcap_set_snaplen(handle, kCaptureSnapLength);
        pcap_set_promisc(handle, Configuration.GetPromiscuousMode() ? 1 : 0);
        pcap_set_timeout(handle, kReadTimeoutMs);
        pcap_set_buffer_size(handle, g_CaptureBufferBytes);
        int status = pcap_activate(handle);
        if (status < 0) {
            std::string reason = pcap_geterr(handle);
            if (reason.empty())
                reason = pcap_statustostr(status);
            std::snprintf(error, sizeof error, "%s", reason.c_str());
            pcap_close(handle);
            handle = nullptr;
        } else if (status > 0) {
            warning = pcap_statustostr(status);
        }
    }
    if (handle == nullptr) {
        ReleaseSlot(m_index);
        Report(StrFormat("Unable to open adapter %d: %s", m_index, error));
        m_control->openFailure =
            StrFormat("the Network Adapter \"%s\" cannot be opened: %s", name, error);
        return Fail(CAPTURE_OPEN_FAILED);
    }
    {
        std::lock_guard lock(g_adapters.lock);
        g_adapters.handles[static_cast<size_t>(m_index)] = handle;
    }
    m_handle = handle;
    // A blocking read of Linux's ring buffer waits for a full block or a frame, not for the
    // read time-out: the reader polls instead, so that it always sees the stop event.
    if (pcap_setnonblock(handle, 1, error) == 0)
        m_pollFd = pcap_get_selectable_fd(handle);
    if (!warning.empty())
        LogWarning("Packet Capture Thread Warning: Open adapter %d: %s", m_index, warning.c_str());
    LogDebug("Packet Capture Thread %s : Opened Adapter", name);

    if (pcap_datalink(handle) != DLT_EN10MB) {
        Report(StrFormat("Adapter %d is not connected to the ethernet.", m_index));
        CloseAdapter(m_index, m_name);
        return Fail(CAPTURE_NOT_ETHERNET);
    }
    LogDebug("Packet Capture Thread %s : Adapter Connected To Ethernet.", name);

    if (device->addresses == nullptr) {
        Report("The Selected Adapter Does Not Appear To Be An Ethernet Adapter, Terminating "
               "Capture Thread");
        CloseAdapter(m_index, m_name);
        return Fail(CAPTURE_NO_ADDRESSES);
    }
    // The net mask of the first IPv4 address; without one the filter does not rely on it.
    bpf_u_int32 netMask = PCAP_NETMASK_UNKNOWN;
    for (const pcap_addr* entry = device->addresses; entry != nullptr; entry = entry->next) {
        if (entry->addr != nullptr && entry->addr->sa_family == AF_INET) {
            if (entry->netmask != nullptr && entry->netmask->sa_family == AF_INET)
                netMask = reinterpret_cast<const sockaddr_in*>(entry->netmask)->sin_addr.s_addr;
            break;
        }
    }
    LogDebug("Packet Capture Thread %s : Adapter NetMask = %08X.", name, netMask);

    std::string filter = Configuration.GetPacketFilter();
    LogDebug("Packet Capture Thread %s : The Filter Is : %s", name, filter.c_str());
    bpf_program program{};
    if (filter.size() >= kFilterBufferSize ||
        pcap_compile(handle, &program, filter.c_str(), 1, netMask) < 0) {
        Report(StrFormat("Unable to compile the packet filter for adapter %d. Please check the "
                         "syntax.",
                         m_index));
        CloseAdapter(m_index, m_name);
        return Fail(CAPTURE_FILTER_COMPILE_FAILED);
    }
    LogDebug("Packet Capture Thread %s : Adapter Filter Compiled Correctly.", name);
    if (pcap_setfilter(handle, &program) < 0) {
        pcap_freecode(&program);
        Report(StrFormat("Error setting the filter for adapter %d.", m_index));
        CloseAdapter(m_index, m_name);
        return Fail(CAPTURE_FILTER_SET_FAILED);
    }
    LogDebug("Packet Capture Thread %s : Adapter Filter Set Correctly.", name);
    pcap_freecode(&program);
    LogDebug("Packet Capture Thread %s : Adapter Filter Is Free.", name);
    owned.reset();
    LogDebug("Packet Capture Thread %s : All Devices Are Free.", name);
    return CAPTURE_OK;
}

Loop CaptureThread::ChooseLoop(bool& valid) const {
    valid = true;
    const char* name = m_name.c_str();
    int mode = CaptureMode;
    bool fileOpen = DumpFileOpen == 1;
    bool native = Configuration.GetRecordingFileVantoraMode();
    if (mode == CAPTURE_MODE_ANALYZE ||
        ((mode == CAPTURE_MODE_ANALYZE_AND_RECORD || mode == CAPTURE_MODE_RECORD) && !fileOpen)) {
        LogInfo("Packet Capture Thread %s : Starting Packet Analyzer", name);
        return Loop::Analyze;
    }
    if (mode == CAPTURE_MODE_ANALYZE_AND_RECORD) {
        LogInfo("Packet Capture Thread %s : Starting Packet Analyze And Record", name);
        return native ? Loop::AnalyzeRecordNative : Loop::AnalyzeRecordPcap;
    }
    if (mode == CAPTURE_MODE_RECORD) {
        LogInfo("Packet Capture Thread %s : Starting Packet Record", name);
        return native ? Loop::RecordNative : Loop::RecordPcap;
    }
    if (mode == CAPTURE_MODE_COUNT) {
        LogInfo("Packet Capture Thread %s : Starting Packet Count", name);
        return Loop::Count;
    }
    valid = false;
    Report("Packet Capture Thread Error: Bad Mode");
    return Loop::Analyze;
}

void CaptureThread::QueueFrame(const pcap_pkthdr& header, const uint8_t* data) {
    CIPQueue& queue = *m_control->inputQueue;
    if (m_control->queueAll == 0 &&
        (queue.GetCount() > kHeldBackQueueLimit || !PassesHeldBackFilter(data, header.caplen))) {
        ++g_DiscardedPackets;
        return;
    }
    if (queue.GetCount() >= m_control->queueLimit) {
        ++g_DiscardedPackets;
        if (m_queueDrops++ == m_dropsLogged)
            LogWarning("Packet Capture Thread %s : The input queue is full (%zu frames wait for "
                       "the analysis): frames are dropped until it drains",
                       m_name.c_str(), queue.GetCount());
        return;
    }
    // The next drop starts a new spell of them, logged again.
    m_dropsLogged = m_queueDrops;
    auto frame = CQueued_Object::Make(std::span<const uint8_t>(data, header.caplen),
                                      static_cast<int32_t>(header.ts.tv_sec),
                                      static_cast<int32_t>(header.ts.tv_usec), m_index);
    // A stopped queue refuses the frame, which is then dropped.
    if (queue.Put(std::move(frame)))
        RaiseHighWaterMark(g_IPQueueMaximumSize, static_cast<int32_t>(queue.GetCount()));
}

int CaptureThread::Read(Loop loop) {
    ThreadControl& events = *m_control->events;
    while (!events.stop.IsSet()) {
        if (loop == Loop::RecordNative || loop == Loop::RecordPcap) {
            if (DiskWritesStopped) {
                StopRecordingForDiskWrites();
                break;
            }
            if (DumpFileOpen != 1)
                break;
        }
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        int status = pcap_next_ex(m_handle, &header, &data);
        if (status == 0) {
            // The handle does not block: wait up to the read time-out for frames, so that the
            // stop event is seen at least every millisecond on a silent network.
            pollfd ready{m_pollFd, POLLIN, 0};
            if (m_pollFd >= 0)
                poll(&ready, 1, kReadTimeoutMs);
            continue;
        }
        if (status != 1) {
            int code = CAPTURE_FAILED_ANALYZE;
            switch (loop) {
            case Loop::Analyze:
                code = CAPTURE_FAILED_ANALYZE;
                break;
            case Loop::AnalyzeRecordNative:
                code = CAPTURE_FAILED_ANALYZE_RECORD_NATIVE;
                break;
            case Loop::AnalyzeRecordPcap:
                code = CAPTURE_FAILED_ANALYZE_RECORD_PCAP;
                break;
            case Loop::RecordNative:
                code = CAPTURE_FAILED_RECORD_NATIVE;
                break;
            case Loop::RecordPcap:
            case Loop::Count:
                code = CAPTURE_FAILED_RECORD_PCAP_OR_COUNT;
                break;
            }
            if (loop == Loop::AnalyzeRecordNative)
                Report(StrFormat("Packet Capture Thread Error %s: Packet capture failed.",
                                 m_name.c_str()));
            else
                Report(StrFormat("Packet Capture Thread Error: Packet capture failed for "
                                 "adapter %d.",
                                 m_index));
            CloseAdapter(m_index, m_name);
            return Fail(code);
        }
        ++g_CapturedFrames;
        g_CapturedBytes += header->caplen;
        ++m_frames;
        switch (loop) {
        case Loop::Analyze:
            QueueFrame(*header, data);
            break;
        case Loop::AnalyzeRecordNative:
            // The recording state is read under the lock: another adapter's thread may be in
            // the middle of a roll-over.
            if (DiskWritesStopped) {
                StopRecordingForDiskWrites();
            } else {
                std::lock_guard lock(RecordingLock);
                if (Recording && DumpFileOpen == 1 && !Write_To_Native_Buffer(header, data))
                    LogDebug("Packet Capture Thread: tm_AnalyzeAndRecord: Checkpoint 1: "
                             "Write_To_Native_Buffer() returned false.");
            }
            QueueFrame(*header, data);
            break;
        case Loop::AnalyzeRecordPcap:
            if (DiskWritesStopped) {
                StopRecordingForDiskWrites();
            } else {
                std::lock_guard lock(RecordingLock);
                if (DumpFileOpen == 1)
                    WritePcapRecord(header, data);
            }
            QueueFrame(*header, data);
            break;
        case Loop::RecordNative: {
            ++g_CaptureProcessedFrames;
            g_CaptureProcessedBytes += header->caplen;
            std::lock_guard lock(RecordingLock);
            if (Recording && !Write_To_Native_Buffer(header, data))
                LogDebug("Packet Capture Thread: tm_AnalyzeAndRecord: Checkpoint 2: "
                         "Write_To_Native_Buffer() returned false.");
            break;
        }
        case Loop::RecordPcap: {
            ++g_CaptureProcessedFrames;
            g_CaptureProcessedBytes += header->caplen;
            std::lock_guard lock(RecordingLock);
            WritePcapRecord(header, data);
            break;
        }
        case Loop::Count:
            ++g_CaptureProcessedFrames;
            g_CaptureProcessedBytes += header->caplen;
            break;
        }
    }
    return CAPTURE_OK;
}

void CaptureThread::Finish() {
    pcap_stat stats{};
    pcap_stats(m_handle, &stats);
    LogInfo("Packet Capture Thread %s : Total Packets Captured (Thread) = %lld  -  Total Packets "
            "Captured (Driver) = %u  -  Total Packets Lost = %u",
            m_name.c_str(), static_cast<long long>(m_frames), stats.ps_recv, stats.ps_drop);
    if (m_queueDrops > 0)
        LogWarning("Packet Capture Thread %s : Frames Dropped By The Full Input Queue = %lld",
                   m_name.c_str(), static_cast<long long>(m_queueDrops));
    CloseAdapter(m_index, m_name);
    m_control->events->complete.Set();
    LogDebug("Packet Capture Thread %s : Complete.", m_name.c_str());
}

int CaptureThread::Run() {
    const char* name = m_name.c_str();
    LogDebug("Packet Capture Thread %s : Starting.", name);
    int code = OpenAdapter();
    if (code != CAPTURE_OK)
        return code;

    int mode = CaptureMode;
    if ((mode == CAPTURE_MODE_ANALYZE_AND_RECORD || mode == CAPTURE_MODE_RECORD)) {
        std::lock_guard lock(RecordingLock);
        if (DumpFileOpen == 0) {
            RecordingAdapterIndex = m_index;
            if (Open_Dump_File() == 0 && m_control->quiet == 0)
                UserPrompt::MessageBox(
                    StrFormat("Packet Capture Thread : Could Not Create Network Record File %s.",
                              GetRecordingFileName().c_str()),
                    kBoxCaption, PromptButtons::Ok, PromptIcon::Error);
        }
    }

    m_control->events->start.Set();
    LogDebug("Packet Capture Thread %s : Startup event semaphore posted.", name);

    bool valid = true;
    Loop loop = ChooseLoop(valid);
    if (valid) {
        code = Read(loop);
        if (code != CAPTURE_OK)
            return code;
    }
    Finish();
    return CAPTURE_OK;
}

} // namespace

bool PassesHeldBackFilter(const uint8_t* frame, size_t length) {
    if (frame == nullptr || length < 14)
        return false;
    size_t ip = 0;
    if (frame[12] == 0x08 && frame[13] == 0x00)
        ip = 14;
    else if (frame[12] == 0x81 && frame[13] == 0x00)
        ip = 18;
    else
        return false;
    // A frame too short to show its protocol or its first UDP payload byte is not recognisably
    // RTP: it passes, and the IP layer judges it.
    if (length <= ip + 9 || frame[ip + 9] != 17)
        return true;
    size_t payload = ip + static_cast<size_t>(frame[ip] & 0x0F) * 4 + 8;
    if (payload >= length)
        return true;
    return (frame[payload] >> 6) != 2;
}

int Packet_Analyzer(std::shared_ptr<CCaptureThreadControl> control) {
    if (!control || control->events == nullptr) {
        LogError("Packet_Analyzer: No thread control data received, terminating thread.");
        return CAPTURE_NO_CONTROL;
    }
    SetCurrentThreadName("Packet_Analyzer");
    if (control->inputQueue == nullptr) {
        LogError("Packet_Analyzer: No output queue defined, terminating thread.");
        return CAPTURE_NO_CONTROL;
    }
    CaptureThread thread(std::move(control));
    return thread.Run();
}

void CloseAdapter(int adapterIndex, const std::string& adapterName) {
    pcap_t* handle = nullptr;
    if (ValidIndex(adapterIndex)) {
        std::lock_guard lock(g_adapters.lock);
        handle = g_adapters.handles[static_cast<size_t>(adapterIndex)];
        g_adapters.handles[static_cast<size_t>(adapterIndex)] = nullptr;
        g_adapters.claimed[static_cast<size_t>(adapterIndex)] = false;
        // Closed under the lock, so that the statistics timer never reads a closed handle.
        if (handle != nullptr) {
            LogDebug("Packet Capture : Closing Adapter %d", adapterIndex);
            pcap_close(handle);
        }
    }
    if (handle == nullptr)
        LogDebug("Packet Capture Thread %s : Network Adapter Already Closed", adapterName.c_str());
    std::lock_guard lock(g_selectedLock);
    if (!SelectedAdapters.RemoveFirst(adapterName))
        LogDebug("Packet Capture Thread %s: Network Adapter Name Not Found", adapterName.c_str());
}

int64_t GetCaptureStats(int selector) {
    int64_t received = 0;
    int64_t dropped = 0;
    std::lock_guard lock(g_adapters.lock);
    for (pcap_t* handle : g_adapters.handles) {
        if (handle == nullptr)
            continue;
        pcap_stat stats{};
        if (pcap_stats(handle, &stats) != 0) {
            LogError("Stats Error : %s", pcap_geterr(handle));
            continue;
        }
        received += stats.ps_recv;
        dropped += stats.ps_drop;
    }
    if (selector == 1)
        return received;
    if (selector == 5)
        return dropped;
    return 0;
}

int TestPacketFilter(const std::string& filter, int adapterIndex) {
    if (filter.empty()) {
        LogError("Test Packet Filter : No Filter Specified");
        return 0;
    }
    pcap_if_t* devices = nullptr;
    char error[PCAP_ERRBUF_SIZE] = {};
    if (pcap_findalldevs(&devices, error) != 0) {
        LogError("Test Packet Filter : Find all devices : %s", error);
        return 0;
    }
    if (devices == nullptr) {
        LogError("Test Packet Filter : No Network Adapters");
        return 0;
    }
    std::unique_ptr<pcap_if_t, void (*)(pcap_if_t*)> owned(devices, pcap_freealldevs);
    const pcap_if_t* device = adapterIndex >= 0 ? devices : nullptr;
    for (int i = 0; device != nullptr && i < adapterIndex; ++i)
        device = device->next;
    if (device == nullptr) {
        LogError("Test Packet Filter : Cannot Find Name Of An Adapter");
        return 0;
    }
    // The capture threads accept only Ethernet adapters, so the filter is compiled for that
    // link type on a handle that needs no privileges.
    pcap_t* handle = pcap_open_dead(DLT_EN10MB, 2048);
    if (handle == nullptr) {
        LogError("Test Packet Filter : Unable to open any adapter : %s", device->name);
        return 0;
    }
    int result = 1;
    bpf_program program{};
    if (filter.size() >= kFilterBufferSize ||
        pcap_compile(handle, &program, filter.c_str(), 1, 0xFFFFFF) < 0) {
        LogError("Test Packet Filter Error: Unable to compile the packet filter. Please check "
                 "the syntax.");
        result = 0;
    } else {
        pcap_freecode(&program);
    }
    pcap_close(handle);
    return result;
}

void ResetAdapterHandles() {
    std::lock_guard lock(g_adapters.lock);
    for (size_t i = 0; i < g_adapters.handles.size(); ++i) {
        if (g_adapters.handles[i] != nullptr)
            pcap_close(g_adapters.handles[i]);
        g_adapters.handles[i] = nullptr;
        g_adapters.claimed[i] = false;
    }
}

int GetAdapterLinkType(int adapterIndex) {
    if (!ValidIndex(adapterIndex))
        return -1;
    std::lock_guard lock(g_adapters.lock);
    pcap_t* handle = g_adapters.handles[static_cast<size_t>(adapterIndex)];
    return handle != nullptr ? pcap_datalink(handle) : -1;
}

bool IsAdapterOpenForTest(int adapterIndex) {
    return GetAdapterLinkType(adapterIndex) >= 0;
}

void ResetCaptureCounters() {
    g_CapturedFrames = 0;
    g_CapturedBytes = 0;
    g_CaptureProcessedFrames = 0;
    g_CaptureProcessedBytes = 0;
}
