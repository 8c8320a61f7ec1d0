// Full-screen image passes: the game's free sync slots around a pass's
// rectangles become the screen-pass mode commands, and flagged passes get
// their texture edges fixed.
#include <utility>

#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/host_display_lists.h"
#include "host/hooks/pause_background.h"
#include "host/hooks/widescreen.h"
#include "host/settings/game_clock.h"
#include "widescreen_units.h"

namespace fennik {

namespace {

// Bytes between a mark and the end the rewrite is given; a longer span, over 8192 commands of 8
// bytes, is left untouched.
constexpr uint32_t pass_max_bytes = 0x10000;

// A start of 0 means no pass is marked. The mark hooks set it and screen_pass_rewrite takes it, so
// one mark serves one rewrite at most.
struct PassMark {
    uint32_t start = 0;
    bool fix_texture_edges = false;
};
PassMark mark;

// The top byte is ignored, so 0x80200000 and 0x00200000 count as the same buffer.
bool same_buffer(uint32_t a, uint32_t b) { return ((a ^ b) & 0x00FFFFFF) == 0; }

// Where the mode commands go: the first two free slots before any texture
// rectangle open the pass, the last free slot after the last one closes it.
struct PassSlots {
    uint32_t opening[2] = {0, 0};
    uint32_t closing = 0;
};

// Needs a nonzero start, as last_rect uses 0 for "no rectangle yet". Gives nothing unless two free
// slots precede the first rectangle and one follows the last.
std::optional<PassSlots> find_pass_slots(uint8_t* rdram, uint32_t start, uint32_t end) {
    PassSlots slots;
    uint32_t openings = 0;
    uint32_t last_rect = 0;
    for (uint32_t at = start; at < end; at += 8) {
        const GbiCommand c = read_gbi(rdram, at);
        if (c.opcode() == gbi::texture_rect) {
            last_rect = at;
            // With the loop's own 8 this steps over 24 bytes, so the halves are never read as
            // commands.
            at += 16; // its two halves
        } else if (is_free_sync(c)) {
            // Overwritten at each free slot, even an opening one; the check against last_rect
            // below rejects a slot that no longer follows the rectangles.
            slots.closing = at;
            if (last_rect == 0 && openings < 2) slots.opening[openings++] = at;
        }
    }
    if (openings < 2 || last_rect == 0 || slots.closing < last_rect) return std::nullopt;
    return slots;
}

} // namespace

void widescreen_units::reset_screen_pass_marks() { mark = PassMark{}; }

void screen_pass_mark_start(uint8_t* rdram, recomp_context* ctx) {
    pause_probe(rdram, ctx, 2);
    const uint32_t start = reg_word(ctx->r4);
    mark = PassMark{start, false};
    // A pass on the frame the game is drawing is left as it is.
    const uint32_t drawn = game::read_u32(rdram, game_ram::drawn_frame_buffer);
    // With no drawn buffer to compare against, the mark set above stands.
    if (drawn == 0) return;
    const bool after_color_image = game::in_ram(start - 16, 8) &&
                                   read_gbi(rdram, start - 16).opcode() == gbi::set_color_image &&
                                   same_buffer(read_gbi(rdram, start - 16).w1, drawn);
    if (reg_word(ctx->r5) == drawn || after_color_image) mark = PassMark{};
}

void screen_pass_mark_flagged(uint8_t*, recomp_context* ctx) { mark = PassMark{reg_word(ctx->r4), true}; }

void screen_pass_rewrite(uint8_t* rdram, recomp_context* ctx) {
    // Taken before the checks, so a pass turned down here cannot leave its mark for a later call.
    const PassMark taken = std::exchange(mark, PassMark{});
    const uint32_t end = reg_word(ctx->r2);
    if (taken.start == 0 || taken.start >= end || end - taken.start > pass_max_bytes ||
        !game::in_ram(taken.start, end - taken.start)) {
        return;
    }
    if (taken.fix_texture_edges) {
        screen_pass_fix_texture_edges(rdram, taken.start, end);
    } else if (pause_background_rewrite(rdram, taken.start, end)) {
        return;
    }
    // The three slots are found before the first write: a pass gets the whole set of mode commands
    // or none.
    const std::optional<PassSlots> slots = find_pass_slots(rdram, taken.start, end);
    if (!slots) return;
    const uint32_t mode = taken.fix_texture_edges || pause_fix_latched() ? 1 : 3;
    for (auto [at, command] : {std::pair{slots->opening[0], extended_enable},
                               std::pair{slots->opening[1], screen_pass_mode(mode)},
                               std::pair{slots->closing, screen_pass_mode(0)}}) {
        write_gbi(rdram, &at, command);
    }
}

void screen_pass_fix_texture_edges(uint8_t* rdram, uint32_t start, uint32_t end) {
    constexpr uint32_t pattern[8] = {gbi::set_texture_image, gbi::set_tile,     gbi::load_tile,
                                     gbi::set_tile,          gbi::set_tile_size, gbi::texture_rect,
                                     gbi::texture_rect_origin, gbi::texture_rect_steps};
    if (!game::in_ram(start, end - start)) return;
    // A group can begin at any command, so a mismatch moves on by 8 bytes and a match by its full
    // 64.
    for (uint32_t p = start; p + 64 <= end;) {
        GbiCommand c[8];
        bool found = true;
        for (uint32_t k = 0; k < 8 && found; k++) {
            c[k] = read_gbi(rdram, p + 8 * k);
            found = c[k].opcode() == pattern[k];
        }
        if (!found) {
            p += 8;
            continue;
        }
        const int32_t width = static_cast<int32_t>(c[0].w0 & 0xFFF) + 1;
        int32_t ulx = static_cast<int32_t>((c[5].w1 >> 12) & 0xFFF), uly = static_cast<int32_t>(c[5].w1 & 0xFFF);
        int32_t lrx = static_cast<int32_t>((c[5].w0 >> 12) & 0xFFF), lry = static_cast<int32_t>(c[5].w0 & 0xFFF);
        // Coordinates are in quarter pixels: the rectangle must start inside the image's width and
        // be more than one pixel wide and high.
        if (ulx < width * 4 && ulx + 4 < lrx && uly + 4 < lry) {
            if (lrx > width * 4) {
                lrx = width * 4;
                // For a 320 wide image the rectangle ends at 1280 at most and the load's last
                // column at 1276.
                const uint32_t load_right = (c[2].w1 >> 12) & 0xFFF;
                const auto limit = static_cast<uint32_t>((width - 1) * 4);
                if (load_right > limit) c[2].w1 = (c[2].w1 & ~0x00FFF000u) | limit << 12;
            }
            // Uses ulx before it may become 0 below: from 4 to 1280 the tile's right edge is 1272.
            c[4].w1 = (c[4].w1 & 0x07000000) | static_cast<uint32_t>(lrx - ulx - 4) << 12 |
                      static_cast<uint32_t>(lry - uly - 4);
            // A gap of up to two pixels at the left is closed by starting at 0. s moves back 8 per
            // quarter pixel, one texel a pixel: ulx 8 takes s from 0 to 0xFFC0, which is -64, and
            // the clamp repeats the edge texel there.
            if (ulx >= 1 && ulx <= 8) {
                const uint32_t s = ((c[6].w1 >> 16) - static_cast<uint32_t>(ulx) * 8) & 0xFFFF;
                c[6].w1 = s << 16 | (c[6].w1 & 0xFFFF);
                c[3].w1 |= 1u << 9; // clamp in s
                ulx = 0;
            }
            c[5] = {(c[5].w0 & 0xFF000000) | static_cast<uint32_t>(lrx) << 12 | static_cast<uint32_t>(lry),
                    (c[5].w1 & 0xFF000000) | static_cast<uint32_t>(ulx) << 12 | static_cast<uint32_t>(uly)};
            uint32_t cursor = p;
            write_gbi(rdram, &cursor, c);
        }
        p += 64;
    }
}

} // namespace fennik
