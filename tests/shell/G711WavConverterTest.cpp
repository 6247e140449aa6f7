// G.711 samples into WAV files: the header, the copy and the name of the WAV file.
#include "shell/G711WavConverter.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

uint32_t Little(const std::vector<unsigned char>& bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

std::string Text(const std::vector<unsigned char>& bytes, size_t at) {
    return std::string(bytes.begin() + static_cast<long>(at),
                       bytes.begin() + static_cast<long>(at) + 4);
}

fs::path WriteSamples(const fs::path& path, size_t count) {
    std::ofstream file(path, std::ios::binary);
    for (size_t i = 0; i < count; ++i)
        file.put(static_cast<char>(i * 7 + 3));
    return path;
}

struct ConvertCase {
    size_t samples;
    uint16_t tag;
};

class G711WavConverterTest : public ::testing::TestWithParam<ConvertCase> {
protected:
    testkit::TempDir dir;
};

TEST_P(G711WavConverterTest, WritesTheHeaderAndTheSamplesUnchanged) {
    const ConvertCase& c = GetParam();
    const fs::path source = WriteSamples(dir / "call.711", c.samples);
    const fs::path wav = dir / "call.wav";
    CG711WavConverter converter;
    ASSERT_TRUE(converter.Convert(source.string(), wav.string(), c.tag));

    const std::vector<unsigned char> bytes = ReadBytes(wav);
    ASSERT_EQ(bytes.size(), c.samples + CG711WavConverter::kHeaderSize);
    EXPECT_EQ(Text(bytes, 0), "RIFF");
    EXPECT_EQ(Little(bytes, 4, 4), c.samples + 36);
    EXPECT_EQ(Text(bytes, 8), "WAVE");
    EXPECT_EQ(Text(bytes, 12), "fmt ");
    EXPECT_EQ(Little(bytes, 16, 4), 16u);
    EXPECT_EQ(Little(bytes, 20, 2), c.tag);
    EXPECT_EQ(Little(bytes, 22, 2), 1u);    // channels
    EXPECT_EQ(Little(bytes, 24, 4), 8000u); // sample rate
    EXPECT_EQ(Little(bytes, 28, 4), 8000u); // byte rate
    EXPECT_EQ(Little(bytes, 32, 2), 1u);    // block align
    EXPECT_EQ(Little(bytes, 34, 2), 8u);    // bits per sample
    EXPECT_EQ(Text(bytes, 36), "data");
    EXPECT_EQ(Little(bytes, 40, 4), c.samples);
    const std::vector<unsigned char> samples = ReadBytes(source);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), bytes.begin() + 44));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, G711WavConverterTest,
    ::testing::Values(ConvertCase{1500, CG711WavConverter::kFormatALaw},  // 1544 bytes, two blocks
                      ConvertCase{1024, CG711WavConverter::kFormatMuLaw}, // one full block
                      ConvertCase{1, CG711WavConverter::kFormatMuLaw}));

TEST(G711WavConverter, AnEmptySourceGivesAnEmptyFileAndNoSuccess) {
    testkit::TempDir dir;
    const fs::path source = WriteSamples(dir / "empty.g711a", 0);
    CG711WavConverter converter;
    EXPECT_FALSE(converter.Convert(source.string(), (dir / "empty.wav").string(),
                                   CG711WavConverter::kFormatALaw));
    EXPECT_TRUE(fs::exists(dir / "empty.wav"));
    EXPECT_EQ(fs::file_size(dir / "empty.wav"), 0u);
}

TEST(G711WavConverter, AMissingSourceWritesNothing) {
    testkit::TempDir dir;
    CG711WavConverter converter;
    EXPECT_FALSE(converter.Convert((dir / "missing.711").string(), (dir / "missing.wav").string(),
                                   CG711WavConverter::kFormatALaw));
    EXPECT_FALSE(fs::exists(dir / "missing.wav"));
}

TEST(G711WavConverter, ASourceThatIsItsOwnDestinationIsLeftAlone) {
    // Choosing a .wav file gives the same name for the output: creating it would empty the
    // samples.
    testkit::TempDir dir;
    const fs::path source = WriteSamples(dir / "call.wav", 600);
    CG711WavConverter converter;
    EXPECT_FALSE(converter.Convert(source.string(), G711WavPath(source.string()),
                                   CG711WavConverter::kFormatALaw));
    EXPECT_EQ(fs::file_size(source), 600u);
}

struct PathCase {
    const char* source;
    const char* wav;
};

class G711WavPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(G711WavPathTest, ReplacesOnlyTheFilesOwnExtension) {
    EXPECT_EQ(G711WavPath(GetParam().source), GetParam().wav);
}

INSTANTIATE_TEST_SUITE_P(Names, G711WavPathTest,
                         ::testing::Values(PathCase{"/rec/call.711", "/rec/call.wav"},
                                           PathCase{"/rec/call.g711u", "/rec/call.wav"},
                                           PathCase{"/rec/call.1.711", "/rec/call.1.wav"},
                                           // A "." in a folder name stays where it is.
                                           PathCase{"/rec.d/call", "/rec.d/call.wav"},
                                           PathCase{"call", "call.wav"}));

} // namespace
