#pragma once
// What the program knows of the one release it was translated from: the
// constants that recognise its cartridge and the game's two code images,
// decompressed. None of it ships with the program: a packager's build or a
// file beside the program gives the constants, or the player's own dump is
// examined as the release (host/release_recognition.h); the code images are
// always taken from a cartridge and checked against the constants.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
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
    // XXH3 64-bit of each code image as big-endian bytes. The program carries
    // no code, so these tell the release's code from a changed one until the
    // images are had; 0 where the images were given (tests).
    uint64_t game_code_digest = 0;
    uint64_t overlay_code_digest = 0;
    // Empty until taken from a cartridge whose code matches the digests.
    StoredCodeImage game_code;
    StoredCodeImage overlay_code;
};

// Where the release keeps what the check and the rebuild look at.
namespace release_layout {
// The game's name in the cartridge header, where the store's check reads it.
constexpr std::string_view internal_name = "FENNIK LNO";
constexpr uint32_t internal_name_offset = 0x20;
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
// The boot section's code as the cartridge holds it.
constexpr uint32_t boot_code_rom = 0x1000;
constexpr uint32_t boot_code_vram = 0x10001000;
constexpr uint32_t boot_code_size = 0x280D0;
// What the game reads beyond its code, and where its own tables say it is:
// the packed game data (named by the header word at chunk_base, read up to
// the overlay's code), the graphics bank laid out from its base by a table
// of packed sizes inside the game data, and the asset tree's root.
constexpr uint32_t game_data_vram = 0x80082B20;
constexpr uint32_t gfx_bank_rom = 0x1A37E0;
constexpr uint32_t gfx_bank_sizes_vram = 0x80091D20; // u16 per entry
constexpr uint32_t gfx_bank_entries = 7762;
constexpr uint32_t gfx_bank_read = 16;                // bytes read at each entry's start
constexpr uint32_t asset_root = 0xAB1950;
constexpr uint32_t asset_size_bits = 0x0FFFFFFF;
} // namespace release_layout

// One word written big-endian at a cartridge offset.
struct RomPatch {
    uint32_t offset;
    uint32_t word;
};

// Words that make the image's code exactly the code the translated routines
// were made from, in the order they are applied.
extern const RomPatch rom_patches[27];
// The instruction each row replaces in the release's code; 0 for the boot
// section's three rows, whose replaced words are not known.
extern const uint32_t rom_patch_originals[27];

// A code image made from big-endian bytes; its digest, of those bytes.
StoredCodeImage code_image_from_bytes(uint32_t vram, uint32_t rom, std::span<const uint8_t> bytes);
uint64_t code_image_digest(const StoredCodeImage& image);

// The profile in use; null when none was supplied.
const ReleaseProfile* release_profile();
void set_release_profile(std::shared_ptr<const ReleaseProfile> profile);

} // namespace fennik
