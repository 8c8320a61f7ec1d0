#include "host/release.h"

#include <xxhash.h>

namespace fennik {

namespace {
// Set during start-up before any reader runs; kept to the end of the process.
std::shared_ptr<const ReleaseProfile>& current = *new std::shared_ptr<const ReleaseProfile>;

constexpr uint32_t jr_ra = 0x03E00008;
constexpr uint32_t lui_ra_150a = 0x3C1F150A;
constexpr uint32_t addiu_ra_ra = 0x27FF0000;
constexpr uint32_t jr(uint32_t reg) { return reg << 21 | 8; }
constexpr uint32_t t0 = 8, t7 = 15, t8 = 24, t9 = 25, s4 = 20;
} // namespace

const RomPatch rom_patches[27] = {
    // The boot section's exception code: three routines return through ra.
    {0x7874, 0x03E00008},
    {0x7CBC, 0x03E00008},
    {0x7D20, 0x03E00008},
    // The game's hand-written code: routines that return through another
    // register or fake their calls now return through ra or a fixed k1.
    {0x45B70, 0x03E00008},
    {0xD0F9C, 0x3C1B150A},
    {0xD0FA0, 0x277B3B88},
    {0xD1404, 0x03600008},
    {0xD18F4, 0x3C1B150A},
    {0xD18F8, 0x277B44DC},
    {0xD1F70, 0x3C1B150A},
    {0xD1F74, 0x277B4AF4},
    {0xD247C, 0x3C1B150A},
    {0xD2480, 0x277B5070},
    {0xD4EB4, 0x00000000},
    {0xD4EB8, 0x00000000},
    {0xD4EBC, 0x0D429E58},
    {0xD4EF0, 0x03E00008},
    {0xD70E4, 0x03E00008},
    {0xD7B20, 0x03E00008},
    {0xD7C20, 0x03E00008},
    {0xD7E2C, 0x03E00008},
    {0xD7E34, 0x03E00008},
    {0xD822C, 0x03E00008},
    {0xD8240, 0x03E00008},
    {0xD8648, 0x03E00008},
    {0xD8690, 0x03E00008},
    {0xD9738, 0x03E00008},
};

const uint32_t rom_patch_originals[27] = {
    0, 0, 0,
    jr(s4),
    // The fixed return points were loaded into ra, and the shared tail
    // returned through ra.
    lui_ra_150a, addiu_ra_ra | 0x3B88, jr_ra,
    lui_ra_150a, addiu_ra_ra | 0x44DC,
    lui_ra_150a, addiu_ra_ra | 0x4AF4,
    lui_ra_150a, addiu_ra_ra | 0x5070,
    // The faked call: ra := 0x150A7A14, then j 0x150A7960.
    lui_ra_150a, addiu_ra_ra | 0x7A14, 0x09429E58,
    jr(t9), jr(t7), jr(t9), jr(t8), jr(t9), jr(t9), jr(t7), jr(t7), jr(t7), jr(t7), jr(t0),
};

StoredCodeImage code_image_from_bytes(uint32_t vram, uint32_t rom, std::span<const uint8_t> bytes) {
    StoredCodeImage image{vram, rom, bytes.size(), std::vector<uint32_t>(bytes.size() / 4)};
    for (size_t i = 0; i < image.words.size(); i++) {
        const uint8_t* word = bytes.data() + 4 * i;
        image.words[i] = (uint32_t)word[0] << 24 | (uint32_t)word[1] << 16 | (uint32_t)word[2] << 8 | word[3];
    }
    return image;
}

uint64_t code_image_digest(const StoredCodeImage& image) {
    std::vector<uint8_t> bytes;
    bytes.reserve(image.words.size() * 4);
    for (const uint32_t word : image.words) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back((uint8_t)(word >> shift));
    }
    return XXH3_64bits(bytes.data(), bytes.size());
}

const ReleaseProfile* release_profile() {
    return current.get();
}

void set_release_profile(std::shared_ptr<const ReleaseProfile> profile) {
    current = std::move(profile);
}

} // namespace fennik
