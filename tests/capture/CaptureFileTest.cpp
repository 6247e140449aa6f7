#include "capture/CaptureFile.h"

#include "tests/capture/CaptureTestHelpers.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>

using NativeCaptureFile::CRecordReader;
using Result = CRecordReader::Result;

namespace {

std::string Le32(uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

std::string Record(const testkit::TestFrame& frame) {
    std::vector<uint8_t> out;
    NativeCaptureFile::AppendRecord(out, frame.bytes, frame.seconds, frame.microseconds);
    return {out.begin(), out.end()};
}

// The reader's results over a whole file (after the magic).
std::vector<Result> ReadAll(const std::filesystem::path& path,
                            std::vector<testkit::TestFrame>* frames = nullptr) {
    std::vector<Result> results;
    FILE* file = std::fopen(path.c_str(), "rb");
    CRecordReader reader(file);
    EXPECT_TRUE(reader.ReadMagic());
    for (int guard = 0; guard < 100; ++guard) {
        Result result = reader.Next();
        results.push_back(result);
        if (result == Result::Record && frames != nullptr)
            frames->push_back({{reader.Frame().begin(), reader.Frame().end()},
                               reader.Seconds(),
                               reader.Microseconds()});
        if (result == Result::End || result == Result::Truncated)
            break;
    }
    std::fclose(file);
    return results;
}

} // namespace

TEST(NativeCaptureFile, RecordLayoutIsLittleEndianLengthFrameSecondsMicroseconds) {
    std::vector<uint8_t> out;
    NativeCaptureFile::AppendRecord(out, std::vector<uint8_t>{0xAA, 0xBB, 0xCC}, 0x01020304, -1);
    std::vector<uint8_t> expected{3, 0, 0, 0, 0xAA, 0xBB, 0xCC, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(NativeCaptureFile::kMagic.size(), NativeCaptureFile::kMagicSize);
}

TEST(NativeCaptureFile, FramesRoundTripUpToTheSnapLength) {
    testkit::TempDir dir;
    std::vector<testkit::TestFrame> frames = {
        testkit::MakeFrame(1, 1, 0, 0),      testkit::MakeFrame(60, 2, 1, 999999),
        testkit::MakeFrame(1514, 3, -5, 10), testkit::MakeFrame(1518, 4),
        testkit::MakeFrame(9018, 5),         testkit::MakeFrame(65536, 6, 2147483647, 1),
    };
    testkit::WriteNativeFile(dir / "a.Vora", frames);
    EXPECT_EQ(testkit::ReadNativeRecords(dir / "a.Vora"), frames);
}

TEST(NativeCaptureFile, ReaderSkipsOverlongRecordsWholeAndReportsTruncatedOnes) {
    testkit::TempDir dir;
    std::string magic(NativeCaptureFile::kMagic);
    auto good = testkit::MakeFrame(42, 9);
    // The over-long record's own bytes hold what would look like a length word: the reader
    // must not take them for one.
    std::string overlong = Le32(70000) + Le32(10) + std::string(70000 - 4, 'x') + Le32(1) + Le32(2);
    struct Case {
        const char* name;
        std::string body;
        std::vector<Result> results;
    } cases[] = {
        {"only magic", "", {Result::End}},
        {"empty record", Le32(0) + Record(good), {Result::Empty, Result::Record, Result::End}},
        {"overlong then good",
         overlong + Record(good),
         {Result::Overlong, Result::Record, Result::End}},
        {"overlong past end", Le32(0x7FFFFFF0) + "abc", {Result::Overlong, Result::End}},
        {"cut in frame", Record(good).substr(0, 20), {Result::Truncated}},
        {"cut in time stamp", Record(good).substr(0, 4 + 42 + 5), {Result::Truncated}},
        {"cut in length", Record(good) + "\x01\x02", {Result::Record, Result::Truncated}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::WriteBytes(dir / "f.Vora", magic + c.body);
        std::vector<testkit::TestFrame> frames;
        EXPECT_EQ(ReadAll(dir / "f.Vora", &frames), c.results);
        for (const auto& frame : frames)
            EXPECT_EQ(frame, good);
    }
}

TEST(NativeCaptureFile, OldAndForeignMagicsAreRefused) {
    testkit::TempDir dir;
    for (std::string magic : {std::string(NativeCaptureFile::kOldMagic),
                              std::string("KMVQRTLZXBDPHN01020"), std::string(20, '\0')}) {
        testkit::WriteBytes(dir / "m.Vora", magic);
        FILE* file = std::fopen((dir / "m.Vora").c_str(), "rb");
        CRecordReader reader(file);
        EXPECT_FALSE(reader.ReadMagic()) << magic;
        std::fclose(file);
    }
}
