#include "capture/PcapBlockReader.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t kMicrosecondMagic = 0xa1b2c3d4;
constexpr uint32_t kNanosecondMagic = 0xa1b23c4d;
constexpr uint16_t kMajorVersion = 2;
constexpr uint16_t kMinorVersion = 4;

uint32_t LittleEndianWord(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint32_t BigEndianWord(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[3]) | static_cast<uint32_t>(bytes[2]) << 8 |
           static_cast<uint32_t>(bytes[1]) << 16 | static_cast<uint32_t>(bytes[0]) << 24;
}

// The host's own order is the file's unless it is swapped.
constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

} // namespace

bool CPcapBlockReader::FormatOf(std::span<const uint8_t> header, Format& format) {
    if (header.size() < kFileHeaderBytes)
        return false;
    for (const bool little : {true, false}) {
        const auto word = [&](size_t at) {
            return little ? LittleEndianWord(header.data() + at)
                          : BigEndianWord(header.data() + at);
        };
        const auto half = [&](size_t at) {
            return static_cast<uint16_t>(little ? header[at] | header[at + 1] << 8
                                                : header[at + 1] | header[at] << 8);
        };
        const uint32_t magic = word(0);
        if (magic != kMicrosecondMagic && magic != kNanosecondMagic)
            continue;
        // Older versions may hold the two lengths the other way round, which libpcap sorts out.
        if (half(4) != kMajorVersion || half(6) != kMinorVersion)
            return false;
        format.swapped = little != kLittleEndianHost;
        format.nanoseconds = magic == kNanosecondMagic;
        return true;
    }
    return false;
}

CPcapBlockReader::CPcapBlockReader(int fd, Format format, uint32_t snapshot)
    : m_fd(fd), m_format(format), m_snapshot(snapshot) {}

std::shared_ptr<uint8_t[]> CPcapBlockReader::NewBlock(size_t capacity) {
    if (capacity != kBlockBytes)
        return std::make_shared_for_overwrite<uint8_t[]>(capacity);
    std::unique_ptr<uint8_t[]> block;
    {
        std::lock_guard lock(m_shelf->lock);
        if (!m_shelf->blocks.empty()) {
            block = std::move(m_shelf->blocks.back());
            m_shelf->blocks.pop_back();
        }
    }
    if (!block)
        block = std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes);
    return std::shared_ptr<uint8_t[]>(block.release(), [shelf = m_shelf](uint8_t* bytes) {
        std::unique_ptr<uint8_t[]> returned(bytes);
        std::lock_guard lock(shelf->lock);
        if (shelf->blocks.size() < Shelf::kMostBlocks)
            shelf->blocks.push_back(std::move(returned));
    });
}

bool CPcapBlockReader::Ensure(size_t count) {
    if (m_filled - m_position >= count)
        return true;
    if (m_endOfFile)
        return false;
    const size_t left = m_filled - m_position;
    const size_t capacity = std::max(kBlockBytes, count);
    // A block that no frame refers to any more (this reader's two references are all) takes the
    // next bytes itself; otherwise the frames keep it and the unread rest of a record moves to a
    // new one, the only bytes ever copied.
    if (m_block && m_block.use_count() == 2 && m_capacity >= capacity) {
        std::memmove(m_block.get(), m_block.get() + m_position, left);
    } else {
        std::shared_ptr<uint8_t[]> block = NewBlock(capacity);
        if (left > 0)
            std::memcpy(block.get(), m_block.get() + m_position, left);
        m_shared.reset();
        m_block = std::move(block);
        m_shared = m_block;
        m_capacity = capacity;
    }
    m_blockOffset += static_cast<int64_t>(m_position);
    m_position = 0;
    m_filled = left;
    while (m_filled < count) {
        const ssize_t got = pread(m_fd, m_block.get() + m_filled, m_capacity - m_filled,
                                  m_blockOffset + static_cast<int64_t>(m_filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A read error is libpcap's to report, from the record it could not read.
            m_endOfFile = true;
            m_readFailed = got < 0;
            return false;
        }
        m_filled += static_cast<size_t>(got);
    }
    return true;
}

CPcapBlockReader::Result CPcapBlockReader::Next() {
    if (!Ensure(kRecordHeaderBytes))
        return m_filled == m_position && !m_readFailed ? Result::End : Result::Handover;
    const uint8_t* header = m_block.get() + m_position;
    const uint32_t captured = Word(header + 8);
    if (captured > m_snapshot || !Ensure(kRecordHeaderBytes + captured))
        return Result::Handover;
    header = m_block.get() + m_position; // Ensure may have moved the record
    const auto seconds = static_cast<int32_t>(Word(header));
    auto fraction = static_cast<int32_t>(Word(header + 4));
    if (m_format.nanoseconds)
        fraction /= 1000;
    m_seconds = seconds;
    m_microseconds = fraction;
    m_wireLength = Word(header + 12);
    m_frame = header + kRecordHeaderBytes;
    m_captured = captured;
    m_position += kRecordHeaderBytes + captured;
    return Result::Record;
}
