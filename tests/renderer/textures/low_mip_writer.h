#pragma once
// Low-mip cache files for tests; the program itself only reads them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test {

// One record of a low-mip cache file.
struct LowMipRecord {
    std::string path;
    uint32_t width = 0, height = 0;
    uint32_t format = 28; // R8G8B8A8_UNORM
    std::vector<uint32_t> pitches;
    std::vector<std::vector<uint8_t>> mips;
    uint32_t version = 3;
    std::string magic = "LOMC";
};

inline std::vector<uint8_t> low_mip_file(const std::vector<LowMipRecord>& records) {
    std::vector<uint8_t> out;
    auto word = [&](uint32_t v) {
        const size_t at = out.size();
        out.resize(at + 4);
        std::memcpy(out.data() + at, &v, 4);
    };
    for (const LowMipRecord& r : records) {
        out.insert(out.end(), r.magic.begin(), r.magic.end());
        word(r.version);
        word(r.width);
        word(r.height);
        word(r.format);
        word(uint32_t(r.mips.size()));
        word(uint32_t(r.path.size()));
        for (const auto& mip : r.mips) word(uint32_t(mip.size()));
        for (uint32_t pitch : r.pitches) word(pitch);
        out.insert(out.end(), r.path.begin(), r.path.end());
        for (const auto& mip : r.mips) {
            out.resize((out.size() + 511) / 512 * 512);
            out.insert(out.end(), mip.begin(), mip.end());
        }
    }
    return out;
}

// A one-mip RGBA8 record of `side` x `side` texels, rows 256 bytes apart.
inline LowMipRecord rgba_low_mip(const std::string& path, uint32_t side, uint8_t seed) {
    std::vector<uint8_t> mip(256 * (side - 1) + side * 4);
    for (uint32_t y = 0; y < side; y++) {
        for (uint32_t x = 0; x < side * 4; x++) mip[y * 256 + x] = uint8_t((y * side * 4 + x) * 37 + seed);
    }
    return {path, side, side, 28, {256}, {mip}};
}

} // namespace test
