#pragma once
// Interleaved 16-bit stereo samples as a WAV file, to listen to what a test
// played (FENNIK_TEST_WAV names the file).
#include <cstdint>
#include <fstream>
#include <vector>

namespace audio_test {

inline void write_wav(const char* path, const std::vector<int16_t>& interleaved, uint32_t rate) {
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(2 * interleaved.size());
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(interleaved.data()), bytes);
}

} // namespace audio_test
