#pragma once

#include <cstdint>
#include <string>

// Turns a file of raw G.711 samples (8000 per second, one byte each) into a WAV file: the
// 44-byte RIFF/WAVE header, then the samples unchanged.
class CG711WavConverter {
public:
    static constexpr uint16_t kFormatALaw = 6;
    static constexpr uint16_t kFormatMuLaw = 7;
    static constexpr size_t kHeaderSize = 44;

    // True when at least one sample was copied. An empty source leaves an empty destination; a
    // destination that is the source itself is refused and left alone.
    bool Convert(const std::string& source, const std::string& destination, uint16_t formatTag);
};

// The WAV file beside a sample file: its own extension (none, when the name has none) replaced
// by ".wav"; a "." in a folder name is left alone.
std::string G711WavPath(const std::string& source);
