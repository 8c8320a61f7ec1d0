/*
 * Keeps three kinds of coloured overlay in game memory: a fade per channel, a tint per view and
 * one pulse. Start and set routines write the state, tick routines move it on by frame_ticks, and
 * draw routines read it and append a filled rectangle to the list in r4. Drawing never advances a
 * timer, so an overlay lasts until its tick has run often enough. Each draw returns the end of the
 * list in r2, which is the address it was given when there is nothing to show.
 */
#include "game/menus/screen_fades.h"

#include "game/division.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/hud/angles.h"
#include "game/kernel/scheduler.h"
#include "game/menus/iris.h"
#include "game/menus/screen_rects.h"
#include "game/kit.h"

namespace game {

// Turns the last view's index into a count: -1 gives 0, 0 gives 1, and anything larger is capped
// at screen_fx_views, so loops over the result stay within the per-view arrays.
uint32_t screen_fx_view_count(uint8_t* rdram) {
    const int32_t last = read_s32(rdram, last_view_index);
    if (last < 0) return 0;
    return last >= static_cast<int32_t>(screen_fx_views) ? screen_fx_views : static_cast<uint32_t>(last) + 1;
}

namespace {

// Colours are packed three bytes to a channel, while timers and durations are whole words. The
// index is used as it comes.
vaddr fade_colour_at(uint32_t c) { return fade_state::colour + 3 * c; }
vaddr fade_timer_at(uint32_t c) { return fade_state::timer + 4 * c; }
vaddr fade_duration_at(uint32_t c) { return fade_state::duration + 4 * c; }

int32_t level_of(uint8_t* rdram, recomp_context* ctx, uint32_t c) { return S32(fn::fade_level(rdram, ctx, c)); }

// viewport_fill_rect over view with alpha and the three colour bytes at rgb.
vaddr fill_view(uint8_t* rdram, recomp_context* ctx, vaddr list, uint32_t alpha, vaddr rgb, uint32_t view) {
    return U32(fn::viewport_fill_rect(rdram, ctx, into(list), alpha, read_u8(rdram, rgb), read_u8(rdram, rgb + 1),
                                      read_u8(rdram, rgb + 2), view));
}

} // namespace

// Takes red, green and blue, a duration, and then the kind and the channel from the stack.
RECOMP_FUNC void fade_start(uint8_t* rdram, recomp_context* ctx) {
    const int32_t duration = S32(ctx->r7);
    const int8_t kind = static_cast<int8_t>(arg_word(rdram, ctx, 4));
    const uint32_t c = arg_word(rdram, ctx, 5);
    // A request for the kind that has already finished is ignored, colour included, so a caller
    // may ask every frame without restarting the fade. While the fade is still running, or a level
    // is forced, the same request starts it again from zero.
    const bool repeat = kind == read_s8(rdram, fade_state::kind + c) &&
                        read_s32(rdram, fade_timer_at(c)) >= read_s32(rdram, fade_duration_at(c)) &&
                        read_u8(rdram, fade_state::override + c) == 0;
    if (repeat) return;
    write_u8(rdram, fade_colour_at(c), static_cast<uint8_t>(ctx->r4));
    write_u8(rdram, fade_colour_at(c) + 1, static_cast<uint8_t>(ctx->r5));
    write_u8(rdram, fade_colour_at(c) + 2, static_cast<uint8_t>(ctx->r6));
    write_u32(rdram, fade_duration_at(c), U32(duration));
    write_u32(rdram, fade_timer_at(c), 0);
    write_u8(rdram, fade_state::kind + c, static_cast<uint8_t>(kind));
    // Ends any forced level, which would otherwise hide the new fade from fade_level.
    write_u8(rdram, fade_state::override + c, 0);
}

RECOMP_FUNC void fade_level(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t c = U32(ctx->r4);
    // A forced level replaces the computed one. Zero stands for no override, so a level of 0
    // cannot be forced.
    const uint8_t forced = read_u8(rdram, fade_state::override + c);
    if (forced != 0) {
        ctx->r2 = forced;
        return;
    }
    const int32_t duration = read_s32(rdram, fade_duration_at(c));
    // Scales elapsed time to 0..255. With a timer of 15 and a duration of 60 this is 3825 / 60 =
    // 63, so kind 0 returns 192 and other kinds return 63.
    int32_t level = div_or(low32(int64_t{read_s32(rdram, fade_timer_at(c))} * 255), duration, 255);
    // The timer can run past the duration, so the level is capped before it is inverted; otherwise
    // kind 0 would go negative.
    if (level > 255) level = 255;
    // Kind 0 starts fully covered and clears; any other kind starts clear and fills up.
    ctx->r2 = read_s8(rdram, fade_state::kind + c) == 0 ? 255 - level : level;
}

RECOMP_FUNC void fade_is_full(uint8_t* rdram, recomp_context* ctx) {
    // Uses the level, not the timer, so a forced 255 counts as full, and a fade of kind 0 is full
    // at its start, not at its end.
    ctx->r2 = level_of(rdram, ctx, U32(ctx->r4)) == 255 ? 1 : 0;
}

RECOMP_FUNC void fade_is_done(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t c = U32(ctx->r4);
    // Looks at the timer alone and ignores a forced level. A duration of zero is done at once.
    ctx->r2 = read_s32(rdram, fade_timer_at(c)) >= read_s32(rdram, fade_duration_at(c)) ? 1 : 0;
}

RECOMP_FUNC void fade_tick(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t c = U32(ctx->r4);
    const int32_t timer = read_s32(rdram, fade_timer_at(c));
    if (timer != read_s32(rdram, fade_duration_at(c))) {
        // Whole frames are added, so the timer may step over the duration: 58 plus 4 gives 62 out
        // of 60. Code that reads it must not expect the two to be equal.
        write_u32(rdram, fade_timer_at(c), U32(low32(int64_t{timer} + read_s32(rdram, frame_ticks))));
    }
}

RECOMP_FUNC void fade_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const uint32_t c = U32(ctx->r5);
    const int32_t level = level_of(rdram, ctx, c);
    // The channel number also selects the view that is filled.
    ctx->r2 = reg_of(level == 0 ? list : fill_view(rdram, ctx, list, U32(level), fade_colour_at(c), c));
}

RECOMP_FUNC void fade_all_views_active(uint8_t* rdram, recomp_context* ctx) {
    uint32_t covered = 0;
    const uint32_t views = screen_fx_view_count(rdram);
    for (uint32_t v = 0; v < views; v++) {
        // A view counts once, whether a fade, a closing iris or both cover it.
        if (level_of(rdram, ctx, v) > 0 || read_f32(rdram, iris_state::closure + 4 * v) > 0.0f) covered++;
    }
    // The comparison uses the uncapped view count, so with more views than screen_fx_views the
    // answer is 0. A last index of -1 has no views to cover and gives 1.
    ctx->r2 = S32(covered) == read_s32(rdram, last_view_index) + 1 ? 1 : 0;
}

// Replaces the view's tint outright, with no regard to one still showing. The time is kept in 16
// bits and comes from the stack, followed by the view.
RECOMP_FUNC void screen_tint_set(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = arg_word(rdram, ctx, 5);
    write_u8(rdram, tint_state::colour + 3 * v, static_cast<uint8_t>(ctx->r4));
    write_u8(rdram, tint_state::colour + 3 * v + 1, static_cast<uint8_t>(ctx->r5));
    write_u8(rdram, tint_state::colour + 3 * v + 2, static_cast<uint8_t>(ctx->r6));
    write_u8(rdram, tint_state::alpha + v, static_cast<uint8_t>(ctx->r7));
    write_u16(rdram, tint_state::frames + 2 * v, static_cast<uint16_t>(arg_word(rdram, ctx, 4)));
}

RECOMP_FUNC void screen_tint_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const uint32_t v = U32(ctx->r5);
    const uint8_t alpha = read_u8(rdram, tint_state::alpha + v);
    const bool shown = read_u16(rdram, tint_state::frames + 2 * v) != 0 && alpha != 0;
    ctx->r2 = reg_of(shown ? fill_view(rdram, ctx, list, alpha, tint_state::colour + 3 * v, v) : list);
}

RECOMP_FUNC void screen_tint_tick(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t ticks = read_u32(rdram, frame_ticks);
    const uint32_t views = screen_fx_view_count(rdram);
    for (uint32_t v = 0; v < views; v++) {
        const vaddr frames = tint_state::frames + 2 * v;
        const uint32_t left = read_u16(rdram, frames);
        // Stops at zero instead of wrapping: 3 left minus 5 ticks would be stored as 65534 and
        // keep the tint up.
        write_u16(rdram, frames, static_cast<uint16_t>(ticks < left ? left - ticks : 0));
    }
}

RECOMP_FUNC void screen_pulse_start(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, pulse_state::colour_index, static_cast<uint8_t>(ctx->r4));
    write_u16(rdram, pulse_state::timer, static_cast<uint16_t>(ctx->r5));
    write_u8(rdram, pulse_state::speed, static_cast<uint8_t>(ctx->r6));
    write_u8(rdram, pulse_state::alpha, static_cast<uint8_t>(ctx->r7));
    write_u8(rdram, pulse_state::wave, static_cast<uint8_t>(arg_word(rdram, ctx, 4)));
    // A wave starts at sine zero, which is half the peak opacity.
    write_u8(rdram, pulse_state::angle, 0);
}

RECOMP_FUNC void screen_pulse_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const uint8_t peak = read_u8(rdram, pulse_state::alpha);
    if (read_u16(rdram, pulse_state::timer) == 0 || peak == 0) {
        ctx->r2 = reg_of(list);
        return;
    }
    uint32_t alpha = peak;
    if (read_u8(rdram, pulse_state::wave) != 0) {
        fn::byte_angle_sinf(rdram, ctx, read_u8(rdram, pulse_state::angle));
        // Maps the sine from -1..1 to 0..1 before scaling. A peak of 200 gives 0 at the lowest
        // point, 100 at sine zero and 200 at the top. The sine is left in f0, so it must be read
        // before another call can replace it.
        alpha = U32(trunc_w_s(static_cast<float>(peak) * ((ctx->f0.fl + 1.0f) * 0.5f)));
    }
    // Without the wave the colour between the entry's two has no defined
    // mix: the first colour, as with the wave.
    const vaddr colour = pulse_colours + 6 * read_u8(rdram, pulse_state::colour_index);
    // There is one pulse for the whole game, and it is drawn in view 0.
    ctx->r2 = reg_of(fill_view(rdram, ctx, list, alpha, colour, 0));
}

RECOMP_FUNC void screen_pulse_tick(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t left = read_u16(rdram, pulse_state::timer);
    if (left == 0) return;
    const uint32_t ticks = read_u32(rdram, frame_ticks);
    write_u16(rdram, pulse_state::timer, static_cast<uint16_t>(ticks < left ? left - ticks : 0));
    // The angle is a byte and wraps on purpose of the wave: 250 plus a speed of 8 over 2 ticks is
    // 266, stored as 10, and the curve continues without a jump.
    write_u8(rdram, pulse_state::angle,
             static_cast<uint8_t>(read_u8(rdram, pulse_state::angle) + read_u8(rdram, pulse_state::speed) * ticks));
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(fade_start, 0x1517EE40, 0xC0),
    GAME_FUNC(fade_level, 0x1517EF00, 0xAC),
    GAME_FUNC(fade_is_full, 0x1517EFAC, 0x30),
    GAME_FUNC(fade_all_views_active, 0x1517EFDC, 0xB0),
    GAME_FUNC(fade_draw, 0x1517F3A0, 0x6C),
    GAME_FUNC(fade_is_done, 0x1517F40C, 0x3C),
    GAME_FUNC(fade_tick, 0x1517F448, 0x40),
    GAME_FUNC(screen_tint_set, 0x1517F488, 0x50),
    GAME_FUNC(screen_tint_draw, 0x1517F4D8, 0x8C),
    GAME_FUNC(screen_pulse_draw, 0x1517F564, 0x1BC),
    GAME_FUNC(screen_pulse_start, 0x1517F720, 0x3C),
    GAME_FUNC(screen_tint_tick, 0x1517F75C, 0x58),
    GAME_FUNC(screen_pulse_tick, 0x1517F7B4, 0x60),
};
} // namespace

extern const FunctionTable screen_fade_functions = functions;

} // namespace game
