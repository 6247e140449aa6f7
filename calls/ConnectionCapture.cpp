// A connection's frames written to native capture files: the capture file in one go, the
// record file while the call runs.

#include "calls/DataConnection.h"
#include "capture/CaptureFile.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "platform/OutputFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kNameAttempts = 100;

std::vector<uint8_t> Record(std::span<const uint8_t> frame, const CClock_Time& time) {
    std::vector<uint8_t> out;
    const int64_t micros = time.GetTime();
    NativeCaptureFile::AppendRecord(out, frame, static_cast<int32_t>(micros / 1000000),
                                    static_cast<int32_t>(micros % 1000000));
    return out;
}

bool WriteAll(FILE* file, const void* data, size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

// The magic and every frame row, as a native capture file holds them.
bool WriteCaptureFile(FILE* file, const CPacketRows& rows) {
    bool written = WriteAll(file, NativeCaptureFile::kMagic.data(), NativeCaptureFile::kMagicSize);
    std::vector<uint8_t> scratch;
    rows.ForEach([&](const CPacketRow& row) {
        if (!written || row.packetType != CDataConnection::kFrameRowType)
            return;
        const auto record = Record(row.bytes.Read(scratch), row.captureTime);
        written = WriteAll(file, record.data(), record.size());
    });
    return written;
}

int Suffix() {
    static thread_local std::minstd_rand generator{std::random_device{}()};
    return static_cast<int>(generator() % 100);
}

} // namespace

std::string CDataConnection::SafePartyName(const std::string& name) {
    std::string safe;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool bad = u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
        safe.push_back(bad ? '_' : c);
        if (safe.size() == kMaxPartyNameLength)
            break;
    }
    // Leading dots would make "." or ".." or a hidden file of the name.
    for (char& c : safe) {
        if (c != '.')
            break;
        c = '_';
    }
    return safe;
}

FILE* CDataConnection::CreateCallFile(const std::string& folder, const CClock_Time* time,
                                      std::string& name) {
    const std::string party = FilePartyName();
    if (party.empty())
        return nullptr;
    std::string stamp;
    if (time != nullptr) {
        stamp = time->FormatCompact();
    } else {
        // No frame yet: the present moment, in UTC.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        struct tm parts {};
        gmtime_r(&now.tv_sec, &parts);
        char text[64];
        std::snprintf(text, sizeof text, "%02d%02d%04d%02d%02d%02d%03d", parts.tm_mon + 1,
                      parts.tm_mday, parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                      parts.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
        stamp = text;
    }
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base.push_back('/');
    base += SafePartyName(party) + " " + stamp + " ";
    const int instance = Configuration.GetInstanceNumber();
    return CreateNewFile(base, instance > 1 ? (instance - 1) % 10 : 0, ".Vora", name);
}

FILE* CDataConnection::CreateNewFile(const std::string& prefix, int leadingDigit,
                                     const std::string& extension, std::string& name) {
    name.clear();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        char suffix[8];
        if (leadingDigit >= 0)
            std::snprintf(suffix, sizeof suffix, "%1d%02d", leadingDigit % 10, Suffix());
        else
            std::snprintf(suffix, sizeof suffix, "%02d", Suffix());
        const std::string candidate = prefix + suffix + extension;
        // Exclusive create: a name already taken is never overwritten, another suffix is tried.
        // Captures, records and media captures hold the calls themselves: their owner's only.
        FILE* file = OpenOutputStream(candidate, O_WRONLY | O_CREAT | O_EXCL, OutputContent::Media);
        if (file == nullptr && errno == EEXIST)
            continue;
        name = candidate;
        return file;
    }
    errno = EEXIST;
    return nullptr;
}

int CDataConnection::SaveCapture(const char* path) {
    if (!MayCreateFile())
        return 0;
    if (IsCaptureSaved() || m_rows.IsEmpty())
        return 0;
    std::string name;
    FILE* file = nullptr;
    if (path != nullptr) {
        name = path;
        file = OpenOutputStream(path, O_RDWR | O_CREAT | O_TRUNC, OutputContent::Media);
    } else {
        if (FilePartyName().empty())
            return 0;
        const CClock_Time first = m_rows.At(0)->captureTime;
        file = CreateCallFile(Configuration.GetCaptureFilesFolder(), &first, name);
    }
    if (file == nullptr) {
        LogError("CDataConnection::SaveCapture - Could Not Create Capture File '%s', Code = %d",
                 name.c_str(), errno);
        return 0;
    }
    bool written;
    {
        std::lock_guard lock(m_recordLock); // rows may still arrive on the IP thread
        written = WriteCaptureFile(file, m_rows);
    }
    written = std::fclose(file) == 0 && written;
    if (!written) {
        LogError("CDataConnection::SaveCapture - Could Not Write Capture File '%s', Code = %d",
                 name.c_str(), errno);
        return 0;
    }
    m_captureFileName = name;
    SetCaptureSaved();
    return 1;
}

int CDataConnection::OpenRecordFile() {
    if (!MayCreateFile())
        return 0;
    std::lock_guard lock(m_recordLock);
    if (m_recordFile != nullptr)
        return 0;
    std::string name;
    const std::optional<CPacketRow> firstRow = m_rows.At(0);
    FILE* file = CreateCallFile(Configuration.GetRecordFilesFolder(),
                                firstRow ? &firstRow->captureTime : nullptr, name);
    if (file == nullptr)
        return 0;
    bool written = WriteCaptureFile(file, m_rows);
    if (!written) {
        LogError("CDataConnection::OpenRecordFile - Could Not Write Record File '%s', Code = %d",
                 name.c_str(), errno);
        std::fclose(file);
        return 0;
    }
    m_recordFileName = name;
    m_recordFile = file;
    m_recording.store(true, std::memory_order_release);
    m_recordBuffer.assign(kRecordBufferSize, 0);
    m_recordFill = 0;
    return 1;
}

bool CDataConnection::FlushRecordBuffer() {
    const bool written = WriteAll(m_recordFile, m_recordBuffer.data(), m_recordFill) &&
                         std::fflush(m_recordFile) == 0;
    if (!written)
        LogError("CDataConnection: Could Not Write Record File '%s', Code = %d",
                 m_recordFileName.c_str(), errno);
    std::fill(m_recordBuffer.begin(), m_recordBuffer.begin() + m_recordFill, 0);
    m_recordFill = 0;
    return written;
}

void CDataConnection::AppendRowLocked(CPacketRow&& row) {
    // The bytes are read back only for a record file.
    if (row.packetType == kFrameRowType && m_recordFile != nullptr) {
        std::vector<uint8_t> scratch;
        const std::span<const uint8_t> bytes = row.bytes.Read(scratch);
        RecordLocked(bytes.data(), static_cast<int>(bytes.size()), row.captureTime);
    }
    MakeRoomLocked(1);
    m_rows.Add(std::move(row));
}

bool CDataConnection::AppendDatagramLocked(CAPO& flow, const uint8_t* bytes, int length,
                                           int layerCode, RowDescription& description,
                                           const RowAddressesRef& addresses, int sourcePort,
                                           int destPort, const CClock_Time& captureTime,
                                           int value) {
    const std::span<const CAPO::PendingRow> pending = flow.PendingRows();
    if (pending.empty())
        return false;
    // The datagram's first row (the frame) holds the bytes of the others, the message's too;
    // the waiting rows all lie in the flow's one pending buffer.
    const CAPO::PendingRow& frame = pending.front();
    const auto source = static_cast<uint16_t>(sourcePort);
    const auto dest = static_cast<uint16_t>(destPort);
    if (flow.GetPendingTime().GetTime() != captureTime.GetTime() ||
        flow.GetPendingAdapter() != value || !frame.Contains(bytes, static_cast<size_t>(length)) ||
        !flow.NamesPendingRowAddresses(addresses))
        return false;
    std::array<CPacketRows::DatagramRow, CAPO::kPendingRows + 1> rows;
    size_t count = 0;
    for (const CAPO::PendingRow& row : pending) {
        if (row.sourcePort != source || row.destPort != dest)
            return false;
        if (count > 0 && !frame.Contains(row.data, row.size))
            return false;
        // The flow numbers its rows from 0: these would have been its first.
        rows[count] = {static_cast<int32_t>(count), row.packetType,
                       RowDescription::OfLiteral(row.description), row.data, row.size};
        ++count;
    }
    MakeRoomLocked(count + 1);
    // Numbered after every row the connection kept or dropped, the flow's included.
    const auto sequence = static_cast<int32_t>(m_rows.GetCount() + m_droppedRows + count + 1);
    rows[count] = {sequence, layerCode, std::move(description), bytes,
                   static_cast<uint32_t>(length)};
    ++count;
    if (m_recordFile != nullptr) {
        for (size_t i = 0; i < count; ++i) {
            if (rows[i].type == kFrameRowType)
                RecordLocked(rows[i].data, static_cast<int>(rows[i].size), captureTime);
        }
    }
    m_rows.AppendDatagram(flow.PendingBuffer(), {addresses, captureTime, value, source, dest},
                          std::span(rows.data(), count));
    flow.TakePendingRows();
    return true;
}

bool CDataConnection::AppendMediaDatagramLocked(CAPO& flow, const uint8_t* bytes, int length,
                                                int layerCode, const char* literalDescription,
                                                const CClock_Time& captureTime, int value) {
    const std::span<const CAPO::PendingRow> pending = flow.PendingRows();
    if (pending.size() != CAPO::kPendingRows)
        return false;
    const CAPO::PendingRow& frame = pending[0];
    const CAPO::PendingRow& udp = pending[1];
    // A flow without addresses names no block: the general steps settle that.
    if (flow.GetSourceAddress().empty() && flow.GetDestAddress().empty())
        return false;
    const auto source = static_cast<uint16_t>(flow.GetSourcePort());
    const auto dest = static_cast<uint16_t>(flow.GetDestPort());
    // The checks of AppendDatagramLocked, but for the addresses: the waiting rows name the
    // flow's own block, as the message's row does.
    if (flow.GetPendingTime().GetTime() != captureTime.GetTime() ||
        flow.GetPendingAdapter() != value || frame.sourcePort != source || frame.destPort != dest ||
        udp.sourcePort != source || udp.destPort != dest ||
        !frame.Contains(bytes, static_cast<size_t>(length)) || !frame.Contains(udp.data, udp.size))
        return false;
    // Described in the order the general steps describe them.
    RowDescription description = RowDescription::OfLiteral(literalDescription);
    const RowAddressesRef& addresses = flow.GetRowAddresses();
    MakeRoomLocked(CAPO::kPendingRows + 1);
    // Numbered after every row the connection kept or dropped, the flow's included; the flow's
    // own from 0, as its first rows.
    const auto sequence =
        static_cast<int32_t>(m_rows.GetCount() + m_droppedRows + CAPO::kPendingRows + 1);
    std::array<CPacketRows::DatagramRow, CAPO::kPendingRows + 1> rows{{
        {0, frame.packetType, RowDescription::OfLiteral(frame.description), frame.data, frame.size},
        {1, udp.packetType, RowDescription::OfLiteral(udp.description), udp.data, udp.size},
        {sequence, layerCode, std::move(description), bytes, static_cast<uint32_t>(length)},
    }};
    if (m_recordFile != nullptr) {
        for (const CPacketRows::DatagramRow& row : rows) {
            if (row.type == kFrameRowType)
                RecordLocked(row.data, static_cast<int>(row.size), captureTime);
        }
    }
    m_rows.AppendDatagram(flow.PendingBuffer(), {addresses, captureTime, value, source, dest},
                          rows);
    flow.TakePendingRows();
    return true;
}

void CDataConnection::MakeRoomLocked(size_t rows) {
    const size_t bound = kHeadRows + kTailRows;
    const size_t count = m_rows.GetCount();
    // A row dropped before each new one: none until the list reaches its bound, then one each.
    const size_t dropped = count + rows > bound ? std::min(rows, count + rows - bound) : 0;
    if (dropped == 0)
        return;
    m_rows.RemoveRange(kHeadRows, dropped);
    m_droppedRows += dropped;
}

void CDataConnection::ForEachRow(const std::function<void(const CPacketRow&)>& visit) const {
    std::lock_guard lock(m_recordLock);
    m_rows.ForEach(visit);
}

int CDataConnection::RecordPacket(const uint8_t* bytes, int length, const CClock_Time& time) {
    std::lock_guard lock(m_recordLock);
    return RecordLocked(bytes, length, time);
}

int CDataConnection::RecordLocked(const uint8_t* bytes, int length, const CClock_Time& time) {
    if (bytes == nullptr || length <= 0)
        return 0;
    if (m_recordFile == nullptr || m_recordBuffer.empty())
        return 0;
    const auto record = Record({bytes, static_cast<size_t>(length)}, time);
    // A record that does not fit behind the buffered ones goes after them, directly when it is
    // larger than the whole buffer.
    if (m_recordFill + record.size() > m_recordBuffer.size())
        FlushRecordBuffer();
    if (record.size() > m_recordBuffer.size()) {
        if (!WriteAll(m_recordFile, record.data(), record.size()))
            LogError("CDataConnection: Could Not Write Record File '%s', Code = %d",
                     m_recordFileName.c_str(), errno);
        return 1;
    }
    std::memcpy(m_recordBuffer.data() + m_recordFill, record.data(), record.size());
    m_recordFill += record.size();
    if (m_recordFill > kRecordFlushLevel)
        FlushRecordBuffer();
    return 1;
}

int CDataConnection::CloseRecordFile() {
    std::lock_guard lock(m_recordLock);
    if (m_recordFile == nullptr)
        return 1;
    if (!m_recordBuffer.empty()) {
        LogDebug("Flushing record buffer, %d bytes", static_cast<int>(m_recordFill));
        FlushRecordBuffer();
        m_recordBuffer.clear();
        m_recordBuffer.shrink_to_fit();
    }
    if (std::fclose(m_recordFile) != 0)
        LogError("CDataConnection: Could Not Close Record File '%s', Code = %d",
                 m_recordFileName.c_str(), errno);
    m_recordFile = nullptr;
    m_recording.store(false, std::memory_order_release);
    m_recordFill = 0;
    m_recordClosed = 1;
    return 1;
}
