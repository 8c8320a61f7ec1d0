// The frame's extended enable, the 2D elements and effect rectangles written
// as extended rectangles, and the HUD sprite clamp.
#include <algorithm>
#include <cmath>

#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/fps_counter.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/host_display_lists.h"
#include "host/hooks/matrix_groups.h"
#include "host/hooks/wide_factor.h"
#include "host/hooks/widescreen.h"
#include "prism/frame/workload.h"
#include "widescreen_units.h"

namespace fennik {

namespace {

constexpr int32_t max_clamp_shift = 0x2000;

// Carries facts between hooks that run at different points of one frame. extended_enabled holds
// from the enable command until the next frame start.
struct FrameState {
    bool extended_enabled = false;
    bool motion_blur = false;
    // The HUD sprite drawer's list position and the whole pixels its sprite
    // was moved right by.
    uint32_t clamp_position = 0;
    int32_t clamp_shift = 0;
};
FrameState state;

// The in-place rewrites need both: a wide window, and the enable command already written into this
// frame's list.
bool widening() { return state.extended_enabled && wide_factor() > 1.0f; }

// Replaces the three commands at `at` in place.
void replace_in_place(uint8_t* rdram, uint32_t at, const std::array<GbiCommand, 3>& commands) {
    write_gbi(rdram, &at, commands);
}

} // namespace

void widescreen_units::reset_frame_state() { state = FrameState{}; }

bool extended_gbi_enabled() { return state.extended_enabled; }

void motion_blur_pass_mark() { state.motion_blur = true; }

void widescreen_frame_start(uint8_t* rdram, recomp_context*) {
    state.extended_enabled = false;
    fps_frame_count();
    matrix_group_frame_advance();
    // Hands over the mark gathered since the previous frame start, then clears it, so a motion
    // blur pass affects one hint only.
    Prism::setGameFrameHint(state.motion_blur ? game::read_u32(rdram, game_ram::drawn_frame_buffer) : 0);
    state.motion_blur = false;
}

void widescreen_enable_extended_gbi(uint8_t* rdram, recomp_context* ctx) {
    // Two 8-byte commands before the list position in r2. The enable command replaces a pipe sync
    // there and nothing else; if another command is found, extended_enabled stays false and the
    // in-place rewrites leave the game's rectangles alone.
    const uint32_t at = reg_word(ctx->r2) - 16;
    if (!game::in_ram(at, 8) || read_gbi(rdram, at) != gbi::pipe_sync) return;
    uint32_t cursor = at;
    write_gbi(rdram, &cursor, extended_enable);
    state.extended_enabled = true;
}

void widescreen_emit_enable(uint8_t* rdram, recomp_context* ctx) {
    // The cursor is a local copy: r2 does not advance and extended_enabled is not set here.
    uint32_t cursor = reg_word(ctx->r2);
    if (!game::in_ram(cursor, 8)) return;
    write_gbi(rdram, &cursor, extended_enable);
}

void widescreen_emit_rect(uint8_t* rdram, recomp_context* ctx) {
    uint32_t cursor = reg_word(ctx->r2);
    // Room for the three commands, 24 bytes, is checked first. On failure neither the list nor the
    // stored position changes.
    if (!game::in_ram(cursor, 24)) return;
    const uint32_t sp = reg_word(ctx->r29);
    // The corners lie on the game's stack as floats and are truncated, while the texture values
    // further down are read as integer words.
    const auto corner = [&](int32_t offset) { return truncate_to_int(read_guest_float(rdram, sp, offset)); };
    const auto word = [&](uint32_t offset) { return static_cast<int32_t>(game::read_u32(rdram, sp + offset)); };
    const TextureRect rect{.tile = 0,
                           .ulx = corner(188),
                           .uly = corner(184),
                           .lrx = corner(180),
                           .lry = corner(176),
                           .s = word(152),
                           .t = word(148),
                           .dsdx = word(144),
                           .dtdy = word(140)};
    write_gbi(rdram, &cursor, extended_texture_rect(rect));
    // Stores the position after the new commands in the game's stack slot, so that its next
    // command follows them instead of overwriting them.
    game::write_u32(rdram, sp + 256, cursor);
}

void widescreen_offscreen_rect(uint8_t* rdram, recomp_context* ctx) {
    if (!widening()) return;
    const uint32_t sp = reg_word(ctx->r29);
    const auto corner = [&](int32_t offset) { return truncate_to_int(read_guest_float(rdram, sp, offset)); };
    const int32_t ulx = corner(96), uly = corner(92);
    // Only a rectangle that starts beyond the left or top edge needs replacing.
    if (ulx >= 0 && uly >= 0) return;
    const uint32_t at = reg_word(ctx->r12) - 8;
    std::array<GbiCommand, 3> game_commands;
    // The three commands must be recognised as a texture rectangle before 24 bytes of the list are
    // overwritten.
    if (!copy_game_commands(rdram, at, at + 24, game_commands) || !texture_rect_at(game_commands)) return;
    // The game clamped the corners at 0 and advanced the texture origin; the
    // extended rectangle is drawn unclipped from the origin it had before.
    const TextureRect rect{.tile = 0,
                           .ulx = ulx,
                           .uly = uly,
                           .lrx = corner(88),
                           .lry = corner(84),
                           .s = static_cast<int32_t>(reg_word(ctx->r13)),
                           .t = static_cast<int32_t>(reg_word(ctx->r31)),
                           .dsdx = static_cast<int32_t>(reg_word(ctx->r11)),
                           .dtdy = static_cast<int32_t>(reg_word(ctx->r10))};
    replace_in_place(rdram, at, extended_texture_rect(rect));
}

void avoid_small_scale(uint8_t*, recomp_context* ctx) {
    for (float* factor : {&ctx->f0.fl, &ctx->f2.fl}) {
        // Covers zero and negative fractions too: 0.25, 0 and -0.5 all become 1, while -1 and 1
        // stay.
        if (*factor > -1.0f && *factor < 1.0f) *factor = 1.0f;
    }
}

void widescreen_texrect_clamp_begin(uint8_t* rdram, recomp_context* ctx) {
    // Cleared before the test, so that widescreen_texrect_clamp_end finds a position of 0 and does
    // nothing when the picture is not widened.
    state.clamp_position = 0;
    state.clamp_shift = 0;
    if (!widening()) return;
    state.clamp_position = game::read_u32(rdram, reg_word(ctx->r29) + 0x88);
    const float x = ctx->f12.fl;
    // Moves the sprite right by whole pixels so that its fraction survives: x = -20.5 gives a
    // shift of ceil(28.5) = 29 and a new x of 8.5. The end hook takes the shift off again.
    if (x < 8.0f) {
        // Bounded so that no sprite, however far left, overflows the corners.
        state.clamp_shift = std::min(truncate_to_int(std::ceil(8.0f - x)), max_clamp_shift);
        ctx->f12.fl = x + static_cast<float>(state.clamp_shift);
    }
}

void widescreen_texrect_clamp_end(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mark = state.clamp_position;
    const int32_t shift = state.clamp_shift;
    // The mark is used up before any check can return, so it cannot be applied to a later sprite.
    state.clamp_position = 0;
    state.clamp_shift = 0;
    const uint32_t end = reg_word(ctx->r2);
    // 24 bytes is one rectangle of three commands, and 64 is the eight commands that fit in the
    // array below.
    if (mark == 0 || end < mark || end - mark < 24 || end - mark > 64) return;
    std::array<GbiCommand, 8> written;
    const std::optional<size_t> count = copy_game_commands(rdram, mark, end, written);
    if (!count) return;
    for (size_t i = 0; i + 3 <= *count; i++) {
        std::optional<TextureRect> rect = texture_rect_at(std::span(written).subspan(i, 3));
        if (!rect) continue;
        if (rect->lrx < rect->ulx) {
            // Corners count quarter pixels: a right edge of 4100 is read back as 4, and adding
            // 4096 restores it.
            rect->lrx += 4096; // the right edge passed the 12-bit range
        } else if (shift == 0) {
            // Neither moved nor wrapped, so the game's own rectangle is already right.
            return;
        }
        // Four units to the pixel: for the shift of 29, a left edge of 34 (8.5 pixels) becomes 34
        // - 116 = -82, which is -20.5 pixels. Only the first rectangle found is rewritten.
        rect->ulx -= shift * 4;
        rect->lrx -= shift * 4;
        replace_in_place(rdram, mark + static_cast<uint32_t>(8 * i), extended_texture_rect(*rect));
        return;
    }
}

} // namespace fennik
