#pragma once
// What the program knows of the one release it was translated from: the
// constants that recognise its cartridge and the game's two code images,
// decompressed. None of it ships with the program; the build or the start-up
// supplies it, and without it every cartridge is refused.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace fennik {

// One code section's MIPS words: word i is the instruction at vram + 4i, held
// as its value (reading the cartridge's four bytes big-endian gives it).
struct StoredCodeImage {
    uint32_t vram = 0;
    uint32_t rom = 0;
    uint64_t size = 0;
    std::vector<uint32_t> words;
};

struct ReleaseProfile {
    uint64_t digest = 0;    // XXH3 64-bit of the whole release image
    uint32_t boot_crc = 0;  // CRC-32 of the boot area
    uint32_t chunk_key = 0; // XORed into every word of the compressed-code chunk table
    // XXH3 64-bit of the other known images as the cartridge store keeps them:
    // the uncensored, French, German and Russian releases (0: not known).
    std::array<uint64_t, 4> variant_digests{};
    StoredCodeImage game_code;
    StoredCodeImage overlay_code;
};

// Where the release keeps what the check and the rebuild look at.
namespace release_layout {
constexpr uint32_t boot_area_start = 0x40;
constexpr uint32_t boot_area_end = 0x2D4B0; // exclusive
constexpr uint32_t chunk_table = 0x42454;
constexpr uint32_t chunk_base = 0x42450;
constexpr uint32_t overlay_code = 0x19EA88; // the overlay's code, uncompressed
constexpr uint64_t min_image_size = 0x1A37E0;
constexpr uint32_t game_code_vram = 0x15000000;
constexpr uint32_t game_code_rom = 0x2D4B0;
constexpr uint64_t game_code_size = 2'072'880;
constexpr uint32_t overlay_code_vram = 0x16000000;
constexpr uint32_t overlay_code_rom = 0x255880;
constexpr uint64_t overlay_code_size = 19'800;
} // namespace release_layout

// The profile in use; null when none was supplied.
const ReleaseProfile* release_profile();
void set_release_profile(std::shared_ptr<const ReleaseProfile> profile);

} // namespace fennik
