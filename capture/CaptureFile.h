#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

// The native capture file (".Vora"): a 20-byte magic, then records until the end of the file.
// Each record is the little-endian 32-bit capture length n, the n frame bytes, and the capture
// time stamp as two little-endian signed 32-bit words (seconds since 1970, microseconds).
namespace NativeCaptureFile {

// The magic of the current format ("KMVQRTLZXBDPHN" and the format version "010203").
inline constexpr std::string_view kMagic = "KMVQRTLZXBDPHN010203";
// An older version's magic, which is neither written nor accepted.
inline constexpr std::string_view kOldMagic = "KMVQRTLZXBDPHN010200";
inline constexpr size_t kMagicSize = 20;
// Length word before and time stamp after the frame bytes.
inline constexpr size_t kRecordOverhead = 12;
// The longest frame written and read: the snap length of live capture, so that full-size and
// jumbo Ethernet frames survive a recording and its replay.
inline constexpr uint32_t kMaxFrameLength = 65536;

// Appends one whole record to `out`.
void AppendRecord(std::vector<uint8_t>& out, std::span<const uint8_t> frame, int32_t seconds,
                  int32_t microseconds);
// Writes one record at `out` (room for frame.size() + kRecordOverhead bytes); returns the bytes
// written.
size_t EncodeRecord(uint8_t* out, std::span<const uint8_t> frame, int32_t seconds,
                    int32_t microseconds);

// Reads the records of an open native file one at a time, after its magic. Bad input never
// derails it: an over-long record is skipped whole (its length word is trusted only to find the
// next record), and a record cut off by the end of the file is reported, not delivered.
class CRecordReader {
public:
    enum class Result {
        Record,    // a whole record: Frame(), Seconds(), Microseconds()
        Empty,     // a record of length 0 (nothing follows its length word)
        Overlong,  // a length above kMaxFrameLength; its bytes were skipped
        Truncated, // the file ended inside a record; nothing of it is delivered
        End,       // the file ended after a whole record
    };

    explicit CRecordReader(FILE* file);

    // Checks the 20-byte magic at the current position.
    bool ReadMagic();
    Result Next();

    std::span<const uint8_t> Frame() const { return {m_frame.data(), m_length}; }
    int32_t Seconds() const { return m_seconds; }
    int32_t Microseconds() const { return m_microseconds; }
    // The length word of the last record read (also of an over-long or truncated one).
    uint32_t LengthWord() const { return m_lengthWord; }

private:
    FILE* m_file;
    std::vector<uint8_t> m_frame;
    size_t m_length = 0;
    uint32_t m_lengthWord = 0;
    int32_t m_seconds = 0;
    int32_t m_microseconds = 0;
};

} // namespace NativeCaptureFile
