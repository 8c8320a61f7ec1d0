/*
 * Overwrites the game's button prompt textures in guest RAM with marker images while a device
 * other than the controller is active, and puts the saved texels back once the controller returns.
 * Each marker has fixed texels, so its hash is known in advance and can name the replacement
 * picture in the texture pack. Stick pictures are caught when their asset is loaded. Glyphs take
 * two hooks in order: prompt_glyph_debug notes the display list position and character, then
 * prompt_glyph_fix scans the commands written since then for the texture's address. Both paths end
 * in apply_prompt_marker, which fills the map that restore_prompt_textures empties.
 */
#include "host/settings/prompt_markers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "game/host_hooks.h"
#include "host/hooks/accessors.h"
#include "host/hooks/switches.h"
#include "host/settings/game_clock.h"
#include "host/settings/prompt_device.h"
#include "host/settings/prompt_pictures.h"
#include "prism/texture_cache.h"
#include "recomp/memory_map.h"

namespace fennik {

namespace {

constexpr uint32_t marker_face = 0xEEEEEEFF;    // light grey, opaque
constexpr uint32_t marker_outline = 0x101010FF; // near black, opaque
// The hash version the pack's database declares.
constexpr uint32_t pack_hash_version = 5;

constexpr uint32_t game_ram_start = 0x80000000;
constexpr uint32_t game_ram_end = recomp::memory_map::game_ram_end;

// The stick picture the asset loader brings in for these assets, at the
// start of the asset, and four of its texels that are never transparent.
constexpr int32_t first_stick_asset = 2023, last_stick_asset = 2028;
constexpr uint32_t stick_assets_from = 0x80100000, stick_assets_to = 0x807FFFFF;
// Indices into a picture 32 texels wide: 528 is row 16, column 16, and 911 is row 28, column 15.
constexpr uint32_t stick_opaque_texels[] = {528, 644, 796, 911};

// Picture glyph codes in the game's strings, one per picture row.
constexpr uint32_t first_picture_glyph = 168;
constexpr uint32_t glyph_scan_limit = 1024; // bytes of display list after the cursor
constexpr uint32_t set_texture_image = 0xFD, load_block = 0xF3;

// Keeps the top five bits of each colour and turns alpha into one bit, set for any alpha but 0.
// The face colour 0xEEEEEEFF has 29 in each channel and becomes 0xEF7B.
uint32_t to_rgba5551(uint32_t rgba8888) {
    const uint32_t r = rgba8888 >> 27, g = (rgba8888 >> 19) & 31, b = (rgba8888 >> 11) & 31;
    return (r << 11) | (g << 6) | (b << 1) | ((rgba8888 & 0xFF) != 0 ? 1 : 0);
}

std::vector<uint32_t> make_marker(int row_index) {
    const PromptPictureRow& row = prompt_picture_rows()[static_cast<size_t>(row_index)];
    const float w = static_cast<float>(row.width), h = static_cast<float>(row.height);
    const float radius = 0.22f * std::min(w, h);
    // True when the point lies within radius of the rectangle left after shrinking each side by
    // inset + radius. At width 32 the radius is 7.04, so with inset 0.5 dx is 0 from 7.54 to 24.46
    // and grows only towards the sides.
    const auto inside = [&](float px, float py, float inset) {
        const float lo = inset + radius;
        const float dx = std::max({lo - px, 0.0f, px - (w - lo)});
        const float dy = std::max({lo - py, 0.0f, py - (h - lo)});
        return std::hypot(dx, dy) <= radius;
    };
    // Transparent texels differ from row to row, so no two markers agree.
    const uint32_t r = static_cast<uint32_t>(row_index);
    // The low byte stays 0, so the texel is transparent in both formats. The row sits in the top
    // five bits, which to_rgba5551 keeps, so 16-bit markers differ as well; row 9 gives
    // 0x48A95A00. Five bits hold rows 0 to 31.
    const uint32_t clear = (r << 27) | ((0xA0 + r) << 16) | 0x5A00;
    std::vector<uint32_t> texels;
    texels.reserve(static_cast<size_t>(row.width * row.height));
    for (int32_t y = 0; y < row.height; y++) {
        for (int32_t x = 0; x < row.width; x++) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // The face is tested first because it lies inside the outline's shape too; what is
            // left of the outline is a ring two texels wide.
            const uint32_t word = inside(px, py, 2.5f) ? marker_face : inside(px, py, 0.5f) ? marker_outline : clear;
            // A 16-bit texel is kept in the low half of the word, the same form read_texel
            // returns, so the two compare directly.
            texels.push_back(row.bits == 32 ? word : to_rgba5551(word));
        }
    }
    return texels;
}

const std::array<std::vector<uint32_t>, prompt_picture_count>& markers() {
    // Built on first use, and only once even if the game thread and the UI thread arrive together.
    static const auto table = [] {
        std::array<std::vector<uint32_t>, prompt_picture_count> t;
        for (int row = 0; row < prompt_picture_count; row++) t[static_cast<size_t>(row)] = make_marker(row);
        return t;
    }();
    return table;
}

// The renderer's hash of the marker as the glyph drawer loads it: one load
// block (no line steps) into texture memory from 0, a 32-bit image split
// into its red-green and blue-alpha halves, read by an RGBA tile whose rows
// are (2 × width) bytes apart in 64-bit words.
uint64_t marker_texture_hash(int row_index) {
    const PromptPictureRow& row = prompt_picture_rows()[static_cast<size_t>(row_index)];
    const std::vector<uint32_t>& texels = markers()[static_cast<size_t>(row_index)];
    std::array<uint8_t, Prism::TextureCache::tmemSize> tmem{};
    constexpr size_t upper_half = Prism::TextureCache::tmemSize / 2;
    for (size_t i = 0; i < texels.size(); i++) {
        const uint32_t t = texels[i];
        if (row.bits == 32) {
            // A face texel 0xEEEEEEFF puts EE EE in the lower half and EE FF at the same offset in
            // the upper half.
            tmem[2 * i] = static_cast<uint8_t>(t >> 24);
            tmem[2 * i + 1] = static_cast<uint8_t>(t >> 16);
            tmem[upper_half + 2 * i] = static_cast<uint8_t>(t >> 8);
            tmem[upper_half + 2 * i + 1] = static_cast<uint8_t>(t);
        } else {
            // High byte first, as the texel lies in the console's big-endian texture memory.
            tmem[2 * i] = static_cast<uint8_t>(t >> 8);
            tmem[2 * i + 1] = static_cast<uint8_t>(t);
        }
    }
    Prism::TileDescriptor tile;
    tile.fmt = 0; // RGBA
    tile.siz = row.bits == 32 ? 3 : 2;
    // A row takes two bytes a texel in either format, since a 32-bit texel has two in each half:
    // 32 texels make 64 bytes, which is 8 words.
    tile.line = static_cast<uint16_t>((2 * row.width + 7) >> 3);
    tile.tmem = 0;
    // The database text in prompt_pack_database states this hash version as well. The two have to
    // change together, or the names in the pack no longer match the hashes looked up.
    return Prism::TextureCache::hashTMEM(tmem.data(), tile, static_cast<uint16_t>(row.width),
                                         static_cast<uint16_t>(row.height), 0, pack_hash_version);
}

bool is_32_bit(int row) { return prompt_picture_rows()[static_cast<size_t>(row)].bits == 32; }

// The whole texture lies in the game's RAM: the marker is never written
// over the host's own memory above it.
bool texture_in_game_ram(uint32_t address, int row) {
    const uint64_t bytes = markers()[static_cast<size_t>(row)].size() * (is_32_bit(row) ? 4u : 2u);
    // The sum is made in 64 bits, so an address near the top of the 32-bit range can't wrap round
    // and pass. A 32 by 32 picture of 32-bit texels needs 4096 bytes.
    return address >= game_ram_start && uint64_t{address} + bytes <= game_ram_end;
}

// Does no range check of its own, nor does write_texel; the hooks call texture_in_game_ram before
// they hand an address on.
uint32_t read_texel(uint8_t* rdram, uint32_t address, int row, size_t i) {
    const uint32_t index = static_cast<uint32_t>(i);
    return is_32_bit(row) ? guest<uint32_t>(rdram, address + 4 * index) : guest<uint16_t>(rdram, address + 2 * index);
}

void write_texel(uint8_t* rdram, uint32_t address, int row, size_t i, uint32_t value) {
    const uint32_t index = static_cast<uint32_t>(i);
    if (is_32_bit(row)) {
        guest<uint32_t>(rdram, address + 4 * index) = value;
    } else {
        guest<uint16_t>(rdram, address + 2 * index) = static_cast<uint16_t>(value);
    }
}

// One differing texel is enough for false. apply_prompt_marker uses this to avoid marking twice,
// restore_prompt_textures to see whether the marker is still there.
bool marker_present(uint8_t* rdram, uint32_t address, int row) {
    const std::vector<uint32_t>& marker = markers()[static_cast<size_t>(row)];
    for (size_t i = 0; i < marker.size(); i++) {
        if (read_texel(rdram, address, row, i) != marker[i]) return false;
    }
    return true;
}

// What lay at an address before its marker; the row tells restore_prompt_textures the texel size
// to write back with.
struct SavedTexture {
    int row;
    std::vector<uint32_t> texels;
};

// Game thread only.
std::unordered_map<uint32_t, SavedTexture> prompt_saved_textures;
// Set by prompt_glyph_debug and taken by prompt_glyph_fix; 0 means that no glyph is waiting.
uint32_t prompt_glyph_list_start = 0;
uint8_t prompt_glyph_code = 0;

// The device kind at the last prompt_art_active call, kept to notice a change.
std::atomic<uint8_t> prompt_art_device{prompt_device_controller};

const FlagSwitch prompt_debug{"FENNIK_PROMPT_DEBUG"};

} // namespace

const std::vector<uint32_t>& prompt_marker_texels(int row) { return markers().at(static_cast<size_t>(row)); }

const std::string& prompt_marker_hash(int row) {
    static const auto hashes = [] {
        std::array<std::string, prompt_picture_count> h;
        for (int r = 0; r < prompt_picture_count; r++) {
            // Sixteen hex digits, padded with zeros, and the terminator. The same text names the
            // picture files in the pack.
            char text[17];
            std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(marker_texture_hash(r)));
            h[static_cast<size_t>(r)] = text;
        }
        return h;
    }();
    return hashes.at(static_cast<size_t>(row));
}

// Returns the current device kind and, on a change back to the controller, first restores the
// textures. The change takes effect at the next call, not at the moment the device switches. A
// change between two other kinds leaves the markers in place.
uint8_t prompt_art_active(uint8_t* rdram) {
    const uint8_t kind = prompt_device_kind();
    const uint8_t previous = prompt_art_device.exchange(kind);
    if (kind != previous && kind == prompt_device_controller) restore_prompt_textures(rdram);
    return kind;
}

void apply_prompt_marker(uint8_t* rdram, uint32_t address, int row) {
    // Without this return a second call would save the marker itself as the original, and the
    // game's texels would be lost.
    if (marker_present(rdram, address, row)) return;
    const std::vector<uint32_t>& marker = markers()[static_cast<size_t>(row)];
    std::vector<uint32_t> saved(marker.size());
    for (size_t i = 0; i < marker.size(); i++) {
        saved[i] = read_texel(rdram, address, row, i);
        write_texel(rdram, address, row, i, marker[i]);
    }
    // Replaces an older entry for this address, as the game may have loaded another texture there
    // since.
    prompt_saved_textures[address] = {row, std::move(saved)};
}

void restore_prompt_textures(uint8_t* rdram) {
    for (const auto& [address, saved] : prompt_saved_textures) {
        if (!marker_present(rdram, address, saved.row)) continue; // the game loaded it again
        for (size_t i = 0; i < saved.texels.size(); i++) write_texel(rdram, address, saved.row, i, saved.texels[i]);
    }
    // Entries that were skipped go too: their memory holds something else now.
    prompt_saved_textures.clear();
}

// Takes the asset number from r16 and its address from r2. The number and address tests come
// first, so other assets leave before the device is asked.
void prompt_asset_fix(uint8_t* rdram, recomp_context* ctx) {
    const int32_t asset = static_cast<int32_t>(reg_word(ctx->r16));
    const uint32_t address = reg_word(ctx->r2);
    if (asset < first_stick_asset || asset > last_stick_asset) return;
    if (address < stick_assets_from || address > stick_assets_to || !texture_in_game_ram(address, prompt_stick_row)) {
        return;
    }
    if (prompt_art_active(rdram) == prompt_device_controller) return;
    for (uint32_t texel : stick_opaque_texels) {
        // The low byte is alpha. One transparent texel here means the memory doesn't hold the
        // stick picture, and it is left alone.
        if ((guest<uint32_t>(rdram, address + 4 * texel) & 0xFF) == 0) return;
    }
    apply_prompt_marker(rdram, address, prompt_stick_row);
}

void prompt_glyph_debug(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t sp = reg_word(ctx->r29);
    prompt_glyph_list_start = reg_word(ctx->r4);
    prompt_glyph_code = guest<uint8_t>(rdram, sp + 439);
    // The two values above must be recorded before this return: prompt_glyph_fix needs them even
    // when the debug switch is off.
    if (!prompt_debug.is_set()) return;
    std::printf("[prompt] %.2fs char %02X pen %.1f %.1f w %d h %d scale %.3f alpha %d\n", vi_seconds(),
                prompt_glyph_code, ctx->f20.fl, ctx->f22.fl, guest<int16_t>(rdram, sp + 418),
                guest<int16_t>(rdram, sp + 420), read_guest_float(rdram, sp, 264), guest<uint8_t>(rdram, sp + 422));
}

void prompt_glyph_fix(uint8_t* rdram, recomp_context* ctx) {
    // Asked before the early returns, so that a change back to the controller restores the
    // textures even when this character is no picture glyph.
    const uint8_t kind = prompt_art_active(rdram);
    const uint32_t start = prompt_glyph_list_start;
    // Cleared so that one recorded position serves one glyph; a later call without a new record
    // returns below.
    prompt_glyph_list_start = 0;
    const uint32_t code = prompt_glyph_code;
    if (start == 0 || code < first_picture_glyph || code >= first_picture_glyph + prompt_picture_count) return;

    // Only commands inside the game's RAM are read.
    const uint32_t end = static_cast<uint32_t>(
        std::min<uint64_t>({reg_word(ctx->r2), uint64_t{start} + glyph_scan_limit, game_ram_end}));
    uint32_t texture = 0, texels = 0;
    bool found_texture = false, found_load = false;
    // Commands are 8 bytes, so the limit allows 128 of them. A start below RAM skips the loop, and
    // the found_texture test below then returns.
    for (uint32_t at = start; start >= game_ram_start && at < end && uint64_t{at} + 8 <= game_ram_end; at += 8) {
        const uint32_t opcode = guest<uint32_t>(rdram, at) >> 24, w1 = guest<uint32_t>(rdram, at + 4);
        // Only the first command of each kind counts; later ones in the same stretch are ignored.
        if (opcode == set_texture_image && !found_texture) {
            texture = w1;
            found_texture = true;
        } else if (opcode == load_block && !found_load) {
            // The field holds the index of the last texel: 1023 for a 32 by 32 picture, hence 1024
            // texels.
            texels = ((w1 >> 12) & 0xFFF) + 1;
            found_load = true;
        }
    }
    // Code 168 is row 0 and code 170 is row 2, C-Left.
    const int row = static_cast<int>(code - first_picture_glyph);
    const PromptPictureRow& r = prompt_picture_rows()[static_cast<size_t>(row)];
    // An address below 0x80000000, such as a segmented one, is refused here as well.
    if (kind == prompt_device_controller || !found_texture || !texture_in_game_ram(texture, row)) return;
    // A load of another size isn't this row's picture, and a marker over it would spoil other
    // data.
    if (texels != static_cast<uint32_t>(r.width * r.height)) return;
    apply_prompt_marker(rdram, texture, row);
}

void install_prompt_hooks() {
    game::hooks::prompt_asset_fix.install(prompt_asset_fix);
    game::hooks::prompt_glyph_debug.install(prompt_glyph_debug);
    game::hooks::prompt_glyph_fix.install(prompt_glyph_fix);
}

// Forgets the saved texels without writing them back, so markers still in RAM stay there.
void reset_prompt_markers() {
    prompt_saved_textures.clear();
    prompt_glyph_list_start = 0;
    prompt_glyph_code = 0;
    prompt_art_device.store(prompt_device_controller);
}

} // namespace fennik
