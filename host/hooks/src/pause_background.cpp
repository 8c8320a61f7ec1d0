/*
 * Redraws the frozen frame behind the pause screen as filtered tiles and repairs its outer columns
 * when the wide fix was active. Arming publishes the wide factor for a limited number of tracking
 * calls. If the first paused frame comes in that time, the snapshot hook latches the fix for the
 * whole pause, and the next paused frame disarms it. The latch then allows the edge repair and
 * chooses the pass mode of the rewritten display list. Leaving the pause clears it.
 */
#include "host/hooks/pause_background.h"

#include <algorithm>
#include <atomic>

#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/host_display_lists.h"
#include "host/hooks/wide_factor.h"
#include "host/settings/game_clock.h"
#include "prism/host_values.h"
#include "widescreen_units.h"

namespace fennik {

namespace {

constexpr uint32_t pause_frame_counter = 0x80082F90; // byte: 0 on the first paused frame
constexpr uint32_t shown_frame_buffer = 0x800BE9C4;  // word
constexpr int32_t arm_frames = 12;
constexpr int32_t max_width = 640, max_height = 480;
// With a border pixel on each side, a tile is 64 by 30 pixels of 2 bytes, 3840 bytes in all, which
// fits the 4096 bytes of texture memory. The 80 bytes are the ten commands of write_tile and must
// change with them.
constexpr int32_t band_lines = 28, tile_pixels = 62, tile_bytes = 80;

std::atomic<bool> paused{false};
// Armed covers the wait for a pause and the first paused frame. Latched remembers that the pause
// began armed and outlives the disarming.
std::atomic<bool> armed{false};
std::atomic<bool> latched{false};
std::atomic<int32_t> countdown{0};
// The game thread's alone.
HostListRing pool{game_ram::pause_background_pool, game_ram::pause_background_pool_size};

// The renderer narrows the frozen frame's 3D views by the wide factor of the
// arming while the fix is armed.
void pause_fix_disarm() {
    armed = false;
    Prism::host_values::wide_pause_factor.store(0.0f, std::memory_order_relaxed);
}

bool game_paused(uint8_t* rdram) { return game::read_u8(rdram, game_ram::pause_byte) != 0; }

// The commands that copy one band-and-column tile of the frozen frame: a
// load one pixel wider on each side where the frame allows, so the filter
// has neighbours, and the tile's rectangle at its own place.
void write_tile(uint8_t* rdram, uint32_t* cursor, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, uint32_t w,
                uint32_t h) {
    // x1 and y1 lie just past the tile, so they are already the neighbours on the far side:
    // columns 62 to 123 load 61 to 124.
    const uint32_t ls = x0 > 0 ? x0 - 1 : 0, le = std::min(x1, w - 1);
    const uint32_t lt = y0 > 0 ? y0 - 1 : 0, lb = std::min(y1, h - 1);
    // Row length in 8-byte words, rounded up: 64 pixels give (63 * 2 + 9) / 8 = 16.
    const uint32_t line = ((le - ls) * 2 + 9) / 8;
    // Coordinates are in quarter pixels in 12-bit fields. The limit of 640 gives 2560, which still
    // fits.
    const uint32_t upper_left = (ls * 4) << 12 | lt * 4, lower_right = (le * 4) << 12 | lb * 4;
    // The texture coordinates start at the tile's place in the whole frame, not at 0, because the
    // tile size is set in those same coordinates.
    const GbiCommand tile[10] = {
        {0xF5100000 | line << 9, 0x07080200},
        gbi::load_sync,
        {0xF4000000 | upper_left, 0x07000000 | lower_right},
        gbi::pipe_sync,
        {0xF5100000 | line << 9, 0x00080200},
        {0xF2000000 | upper_left, lower_right},
        {0xE4000000 | (x1 * 4) << 12 | y1 * 4, (x0 * 4) << 12 | y0 * 4},
        {0xE1000000, (x0 * 32) << 16 | y0 * 32},
        {0xF1000000, 0x04000400},
        gbi::pipe_sync,
    };
    write_gbi(rdram, cursor, tile);
}

} // namespace

void widescreen_units::reset_pause_background() {
    pause_fix_disarm();
    paused = latched = false;
    countdown = 0;
    pool.reset();
}

void widescreen_pause_arm() {
    const float factor = wide_factor();
    // Once paused, the first frame has already decided the latch, so arming would come too late.
    if (paused || factor <= 1.0f) return;
    countdown = arm_frames;
    Prism::host_values::wide_pause_factor.store(factor, std::memory_order_relaxed);
    armed = true;
}

void pause_state_track(uint8_t* rdram) {
    const bool now_paused = game_paused(rdram);
    paused = now_paused;
    if (!now_paused) latched = false;
    // fetch_sub returns the old count, so the twelfth call after arming disarms. During a pause
    // the count runs on, but this line waits for the pause to end.
    if (armed && countdown.fetch_sub(1) <= 1 && !now_paused) pause_fix_disarm();
}

void pause_snapshot_hook(uint8_t* rdram, recomp_context* ctx) {
    pause_probe(rdram, ctx, 1);
    if (!game_paused(rdram)) return;
    if (game::read_u8(rdram, pause_frame_counter) == 0) {
        // Decided on this frame alone, so arming or disarming later can't change how the rest of
        // the pause is drawn.
        latched = armed.load();
    } else if (armed) {
        pause_fix_disarm();
    }
}

void pause_background_edges(uint8_t* rdram, recomp_context* ctx) {
    pause_probe(rdram, ctx, 3);
    const uint32_t frame = reg_word(ctx->r4);
    if (!latched || frame != game::read_u32(rdram, shown_frame_buffer)) return;
    const int32_t w = game::read_s32(rdram, game_ram::screen_width);
    const int32_t h = game::read_s32(rdram, game_ram::screen_height);
    // The size comes from game memory and is checked before it is used to walk the frame.
    if (w < 9 || w > max_width || h < 1 || h > max_height) return;
    const auto row_bytes = static_cast<uint32_t>(w) * 2;
    if (!game::in_ram(frame, row_bytes * static_cast<uint32_t>(h))) return;
    for (uint32_t row = frame; row < frame + row_bytes * static_cast<uint32_t>(h); row += row_bytes) {
        // Byte 4 is the third pixel, which is copied over the first two. On the right, the third
        // from last does the same: in a row of 320, pixel 317 fills 318 and 319.
        const uint16_t left = game::read_u16(rdram, row + 4);
        const uint16_t right = game::read_u16(rdram, row + row_bytes - 6);
        game::write_u16(rdram, row, left);
        game::write_u16(rdram, row + 2, left);
        game::write_u16(rdram, row + row_bytes - 4, right);
        game::write_u16(rdram, row + row_bytes - 2, right);
    }
}

// Every check comes before the first write, so a false return leaves the game's list as it was.
bool pause_background_rewrite(uint8_t* rdram, uint32_t start, uint32_t end) {
    const uint32_t fb = game::read_u32(rdram, shown_frame_buffer);
    if (fb == 0 || start >= end || !game::in_ram(start, end - start)) return false;
    const uint32_t mode = latched ? 1 : wide_factor() > 1.0f ? 3 : 0;

    // The pass's set-up up to its first texture image, which must come
    // before any rectangle or load.
    uint32_t other_mode = 0, image = 0;
    for (uint32_t at = start; at < end && image == 0; at += 8) {
        const uint32_t op = game::read_u32(rdram, at) >> 24;
        if (op == gbi::other_mode) other_mode = at;
        if (op == gbi::texture_rect || op == gbi::load_tile) return false;
        if (op == gbi::set_texture_image) image = at;
    }
    if (image == 0 || other_mode == 0) return false;
    const GbiCommand set_image = read_gbi(rdram, image);
    const int32_t w = game::read_s32(rdram, game_ram::screen_width);
    const int32_t h = game::read_s32(rdram, game_ram::screen_height);
    const bool rgba16 = ((set_image.w0 >> 21) & 7) == 0 && ((set_image.w0 >> 19) & 3) == 2;
    // Only the low 24 bits of the address count, so 0x80100000 and 0x00100000 match. The command
    // holds the width minus one, 319 for a width of 320.
    if (!rgba16 || ((set_image.w1 ^ fb) & 0x00FFFFFF) != 0 || static_cast<int32_t>(set_image.w0 & 0xFFF) + 1 != w ||
        w > max_width || h < 1 || h > max_height) {
        return false;
    }

    const auto width = static_cast<uint32_t>(w), height = static_cast<uint32_t>(h);
    // Both divisions round up: 320 by 240 gives 6 columns and 9 bands, so 54 tiles and 4320 bytes.
    const uint32_t bands = (height + band_lines - 1) / band_lines;
    const uint32_t columns = (width + tile_pixels - 1) / tile_pixels;
    // The 56 bytes are for the fixed commands around the tiles and for the image command itself,
    // which image - start leaves out.
    const uint32_t required = columns * bands * tile_bytes + 56 + (image - start);
    if (required > pool.size()) return false;

    const uint32_t list = pool.take(required);
    uint32_t cursor = list;
    write_gbi(rdram, &cursor, extended_enable);
    write_gbi(rdram, &cursor, screen_pass_mode(mode));
    for (uint32_t at = start; at <= image; at += 8) {
        GbiCommand c = read_gbi(rdram, at);
        if (at == other_mode) c.w0 = (c.w0 & ~(1u << 12)) | 1u << 13; // bilinear filtering
        write_gbi(rdram, &cursor, c);
    }
    for (uint32_t y0 = 0; y0 < height; y0 += band_lines) {
        const uint32_t y1 = y0 + std::min<uint32_t>(band_lines, height - y0);
        for (uint32_t x0 = 0; x0 < width; x0 += tile_pixels) {
            write_tile(rdram, &cursor, x0, x0 + std::min<uint32_t>(tile_pixels, width - x0), y0, y1, width, height);
        }
    }
    write_gbi(rdram, &cursor, screen_pass_mode(0));
    write_gbi(rdram, &cursor, branch_to(end));
    uint32_t at_start = start;
    // Written last, since it overwrites set-up commands that had to be copied first. The list's
    // own branch to end then skips the rest of the old pass.
    write_gbi(rdram, &at_start, branch_to(list));
    return true;
}

bool pause_fix_latched() { return latched; }
bool pause_fix_armed() { return armed; }

} // namespace fennik
