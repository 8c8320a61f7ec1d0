/*
 * Puts the game's code, taken from the release profile, into the two places that need it.
 * rom_image_builder lays it over a copy of the stored ROM as big-endian bytes at ROM offsets,
 * while load_code_images copies the same words into console memory at their run addresses.
 * game_init_hook prepares the first context, marks the sections as loaded and then places the
 * images.
 */
#include "host/code_images.h"

#include <cstdio>
#include <cstring>

#include "game/kernel/boot.h"
#include "game/sections.h"
#include "osemu/errors.h"
#include "osemu/threads.h"
#include "platform/memory.h"
#include "recomp/overlays.h"

namespace fennik {

namespace {

constexpr uint32_t running_thread_word = 0x8002BE00;
// Must stay a power of two, since map_code_image rounds with masks made from it.
constexpr uint64_t map_granularity = 0x10000;

void write_be32(std::vector<uint8_t>& out, uint64_t offset, uint32_t word) {
    // Writing past the end grows the image and fills the gap with zeros. The shifts give
    // big-endian order on any host: 0x12345678 is stored as 12 34 56 78.
    if (out.size() < offset + 4) {
        out.resize(offset + 4, 0);
    }
    out[offset] = (uint8_t)(word >> 24);
    out[offset + 1] = (uint8_t)(word >> 16);
    out[offset + 2] = (uint8_t)(word >> 8);
    out[offset + 3] = (uint8_t)word;
}

void write_image(std::vector<uint8_t>& out, const StoredCodeImage& image) {
    // Written from the last word down, so the vector grows once.
    for (size_t i = image.words.size(); i-- > 0;) {
        write_be32(out, image.rom + 4 * (uint64_t)i, image.words[i]);
    }
}

void set_fr(recomp_context* context) {
    // Only FR is added; the other status bits are passed on as they were.
    cop0_status_write(context, context->cop0_status | RECOMP_STATUS_FR);
}

} // namespace

std::vector<uint8_t>& rom_image_builder(std::vector<uint8_t>& out, std::span<const uint8_t> stored) {
    static const ReleaseProfile no_code{};
    const ReleaseProfile* profile = release_profile();
    // Without a release profile the empty one adds no code, so the result is the stored bytes with
    // just `rom_patches` applied.
    return rom_image_builder(out, stored, profile != nullptr ? *profile : no_code);
}

std::vector<uint8_t>& rom_image_builder(std::vector<uint8_t>& out, std::span<const uint8_t> stored,
                                        const ReleaseProfile& profile) {
    // `stored` must not be a view into `out`, because assign replaces the very bytes it would be
    // reading.
    out.assign(stored.begin(), stored.end());
    write_image(out, profile.game_code);
    write_image(out, profile.overlay_code);
    // Patches come last, so they win where they overlap the code written above.
    for (const RomPatch& patch : rom_patches) {
        write_be32(out, patch.offset, patch.word);
    }
    return out;
}

void register_code_sections() {
    game::register_game_sections();
}

void mark_code_sections_loaded() {
    for (const game::SectionLayout& section : game::game_sections) {
        recomp::overlays::load_overlays(section.rom, (int32_t)section.ram, section.size);
    }
}

bool map_code_image(uint8_t* rdram, uint32_t vram, const uint32_t* words, uint64_t size) {
    // The sign extension and the addition turn a console address into an offset in `rdram`:
    // 0x80001000 becomes 0x1000. With a size of 0x20000 bytes, the range made writable is then 0
    // to 0x30000.
    const uint64_t destination = (uint64_t)((int64_t)(int32_t)vram + 0x80000000);
    const uint64_t begin = destination & ~(map_granularity - 1);
    const uint64_t end = (destination + size + map_granularity - 1) & ~(map_granularity - 1);
    if (!platform::protect_memory(rdram + begin, end - begin, platform::Protection::read_write)) {
        std::fprintf(stderr, "[segments] could not map 0x%08X\n", vram);
        return false;
    }
    // The words go in as the host holds them, not byte by byte as in write_be32; `size` counts
    // bytes.
    std::memcpy(rdram + destination, words, size);
    return true;
}

void load_code_images(uint8_t* rdram, const ReleaseProfile& profile) {
    // Release data whose code digests no cartridge matches (a packager's
    // mistake) leaves the profile without images: the game has no code to run.
    if (profile.game_code.words.empty() || profile.overlay_code.words.empty()) {
        osemu::show_error_message("The game's code could not be taken from the stored ROM: the release data does not "
                                  "match its code.");
        osemu::fatal_exit("host/src/code_images", __LINE__, "load_code_images", 1);
    }
    for (const StoredCodeImage* image : {&profile.game_code, &profile.overlay_code}) {
        // The translated code reads its own words at these addresses; running
        // without them would fail later and far from the cause.
        if (!map_code_image(rdram, image->vram, image->words.data(), image->words.size() * 4)) {
            osemu::show_error_message("The game's code could not be placed in console memory.");
            osemu::fatal_exit("host/src/code_images", __LINE__, "load_code_images", 1);
        }
    }
}

void game_init_hook(uint8_t* rdram, recomp_context* context) {
    host_rdram.store(rdram);
    set_fr(context);
    mark_code_sections_loaded();
    if (const ReleaseProfile* profile = release_profile()) {
        game::set_code_page_key(profile->chunk_key);
        load_code_images(rdram, *profile);
    }
    osemu::set_running_thread_address((int32_t)running_thread_word);
}

void thread_init_hook(uint8_t* rdram, recomp_context* context) {
    // Each context has its own status word, so the bit set in game_init_hook does not reach this
    // one.
    set_fr(context);
}

} // namespace fennik
