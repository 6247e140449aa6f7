#include "media/MediaCaptureFile.h"

#include "calls/DataConnection.h"
#include "core/Clock_Time.h"
#include "core/Configuration.h"
#include "core/Log.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

constexpr char kMagic[] = "*Brightwell Technologies Packetized Media File*";
constexpr uint16_t kVersion = 2;
constexpr size_t kMagicField = 64;
constexpr size_t kVersionOffset = 64;
constexpr size_t kCreatorOffset = 66;
constexpr size_t kHeaderTimeOffset = 84;
constexpr size_t kTrailerJitterOffset = 8;
constexpr size_t kTrailerIntervalOffset = 16;
constexpr size_t kTrailerCountOffset = 24;
constexpr size_t kTrailerNamesOffset = 25;
constexpr size_t kNameSlot = 16;
// Seconds from 1 January 1601 to 1 January 1970.
constexpr uint64_t kFileTimeEpochOffset = 11644473600ULL;

std::atomic<int64_t> g_opened{0};
std::atomic<int64_t> g_closed{0};

void PutLE(uint8_t* at, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutDouble(uint8_t* at, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutLE(at, bits, 8);
}

// At most kNameLength characters, zero-filled to the slot's 16 bytes.
void PutName(uint8_t* slot, const std::string& name) {
    std::memset(slot, 0, kNameSlot);
    std::memcpy(slot, name.data(), std::min(name.size(), CPacketized::kNameLength));
}

} // namespace

CPacketized::CPacketized(const char* creator) {
    std::memset(m_header, 0, sizeof m_header);
    std::memset(m_record, 0, sizeof m_record);
    std::memset(m_trailer, 0, sizeof m_trailer);
    static_assert(sizeof kMagic <= kMagicField);
    std::memcpy(m_header, kMagic, sizeof kMagic - 1);
    PutLE(m_header + kVersionOffset, kVersion, 2);
    if (creator != nullptr)
        SetCreator(creator);
}

void CPacketized::SetCreator(const std::string& name) {
    PutName(m_header + kCreatorOffset, name);
}

int CPacketized::AddStream(const std::string& name) {
    if (m_streams >= kMaxStreams)
        return -1;
    PutName(m_trailer + kTrailerNamesOffset + kNameSlot * static_cast<size_t>(m_streams), name);
    return m_streams++;
}

bool CPacketized::EmitHeader(uint8_t* destination, uint64_t fileTime) {
    if (m_streams == 0)
        return false;
    PutLE(m_header + kHeaderTimeOffset, fileTime, 8);
    std::memcpy(destination, m_header, kHeaderSize);
    return true;
}

bool CPacketized::EmitHeader(uint8_t* destination) {
    return EmitHeader(destination, NowFileTime());
}

void CPacketized::EmitRecord(uint8_t* destination, int stream, uint32_t length,
                             uint32_t sequenceDelta, int64_t timeDelta) {
    std::memset(m_record, 0, sizeof m_record);
    PutLE(m_record, length, 4);
    m_record[4] = static_cast<uint8_t>(stream);
    PutLE(m_record + 8, sequenceDelta, 4);
    PutLE(m_record + 16, static_cast<uint64_t>(timeDelta), 8);
    std::memcpy(destination, m_record, kRecordSize);
}

void CPacketized::SetTrailerJitter(double jitter) {
    PutDouble(m_trailer + kTrailerJitterOffset, jitter);
}

void CPacketized::SetTrailerInterval(double interval) {
    PutDouble(m_trailer + kTrailerIntervalOffset, interval);
}

void CPacketized::EmitTrailer(uint8_t* destination, uint64_t fileTime) {
    PutLE(m_trailer, fileTime, 8);
    m_trailer[kTrailerCountOffset] = static_cast<uint8_t>(m_streams);
    std::memcpy(destination, m_trailer, kTrailerSize);
}

void CPacketized::EmitTrailer(uint8_t* destination) {
    EmitTrailer(destination, NowFileTime());
}

uint64_t CPacketized::NowFileTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<uint64_t>(now.tv_sec) + kFileTimeEpochOffset) * 10000000ULL +
           static_cast<uint64_t>(now.tv_nsec) / 100;
}

CMediaCaptureFile::CMediaCaptureFile(Kind kind) : m_kind(kind) {}

CMediaCaptureFile::~CMediaCaptureFile() {
    Close(0.0, 0.0);
}

const char* CMediaCaptureFile::KindName() const {
    switch (m_kind) {
    case Kind::Audio:
        return "Audio";
    case Kind::Video:
        return "Video";
    case Kind::Data:
        return "Data";
    }
    return "Data";
}

int CMediaCaptureFile::Open(const std::string& namePart, const std::string& extension,
                            const CClock_Time& time) {
    std::lock_guard lock(m_lock);
    if (m_kind == Kind::Data)
        return 0; // no data stream is ever captured to a file
    if (m_file != nullptr)
        return 1;
    if (!MayCreateFile())
        return 0;
    std::string prefix = m_kind == Kind::Audio ? Configuration.GetAudioCaptureFilesFolder()
                                               : Configuration.GetVideoCaptureFilesFolder();
    if (!prefix.empty() && prefix.back() != '/')
        prefix.push_back('/');
    // Party names come off the wire: they must neither leave the folder nor end the name.
    prefix += CDataConnection::SafePartyName(namePart) + " " + time.FormatCompact() + " ";
    const std::string tail = "." + CDataConnection::SafePartyName(extension);
    std::string name;
    FILE* file = CDataConnection::CreateNewFile(prefix, -1, tail, name);
    if (file == nullptr) {
        if (m_kind == Kind::Audio)
            LogWarning("Could Not Open Audio Capture File %s",
                       name.empty() ? prefix.c_str() : name.c_str());
        else
            LogWarning("Could Not Open Video Capture File %s",
                       name.empty() ? prefix.c_str() : name.c_str());
        return 0;
    }
    m_file = file;
    m_fileName = name;
    LogDebug("Opened %s Capture File %s", KindName(), m_fileName.c_str());
    m_buffer.assign(kBufferSize, 0);
    m_buffered = 0;
    m_bytesWritten = 0;
    m_carried = 0;
    m_format = Configuration.GetCaptureMediaFormat() == MEDIA_CAPTURE_PACKETIZED
                   ? MEDIA_CAPTURE_PACKETIZED
                   : MEDIA_CAPTURE_PAYLOAD;
    if (m_format == MEDIA_CAPTURE_PACKETIZED) {
        m_packetized = std::make_unique<CPacketized>();
        m_packetized->SetCreator("Vantora");
        m_streamIndex = m_packetized->AddStream(KindName());
        m_packetized->EmitHeader(m_buffer.data());
        m_buffered = CPacketized::kHeaderSize;
    }
    m_capturing = true;
    g_opened.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

bool CMediaCaptureFile::MayWrite() {
    if (!m_capturing || m_file == nullptr)
        return false;
    if (DiskWritesStopped.load(std::memory_order_relaxed)) {
        Abandon("Disk Writes Stopped");
        return false;
    }
    const int64_t limit = Configuration.GetCaptureMediaFileSizeLimit();
    return limit < 0 || m_bytesWritten <= static_cast<uint64_t>(limit) * kLimitUnit;
}

// Ends the capture without writing anything more: the buffer is dropped and the file closed.
void CMediaCaptureFile::Abandon(const char* why) {
    LogError("Closed %s Capture File %s - %s, %llu %s Bytes Written", KindName(),
             m_fileName.c_str(), why, static_cast<unsigned long long>(m_bytesWritten), KindName());
    m_capturing = false;
    std::fclose(m_file);
    m_file = nullptr;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_buffered = 0;
    g_closed.fetch_add(1, std::memory_order_relaxed);
}

bool CMediaCaptureFile::Flush() {
    if (m_buffered == 0)
        return true;
    const size_t written = std::fwrite(m_buffer.data(), 1, m_buffered, m_file);
    if (written < m_buffered) {
        Abandon("Write Error");
        return false;
    }
    m_bytesWritten += written;
    m_buffered = 0;
    std::fflush(m_file);
    return true;
}

// Appends two pieces (a record or length, then the bytes). A packet longer than the room left
// first writes out the buffer, and one longer than the whole buffer goes straight to the file.
bool CMediaCaptureFile::Append(const uint8_t* first, size_t firstLength, const uint8_t* second,
                               size_t secondLength) {
    const size_t needed = firstLength + secondLength;
    if (m_buffered + needed > kBufferSize && !Flush())
        return false;
    if (needed > kBufferSize) {
        if ((firstLength != 0 && std::fwrite(first, 1, firstLength, m_file) < firstLength) ||
            (secondLength != 0 && std::fwrite(second, 1, secondLength, m_file) < secondLength)) {
            Abandon("Write Error");
            return false;
        }
        m_bytesWritten += needed;
        return true;
    }
    if (firstLength != 0)
        std::memcpy(m_buffer.data() + m_buffered, first, firstLength);
    if (secondLength != 0)
        std::memcpy(m_buffer.data() + m_buffered + firstLength, second, secondLength);
    m_buffered += needed;
    if (m_buffered <= kFlushLevel)
        return true;
    return Flush();
}

int CMediaCaptureFile::Write(const uint8_t* bytes, size_t length) {
    std::lock_guard lock(m_lock);
    if (!MayWrite() || (bytes == nullptr && length != 0))
        return 0;
    return Append(nullptr, 0, bytes, length) ? 1 : 0;
}

int CMediaCaptureFile::WriteWithLength(const uint8_t* bytes, size_t length) {
    std::lock_guard lock(m_lock);
    if (!MayWrite() || (bytes == nullptr && length != 0) || length > UINT32_MAX)
        return 0;
    const auto prefix = static_cast<uint32_t>(length);
    uint8_t lengthBytes[sizeof prefix];
    std::memcpy(lengthBytes, &prefix, sizeof prefix);
    return Append(lengthBytes, sizeof lengthBytes, bytes, length) ? 1 : 0;
}

int CMediaCaptureFile::WritePacketized(const uint8_t* bytes, size_t length, uint32_t sequenceDelta,
                                       int64_t timeDelta) {
    std::lock_guard lock(m_lock);
    if (m_format != MEDIA_CAPTURE_PACKETIZED || !MayWrite() || (bytes == nullptr && length != 0) ||
        length > UINT32_MAX)
        return 0;
    uint8_t record[CPacketized::kRecordSize];
    m_packetized->EmitRecord(record, m_streamIndex, static_cast<uint32_t>(length), sequenceDelta,
                             timeDelta);
    return Append(record, sizeof record, bytes, length) ? 1 : 0;
}

int CMediaCaptureFile::WriteVideo(const uint8_t* bytes, size_t length, int payloadType) {
    std::lock_guard lock(m_lock);
    if (!MayWrite() || bytes == nullptr)
        return 0;
    size_t header = 0;
    int startBits = 0;
    int endBits = 0;
    if (payloadType == 31) {
        if (length < 4)
            return 0;
        header = 4;
        startBits = (bytes[0] >> 5) & 0x07;
        endBits = (bytes[0] >> 2) & 0x07;
    } else if (payloadType == 34) {
        if (length < 1)
            return 0;
        const int mode = bytes[0] >> 6;
        header = mode < 2 ? 4 : (mode == 2 ? 8 : 12);
        if (length < header)
            return 0;
        startBits = (bytes[0] >> 3) & 0x07;
        endBits = bytes[0] & 0x07;
    } else {
        return Append(nullptr, 0, bytes, length) ? 1 : 0;
    }
    const uint8_t* data = bytes + header;
    size_t dataLength = length - header;
    if (dataLength == 0)
        return 1;
    // The first byte of this packet shares its bits with the last of the previous one.
    uint8_t first = data[0];
    if (startBits != 0)
        first = static_cast<uint8_t>((first & (0xFF >> startBits)) | m_carried);
    uint8_t carried = 0;
    if (endBits != 0) {
        const uint8_t last = dataLength == 1 ? first : data[dataLength - 1];
        carried = static_cast<uint8_t>(last & (0xFF << endBits));
        --dataLength;
    }
    bool taken = true;
    if (dataLength > 0)
        taken = Append(&first, 1, data + 1, dataLength - 1);
    m_carried = carried;
    return taken ? 1 : 0;
}

void CMediaCaptureFile::Close(double jitter, double interval) {
    std::lock_guard lock(m_lock);
    if (m_file == nullptr)
        return;
    m_capturing = false;
    if (m_buffered != 0) {
        const size_t written = std::fwrite(m_buffer.data(), 1, m_buffered, m_file);
        if (written < m_buffered) {
            if (m_kind == Kind::Audio)
                LogError("Closed Audio Capture: Write Error On File '%s', On Closing.",
                         m_fileName.c_str());
            else
                LogError("Closed Video Capture: Write Error On File '%s', On Closing.",
                         m_fileName.c_str());
        }
        m_bytesWritten += written;
        m_buffered = 0;
    }
    if (m_format == MEDIA_CAPTURE_PACKETIZED) {
        uint8_t end[CPacketized::kRecordSize] = {};
        uint8_t trailer[CPacketized::kTrailerSize];
        m_packetized->SetTrailerJitter(jitter);
        m_packetized->SetTrailerInterval(interval);
        m_packetized->EmitTrailer(trailer);
        if (std::fwrite(end, 1, sizeof end, m_file) < sizeof end ||
            std::fwrite(trailer, 1, sizeof trailer, m_file) < sizeof trailer)
            LogError("Closed %s Capture: Write Error On File '%s', On Closing.", KindName(),
                     m_fileName.c_str());
    }
    std::fflush(m_file);
    std::fclose(m_file);
    m_file = nullptr;
    LogDebug("Closed %s Capture File %s - %d %s Bytes Written", KindName(), m_fileName.c_str(),
             static_cast<int>(m_bytesWritten), KindName());
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    g_closed.fetch_add(1, std::memory_order_relaxed);
}

int64_t GetMediaCaptureFilesOpened() {
    return g_opened.load(std::memory_order_relaxed);
}

int64_t GetMediaCaptureFilesClosed() {
    return g_closed.load(std::memory_order_relaxed);
}

CMediaCaptureFile& CStreamCaptureFile::Make() {
    if (CMediaCaptureFile* file = Find())
        return *file;
    auto* file = new CMediaCaptureFile(m_kind);
    m_file.store(file, std::memory_order_release);
    return *file;
}
