#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

// The records of a classic libpcap file, read in large blocks and walked in place. libpcap reads
// a record at a time into a buffer of its own that the next record overwrites, through stdio's
// buffer: every frame was copied twice before the import copied it again into a frame of its
// own. Here each record's frame is a window on the block it lies in, which the frame shares, so
// that the frame reaches the IP thread with no copy at all; a block is freed when the last frame
// (or row) that refers to it lets go.
//
// The reader takes only what it reads exactly as libpcap does: a file of version 2.4, time
// stamps in microseconds or nanoseconds (given in microseconds, as libpcap gives them), either
// byte order, opened by libpcap first (which checked the header and knows the snapshot length).
// At the first record that is not plain (cut off by the end of the file, longer than the
// snapshot length, unreadable) it stops and names the record's offset, so that libpcap reads the
// rest of the file from there and says what is wrong with it in its own words.
class CPcapBlockReader {
public:
    // What the file header says, when this reader walks the file.
    struct Format {
        bool swapped = false;     // written in the other byte order
        bool nanoseconds = false; // time stamps in nanoseconds
    };
    static constexpr size_t kFileHeaderBytes = 24;
    static constexpr size_t kRecordHeaderBytes = 16;
    // A block: some hundreds of frames of a call's media.
    static constexpr size_t kBlockBytes = size_t{128} << 10;

    // The format of a file whose first kFileHeaderBytes bytes are `header`; false when this
    // reader leaves the file to libpcap.
    static bool FormatOf(std::span<const uint8_t> header, Format& format);

    // Reads from the open file `fd` (not owned; read with pread, its offset left alone) from the
    // first record on. `snapshot` is libpcap's snapshot length of the file.
    CPcapBlockReader(int fd, Format format, uint32_t snapshot);

    enum class Result {
        Record,   // a record: Frame(), Seconds(), Microseconds(), WireLength()
        End,      // the file ends after the last record
        Handover, // a record this reader does not read: libpcap goes on at HandoverOffset()
    };
    Result Next();

    std::span<const uint8_t> Frame() const { return {m_frame, m_captured}; }
    // The block the frame lies in, for the frame to share.
    const std::shared_ptr<const uint8_t[]>& Block() const { return m_shared; }
    int32_t Seconds() const { return m_seconds; }
    int32_t Microseconds() const { return m_microseconds; }
    uint32_t WireLength() const { return m_wireLength; }
    // Where the record that ended the walk begins in the file.
    int64_t HandoverOffset() const { return m_blockOffset + static_cast<int64_t>(m_position); }
    // The bytes of the file read so far.
    int64_t BytesRead() const { return HandoverOffset(); }

private:
    // Blocks of kBlockBytes whose frames have all let go, for the next blocks: fresh memory
    // costs the system a page fault and a cleared page every 4 KiB, more than reading into it.
    // Shared with the blocks, which come back here from whichever thread lets go of them last,
    // also after the reader is gone.
    struct Shelf {
        static constexpr size_t kMostBlocks = 32;
        std::mutex lock;
        std::vector<std::unique_ptr<uint8_t[]>> blocks; // guarded by lock
    };
    std::shared_ptr<uint8_t[]> NewBlock(size_t capacity);

    // Whether `count` bytes from the position on are in the block, reading more (into a new
    // block when frames still refer to this one) as needed.
    bool Ensure(size_t count);
    // A word of a record header in the file's byte order; four of them a record, so inline.
    uint32_t Word(const uint8_t* bytes) const {
        uint32_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        return m_format.swapped ? __builtin_bswap32(word) : word;
    }

    int m_fd;
    std::shared_ptr<Shelf> m_shelf = std::make_shared<Shelf>();
    Format m_format;
    uint32_t m_snapshot;
    std::shared_ptr<uint8_t[]> m_block;
    std::shared_ptr<const uint8_t[]> m_shared; // m_block, as the frames share it
    size_t m_capacity = 0;
    size_t m_position = 0;                    // the next record's first byte in the block
    size_t m_filled = 0;                      // the bytes read into the block
    int64_t m_blockOffset = kFileHeaderBytes; // the block's first byte in the file
    bool m_endOfFile = false;
    bool m_readFailed = false;

    const uint8_t* m_frame = nullptr;
    size_t m_captured = 0;
    int32_t m_seconds = 0;
    int32_t m_microseconds = 0;
    uint32_t m_wireLength = 0;
};
