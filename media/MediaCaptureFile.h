#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CClock_Time;

// The header writer of the packetized media capture format: a 1024-byte header, a 32-byte
// record before every packet, an all-zero record at the end and a 1024-byte trailer, all
// little-endian, one file per stream.
class CPacketized {
public:
    static constexpr size_t kHeaderSize = 1024;
    static constexpr size_t kRecordSize = 32;
    static constexpr size_t kTrailerSize = 1024;
    static constexpr size_t kNameLength = 15;
    // The trailer's stream table holds this many 16-byte names.
    static constexpr int kMaxStreams = (kTrailerSize - 25) / 16;

    explicit CPacketized(const char* creator = nullptr);

    void SetCreator(const std::string& name);
    // The index of the new stream (0 for the first); -1 once the trailer has no room left.
    int AddStream(const std::string& name);
    int GetStreamCount() const { return m_streams; }

    // Copies the header, stamped with `fileTime` (a FILETIME), when at least one stream was
    // added; false (nothing copied) otherwise.
    bool EmitHeader(uint8_t* destination, uint64_t fileTime);
    bool EmitHeader(uint8_t* destination);
    static constexpr size_t HeaderSize() { return kHeaderSize; }

    void EmitRecord(uint8_t* destination, int stream, uint32_t length, uint32_t sequenceDelta,
                    int64_t timeDelta);
    static constexpr size_t RecordSize() { return kRecordSize; }

    void SetTrailerJitter(double jitter);
    void SetTrailerInterval(double interval);
    void EmitTrailer(uint8_t* destination, uint64_t fileTime);
    void EmitTrailer(uint8_t* destination);
    static constexpr size_t TrailerSize() { return kTrailerSize; }

    // The present moment as a FILETIME: 100-nanosecond steps since 1 January 1601 (UTC).
    static uint64_t NowFileTime();

private:
    uint8_t m_header[kHeaderSize];
    uint8_t m_record[kRecordSize];
    uint8_t m_trailer[kTrailerSize];
    int m_streams = 0;
};

// What a media capture file holds: the payloads alone (format 12) or whole packets between the
// packetized header and trailer (format 34).
enum MediaCaptureFormat : int { MEDIA_CAPTURE_PAYLOAD = 12, MEDIA_CAPTURE_PACKETIZED = 34 };

// The capture file of one audio, video or data stream. The RTP analyzer opens it for a stream,
// writes each packet and the stream closes it when it stops or goes away.
//
// Data goes through a 66000-byte buffer that is written out once it holds more than 64000
// bytes. A failed open, a short write, the size limit ("Capture Media File Size Limit (megs)"
// x 1024000 bytes) and stopped disk writes end the capture with a log line; the writers then
// refuse further data (result 0). Owned by its stream: the IP thread writes it, and the end of
// a call may close it from a timer thread, so every operation takes the file's lock.
class CMediaCaptureFile {
public:
    enum class Kind { Audio, Video, Data };
    static constexpr size_t kBufferSize = 66000;
    static constexpr size_t kFlushLevel = 64000;
    static constexpr uint64_t kLimitUnit = 1024000;

    explicit CMediaCaptureFile(Kind kind);
    ~CMediaCaptureFile();
    CMediaCaptureFile(const CMediaCaptureFile&) = delete;
    CMediaCaptureFile& operator=(const CMediaCaptureFile&) = delete;

    bool IsCapturing() const { return m_capturing.load(std::memory_order_relaxed); }
    bool IsOpen() const {
        std::lock_guard lock(m_lock);
        return m_file != nullptr;
    }

    // Creates "<folder>/<namePart> <time> NN.<extension>" in the audio or video capture folder
    // of the options; the name part and extension are made safe for a file name and a name in
    // use is never overwritten. The format ("Capture Media Format") is taken now. 1 when a
    // file is open (also when it already was), 0 when none could be made; data streams never
    // get one.
    int Open(const std::string& namePart, const std::string& extension, const CClock_Time& time);

    // Payload format: the bytes as given. 1 when taken.
    int Write(const uint8_t* bytes, size_t length);
    // Payload format for video: the RTP payload of `payloadType` without its payload header
    // (H.261, 31, and H.263, 34), the bits of consecutive packets joined; other types as given.
    // A payload shorter than its header is skipped (0).
    int WriteVideo(const uint8_t* bytes, size_t length, int payloadType);
    // A 32-bit length in host order, then the bytes.
    int WriteWithLength(const uint8_t* bytes, size_t length);
    // Packetized format: a record (sequence and time, in microseconds, since the stream's
    // first packet), then the packet.
    int WritePacketized(const uint8_t* bytes, size_t length, uint32_t sequenceDelta,
                        int64_t timeDelta);

    // Writes what is buffered and, in the packetized format, the end record and the trailer
    // with the stream's last jitter and mean packet interval; then closes the file.
    void Close(double jitter, double interval);

    const std::string& GetFileName() const { return m_fileName; }
    uint64_t GetBytesWritten() const { return m_bytesWritten; }
    int GetFormat() const { return m_format; }

private:
    const char* KindName() const;
    // Whether a writer may append now; ends the capture when disk writes were stopped.
    bool MayWrite();
    bool Append(const uint8_t* first, size_t firstLength, const uint8_t* second,
                size_t secondLength);
    bool Flush();
    void Abandon(const char* why);

    mutable std::mutex m_lock;
    Kind m_kind;
    FILE* m_file = nullptr;
    std::string m_fileName;
    std::vector<uint8_t> m_buffer;
    size_t m_buffered = 0;
    uint64_t m_bytesWritten = 0;
    std::atomic<bool> m_capturing{false};
    int m_format = MEDIA_CAPTURE_PAYLOAD;
    // The header writer of a packetized file, made when one opens: over 2 KB that the streams
    // of every call would otherwise carry for a capture that few of them ever write.
    std::unique_ptr<CPacketized> m_packetized;
    int m_streamIndex = -1;
    uint8_t m_carried = 0;
};

// Process-wide counts of media capture files opened and closed.
int64_t GetMediaCaptureFilesOpened();
int64_t GetMediaCaptureFilesClosed();

// A stream's capture file, made when the stream first opens one: few streams are ever
// captured, and a file's state is some 150 bytes that every audio and video stream would carry.
// The IP thread makes it; the end of a call may close it from a timer thread, which finds it
// whole or not at all.
class CStreamCaptureFile {
public:
    explicit CStreamCaptureFile(CMediaCaptureFile::Kind kind) : m_kind(kind) {}
    ~CStreamCaptureFile() { delete m_file.load(std::memory_order_acquire); }
    CStreamCaptureFile(const CStreamCaptureFile&) = delete;
    CStreamCaptureFile& operator=(const CStreamCaptureFile&) = delete;

    // The file, made if need be (IP thread).
    CMediaCaptureFile& Make();
    // The file, null while the stream never opened one.
    CMediaCaptureFile* Find() const { return m_file.load(std::memory_order_acquire); }
    bool IsCapturing() const {
        const CMediaCaptureFile* file = Find();
        return file != nullptr && file->IsCapturing();
    }

private:
    CMediaCaptureFile::Kind m_kind;
    std::atomic<CMediaCaptureFile*> m_file{nullptr};
};
