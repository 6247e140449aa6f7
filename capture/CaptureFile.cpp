#include "capture/CaptureFile.h"

#include <cstring>

namespace NativeCaptureFile {
namespace {

void PutLe32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t GetLe32(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

} // namespace

size_t EncodeRecord(uint8_t* out, std::span<const uint8_t> frame, int32_t seconds,
                    int32_t microseconds) {
    PutLe32(out, static_cast<uint32_t>(frame.size()));
    if (!frame.empty())
        std::memcpy(out + 4, frame.data(), frame.size());
    PutLe32(out + 4 + frame.size(), static_cast<uint32_t>(seconds));
    PutLe32(out + 8 + frame.size(), static_cast<uint32_t>(microseconds));
    return frame.size() + kRecordOverhead;
}

void AppendRecord(std::vector<uint8_t>& out, std::span<const uint8_t> frame, int32_t seconds,
                  int32_t microseconds) {
    size_t at = out.size();
    out.resize(at + frame.size() + kRecordOverhead);
    EncodeRecord(out.data() + at, frame, seconds, microseconds);
}

CRecordReader::CRecordReader(FILE* file) : m_file(file), m_frame(kMaxFrameLength) {}

bool CRecordReader::ReadMagic() {
    char magic[kMagicSize];
    return std::fread(magic, 1, kMagicSize, m_file) == kMagicSize &&
           std::memcmp(magic, kMagic.data(), kMagicSize) == 0;
}

CRecordReader::Result CRecordReader::Next() {
    m_length = 0;
    m_lengthWord = 0;
    uint8_t word[4];
    size_t got = std::fread(word, 1, sizeof word, m_file);
    if (got == 0)
        return Result::End;
    if (got < sizeof word)
        return Result::Truncated;
    m_lengthWord = GetLe32(word);
    if (m_lengthWord == 0)
        return Result::Empty;
    if (m_lengthWord > kMaxFrameLength) {
        // Skip the record whole; a length that runs past the end leaves the reader at the end.
        if (std::fseek(m_file, static_cast<long>(m_lengthWord) + 8, SEEK_CUR) != 0)
            std::fseek(m_file, 0, SEEK_END);
        return Result::Overlong;
    }
    if (std::fread(m_frame.data(), 1, m_lengthWord, m_file) != m_lengthWord)
        return Result::Truncated;
    uint8_t stamp[8];
    if (std::fread(stamp, 1, sizeof stamp, m_file) != sizeof stamp)
        return Result::Truncated;
    m_length = m_lengthWord;
    m_seconds = static_cast<int32_t>(GetLe32(stamp));
    m_microseconds = static_cast<int32_t>(GetLe32(stamp + 4));
    return Result::Record;
}

} // namespace NativeCaptureFile
