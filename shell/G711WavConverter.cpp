#include "shell/G711WavConverter.h"

#include "platform/OutputFile.h"

#include <fcntl.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

constexpr size_t kBlockSize = 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool WriteBytes(std::FILE* file, const void* data, size_t size) {
    return std::fwrite(data, 1, size, file) == size;
}

// Each field with its own width, little-endian whatever the machine.
bool WriteLittleEndian(std::FILE* file, uint32_t value, size_t width) {
    std::array<unsigned char, 4> bytes{};
    for (size_t i = 0; i < width; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    return WriteBytes(file, bytes.data(), width);
}

bool WriteHeader(std::FILE* file, uint32_t dataSize, uint16_t formatTag) {
    return WriteBytes(file, "RIFF", 4) && WriteLittleEndian(file, dataSize + 36, 4) &&
           WriteBytes(file, "WAVE", 4) && WriteBytes(file, "fmt ", 4) &&
           WriteLittleEndian(file, 16, 4) && WriteLittleEndian(file, formatTag, 2) &&
           WriteLittleEndian(file, 1, 2) &&    // channels
           WriteLittleEndian(file, 8000, 4) && // sample rate
           WriteLittleEndian(file, 8000, 4) && // byte rate
           WriteLittleEndian(file, 1, 2) &&    // block align
           WriteLittleEndian(file, 8, 2) &&    // bits per sample
           WriteBytes(file, "data", 4) && WriteLittleEndian(file, dataSize, 4);
}

} // namespace

bool CG711WavConverter::Convert(const std::string& source, const std::string& destination,
                                uint16_t formatTag) {
    File input(std::fopen(source.c_str(), "rb"));
    if (!input)
        return false;
    // Creating the destination empties it: it must not be the samples themselves.
    std::error_code same;
    if (std::filesystem::equivalent(source, destination, same))
        return false;
    File output(OpenOutputStream(destination, O_WRONLY | O_CREAT | O_TRUNC, OutputContent::Media));
    if (!output)
        return false;
    std::error_code error;
    const uintmax_t length = std::filesystem::file_size(source, error);
    if (error || length == 0)
        return false;
    if (!WriteHeader(output.get(), static_cast<uint32_t>(length), formatTag))
        return false;
    std::array<char, kBlockSize> block{};
    uint64_t copied = 0;
    size_t read = 0;
    do {
        read = std::fread(block.data(), 1, block.size(), input.get());
        if (read > 0 && !WriteBytes(output.get(), block.data(), read))
            return false;
        copied += read;
    } while (read == block.size());
    // A full disk shows only at the close.
    return std::fclose(output.release()) == 0 && copied > 0;
}

std::string G711WavPath(const std::string& source) {
    std::filesystem::path path(source);
    path.replace_extension(".wav");
    return path.string();
}
