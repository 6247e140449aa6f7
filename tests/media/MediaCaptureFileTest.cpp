#include "media/MediaCaptureFile.h"

#include "core/Clock_Time.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "media/RTP_Media_Channel.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

CClock_Time At(int64_t micros) {
    CClock_Time time;
    time.SetTime(micros);
    return time;
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64_t LE(const Bytes& bytes, size_t at, size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value |= uint64_t{bytes[at + i]} << (8 * i);
    return value;
}

double LEDouble(const Bytes& bytes, size_t at) {
    const uint64_t bits = LE(bytes, at, 8);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool AllZero(const Bytes& bytes, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Runs in a fresh working folder that holds the audio and video capture folders.
class MediaCaptureFileTest : public testing::Test {
protected:
    void SetUp() override {
        m_previous = fs::current_path();
        fs::create_directory(dir.Path() / "Audio Capture Files");
        fs::create_directory(dir.Path() / "Video Capture Files");
        fs::current_path(dir.Path());
        SetCreatedFileCount(0);
        DiskWritesStopped = false;
        Configuration.SetCaptureMediaFormat(MEDIA_CAPTURE_PAYLOAD);
        Configuration.SetCaptureMediaFileSizeLimit(10);
    }
    void TearDown() override {
        fs::current_path(m_previous);
        SetCreatedFileCount(0);
        DiskWritesStopped = false;
        Configuration.SetCaptureMediaFormat(MEDIA_CAPTURE_PAYLOAD);
        Configuration.SetCaptureMediaFileSizeLimit(10);
    }

    testkit::TempDir dir;

private:
    fs::path m_previous;
};

TEST_F(MediaCaptureFileTest, ThePayloadFormatHoldsThePayloadsUnderANamedFile) {
    CMediaCaptureFile file(CMediaCaptureFile::Kind::Audio);
    const CClock_Time time = At(int64_t{1700000000} * 1000000 + 250000);
    ASSERT_EQ(file.Open("Alice PCMU", "au", time), 1);
    EXPECT_EQ(file.Open("Alice PCMU", "au", time), 1); // already open
    EXPECT_TRUE(file.IsCapturing());
    const Bytes a(160, 0x11), b(160, 0x22), c(80, 0x33);
    EXPECT_EQ(file.Write(a.data(), a.size()), 1);
    EXPECT_EQ(file.Write(b.data(), b.size()), 1);
    EXPECT_EQ(file.Write(c.data(), c.size()), 1);
    const std::string name = file.GetFileName();
    file.Close(0, 0);
    EXPECT_FALSE(file.IsCapturing());
    EXPECT_EQ(file.Write(a.data(), a.size()), 0);

    const auto files = testkit::FilesIn("Audio Capture Files");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(name), files[0]);
    const std::string leaf = files[0].filename().string();
    const std::string prefix = "Alice PCMU " + time.FormatCompact() + " ";
    EXPECT_EQ(leaf.substr(0, prefix.size()), prefix);
    EXPECT_EQ(leaf.size(), prefix.size() + 2 + 3);
    EXPECT_EQ(leaf.substr(leaf.size() - 3), ".au");
    Bytes expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    expected.insert(expected.end(), c.begin(), c.end());
    EXPECT_EQ(ReadFile(files[0]), expected);
    EXPECT_EQ(file.GetBytesWritten(), 400u);
}

TEST_F(MediaCaptureFileTest, ThePacketizedFormatIsWrittenByteForByte) {
    Configuration.SetCaptureMediaFormat(MEDIA_CAPTURE_PACKETIZED);
    CMediaCaptureFile file(CMediaCaptureFile::Kind::Video);
    const uint64_t before = CPacketized::NowFileTime();
    ASSERT_EQ(file.Open("Bob H261", "pkt", At(5000000)), 1);
    const Bytes first(100, 0xA5), second(40, 0x5A);
    EXPECT_EQ(file.WritePacketized(first.data(), first.size(), 0, 0), 1);
    EXPECT_EQ(file.WritePacketized(second.data(), second.size(), 3, 60000), 1);
    file.Close(2.5, 20.25);
    const uint64_t after = CPacketized::NowFileTime();

    const Bytes out = ReadFile(file.GetFileName());
    ASSERT_EQ(out.size(), 1024u + 32 + 100 + 32 + 40 + 32 + 1024);
    const std::string magic = "*Brightwell Technologies Packetized Media File*";
    EXPECT_EQ(std::string(out.begin(), out.begin() + magic.size()), magic);
    EXPECT_TRUE(AllZero(out, magic.size(), 64));
    EXPECT_EQ(LE(out, 64, 2), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out[66])), "Vantora");
    EXPECT_TRUE(AllZero(out, 66 + 7, 84));
    EXPECT_GE(LE(out, 84, 8), before);
    EXPECT_LE(LE(out, 84, 8), after);
    EXPECT_TRUE(AllZero(out, 92, 1024));

    size_t at = 1024;
    struct Record {
        uint32_t length;
        uint32_t sequence;
        uint64_t time;
        uint8_t fill;
    };
    for (const Record& r : {Record{100, 0, 0, 0xA5}, Record{40, 3, 60000, 0x5A}}) {
        EXPECT_EQ(LE(out, at, 4), r.length);
        EXPECT_EQ(out[at + 4], 0); // the stream's index
        EXPECT_TRUE(AllZero(out, at + 5, at + 8));
        EXPECT_EQ(LE(out, at + 8, 4), r.sequence);
        EXPECT_TRUE(AllZero(out, at + 12, at + 16));
        EXPECT_EQ(LE(out, at + 16, 8), r.time);
        EXPECT_TRUE(AllZero(out, at + 24, at + 32));
        EXPECT_EQ(out[at + 32], r.fill);
        at += 32 + r.length;
    }
    EXPECT_TRUE(AllZero(out, at, at + 32));
    at += 32;
    EXPECT_GE(LE(out, at, 8), before);
    EXPECT_LE(LE(out, at, 8), after);
    EXPECT_DOUBLE_EQ(LEDouble(out, at + 8), 2.5);
    EXPECT_DOUBLE_EQ(LEDouble(out, at + 16), 20.25);
    EXPECT_EQ(out[at + 24], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out[at + 25])), "Video");
    EXPECT_TRUE(AllZero(out, at + 25 + 5, at + 1024));
}

TEST_F(MediaCaptureFileTest, APacketizedFileWithoutPacketsStillHasItsFrame) {
    Configuration.SetCaptureMediaFormat(MEDIA_CAPTURE_PACKETIZED);
    {
        CMediaCaptureFile file(CMediaCaptureFile::Kind::Audio);
        ASSERT_EQ(file.Open("Alice", "pkt", At(5000000)), 1);
    } // the destructor closes it
    const auto files = testkit::FilesIn("Audio Capture Files");
    ASSERT_EQ(files.size(), 1u);
    const Bytes out = ReadFile(files[0]);
    ASSERT_EQ(out.size(), 1024u + 32 + 1024);
    EXPECT_TRUE(AllZero(out, 1024, 1056));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out[1056 + 25])), "Audio");
}

TEST_F(MediaCaptureFileTest, TheSizeLimitStopsTheFileAndTheCloseReportsTheBytes) {
    Configuration.SetCaptureMediaFileSizeLimit(1);
    testkit::ScopedLogCapture log;
    CMediaCaptureFile file(CMediaCaptureFile::Kind::Audio);
    ASSERT_EQ(file.Open("Alice", "au", At(5000000)), 1);
    const Bytes payload(1000, 0x7E);
    int taken = 0;
    while (file.Write(payload.data(), payload.size()) == 1 && taken < 5000)
        ++taken;
    EXPECT_GT(file.GetBytesWritten(), 1024000u);
    EXPECT_LE(file.GetBytesWritten(), 1024000u + CMediaCaptureFile::kBufferSize);
    const uint64_t written = file.GetBytesWritten();
    EXPECT_EQ(static_cast<uint64_t>(taken) * 1000, written);
    file.Close(0, 0);
    EXPECT_EQ(fs::file_size(file.GetFileName()), written);
    EXPECT_EQ(log.Count("Closed Audio Capture File " + file.GetFileName() + " - " +
                        std::to_string(written) + " Audio Bytes Written"),
              1);
}

TEST_F(MediaCaptureFileTest, PacketsLargerThanTheBufferAreWrittenWhole) {
    CMediaCaptureFile file(CMediaCaptureFile::Kind::Audio);
    ASSERT_EQ(file.Open("Alice", "au", At(5000000)), 1);
    const Bytes small(63990, 1), big(70000, 2), tail(20, 3);
    EXPECT_EQ(file.Write(small.data(), small.size()), 1);
    EXPECT_EQ(file.Write(big.data(), big.size()), 1);
    EXPECT_EQ(file.Write(tail.data(), tail.size()), 1);
    file.Close(0, 0);
    Bytes expected = small;
    expected.insert(expected.end(), big.begin(), big.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(ReadFile(file.GetFileName()), expected);
}

TEST_F(MediaCaptureFileTest, VideoPayloadHeadersAreStrippedAndTheirBitsJoined) {
    CMediaCaptureFile file(CMediaCaptureFile::Kind::Video);
    ASSERT_EQ(file.Open("Bob", "h261", At(5000000)), 1);
    // H.261, end bits 3: 0xCD keeps its top five bits for the next packet.
    const Bytes first{0 << 5 | 3 << 2, 0, 0, 0, 0xAB, 0xCD};
    // H.261, start bits 3: its first byte keeps its low five bits, joined with the carried one.
    const Bytes second{3 << 5 | 0 << 2, 0, 0, 0, 0xFF, 0x11};
    // H.263 mode 2 (8-byte header), no bits shared.
    const Bytes third{0x80, 0, 0, 0, 0, 0, 0, 0, 0x42};
    // Shorter than their headers: skipped.
    const Bytes shortH261{0, 0, 0};
    const Bytes shortH263{0xC0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(file.WriteVideo(first.data(), first.size(), 31), 1);
    EXPECT_EQ(file.WriteVideo(second.data(), second.size(), 31), 1);
    EXPECT_EQ(file.WriteVideo(shortH261.data(), shortH261.size(), 31), 0);
    EXPECT_EQ(file.WriteVideo(shortH263.data(), shortH263.size(), 34), 0);
    EXPECT_EQ(file.WriteVideo(third.data(), third.size(), 34), 1);
    // Other payload types are written as they come.
    const Bytes other{1, 2, 3};
    EXPECT_EQ(file.WriteVideo(other.data(), other.size(), 96), 1);
    file.Close(0, 0);
    EXPECT_EQ(ReadFile(file.GetFileName()), (Bytes{0xAB, 0xDF, 0x11, 0x42, 1, 2, 3}));
}

TEST_F(MediaCaptureFileTest, PartyNamesFromTheWireStayInTheFolderAndNeverOverwrite) {
    const std::string hostile =
        "../../x/\"Eve\" <sip:eve@example.com>\x01\x7f" + std::string(300, 'A');
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        CMediaCaptureFile file(CMediaCaptureFile::Kind::Audio);
        ASSERT_EQ(file.Open(hostile, "../au", At(5000000)), 1);
        const Bytes payload{static_cast<uint8_t>(i)};
        file.Write(payload.data(), payload.size());
        names.push_back(file.GetFileName());
    }
    const auto files = testkit::FilesIn("Audio Capture Files");
    ASSERT_EQ(files.size(), 3u);
    for (const fs::path& path : files) {
        EXPECT_EQ(path.parent_path(), fs::path("Audio Capture Files"));
        const std::string leaf = path.filename().string();
        EXPECT_EQ(leaf.find('/'), std::string::npos);
        EXPECT_NE(leaf.substr(0, 2), "..");
        EXPECT_LT(leaf.size(), 120u);
        EXPECT_EQ(fs::file_size(path), 1u);
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[1], names[2]);
}

TEST_F(MediaCaptureFileTest, AMissingFolderOrStoppedDiskWritesEndTheCaptureWithALogLine) {
    testkit::ScopedLogCapture log;
    fs::remove_all("Video Capture Files");
    CMediaCaptureFile video(CMediaCaptureFile::Kind::Video);
    EXPECT_EQ(video.Open("Bob", "h261", At(5000000)), 0);
    EXPECT_FALSE(video.IsCapturing());
    EXPECT_EQ(log.Count("Could Not Open Video Capture File Video Capture Files/Bob "), 1);
    const Bytes payload(10, 1);
    EXPECT_EQ(video.WriteVideo(payload.data(), payload.size(), 31), 0);

    CMediaCaptureFile audio(CMediaCaptureFile::Kind::Audio);
    ASSERT_EQ(audio.Open("Alice", "au", At(5000000)), 1);
    EXPECT_EQ(audio.Write(payload.data(), payload.size()), 1);
    DiskWritesStopped = true;
    EXPECT_EQ(audio.Write(payload.data(), payload.size()), 0);
    EXPECT_FALSE(audio.IsCapturing());
    EXPECT_FALSE(audio.IsOpen());
    DiskWritesStopped = false;
    // (The log itself writes nothing while disk writes are stopped.)
    EXPECT_EQ(audio.Write(payload.data(), payload.size()), 0);

    // Data streams never get a file.
    CMediaCaptureFile data(CMediaCaptureFile::Kind::Data);
    EXPECT_EQ(data.Open("Carol", "t120", At(5000000)), 0);
    EXPECT_EQ(data.WriteWithLength(payload.data(), payload.size()), 0);
}

TEST_F(MediaCaptureFileTest, AShortWriteEndsTheCapture) {
    testkit::ScopedLogCapture log;
    CMediaCaptureFile file(CMediaCaptureFile::Kind::Audio);
    ASSERT_EQ(file.Open("Alice", "au", At(5000000)), 1);
    // Files of this process may not grow past 100000 bytes for a moment.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Bytes payload(30000, 9);
    int taken = 0;
    for (int i = 0; i < 10; ++i)
        taken += file.Write(payload.data(), payload.size());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_LT(taken, 10);
    EXPECT_FALSE(file.IsCapturing());
    EXPECT_EQ(log.Count("Write Error"), 1);
}

TEST_F(MediaCaptureFileTest, StreamsCaptureThroughTheirOwnOperations) {
    Configuration.SetCaptureMediaFormat(MEDIA_CAPTURE_PACKETIZED);
    auto audio = std::make_shared<CRTP_Audio_Media_Channel>();
    audio->lastPacketTime = At(9000000);
    audio->firstSequence = 65530;
    audio->firstPacketTime = 1000000;
    ASSERT_EQ(audio->OpenCaptureFile("Alice PCMU", "pkt"), 1);
    EXPECT_TRUE(audio->IsCapturing());
    EXPECT_EQ(audio->capturing, 1);
    audio->currentSequence = 4; // past the wrap: 10 packets later
    audio->currentPacketTime = 1200000;
    const Bytes packet(172, 0x80);
    EXPECT_EQ(audio->WritePacketizedCapture(packet.data(), static_cast<int>(packet.size())), 1);
    audio->CloseCaptureFile();
    EXPECT_FALSE(audio->IsCapturing());
    ASSERT_NE(audio->capture.Find(), nullptr);
    const std::string leaf = fs::path(audio->capture.Find()->GetFileName()).filename().string();
    EXPECT_EQ(leaf.substr(0, 11 + 18), "Alice PCMU " + At(9000000).FormatCompact() + " ");
    const Bytes out = ReadFile(audio->capture.Find()->GetFileName());
    ASSERT_EQ(out.size(), 1024u + 32 + 172 + 32 + 1024);
    EXPECT_EQ(LE(out, 1024 + 8, 4), 10u);
    EXPECT_EQ(LE(out, 1024 + 16, 8), 200000u);

    auto data = std::make_shared<CRTP_Data_Media_Channel>();
    EXPECT_EQ(data->WriteCapture(packet.data(), 10), 0);
    EXPECT_EQ(data->WriteCaptureWithLength(packet.data(), 10), 0);
}

} // namespace

// A stream that never opened a file has none: every writer refuses as an unopened file does,
// and closing it (as a call's end does for each of its streams) makes none.
TEST_F(MediaCaptureFileTest, StreamsThatNeverOpenedAFileRefuseAndCloseQuietly) {
    for (const auto format : {MEDIA_CAPTURE_PAYLOAD, MEDIA_CAPTURE_PACKETIZED}) {
        Configuration.SetCaptureMediaFormat(format);
        const Bytes packet(172, 0x80);
        const int length = static_cast<int>(packet.size());
        auto audio = std::make_shared<CRTP_Audio_Media_Channel>();
        auto video = std::make_shared<CRTP_Video_Media_Channel>();
        const struct {
            const char* name;
            int written;
        } writes[] = {
            {"audio payload", audio->WriteCapture(packet.data(), length)},
            {"audio packet", audio->WritePacketizedCapture(packet.data(), length)},
            {"video payload", video->WriteCapture(packet.data(), length, 34)},
            {"video packet", video->WritePacketizedCapture(packet.data(), length)},
        };
        for (const auto& write : writes)
            EXPECT_EQ(write.written, 0) << write.name << " " << format;
        audio->CloseCaptureFile();
        video->CloseCaptureFile();
        EXPECT_FALSE(audio->IsCapturing());
        EXPECT_FALSE(video->IsCapturing());
        EXPECT_EQ(audio->capture.Find(), nullptr);
        EXPECT_EQ(video->capture.Find(), nullptr);
        EXPECT_EQ(audio->capturing, 0);
    }
}
