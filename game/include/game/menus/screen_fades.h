#pragma once
// Per-view colour washes: a fade channel per view whose level runs from 0 to
// 255 (fade-out, the view becomes the colour) or back (fade-in) over a
// number of ticks, a flat tint per view for a number of ticks, and one
// screen pulse over view 0 whose opacity follows a sine wave. The frame
// logic counts them down, the per-view overlay pass draws tint then fade,
// the full-screen pass draws the pulse.
#include "game/kit.h"

namespace game {

// FadeChannels, one channel per view (c = 0..3), as parallel arrays.
namespace fade_state {
inline constexpr vaddr colour = 0x800DDDA0;    // 3 bytes per channel: red, green, blue
inline constexpr vaddr kind = 0x800DDDAC;      // s8: 0 fade-in, other fade-out
inline constexpr vaddr timer = 0x800DDDB0;     // s32 ticks since the start
inline constexpr vaddr override = 0x800DDDC0;  // byte: when not 0, the level
inline constexpr vaddr duration = 0x800DDE28;  // s32 ticks; 0 = at once
} // namespace fade_state

// ScreenTint, one per view (v = 0..3).
namespace tint_state {
inline constexpr vaddr colour = 0x800DDD90;  // 3 bytes per view
inline constexpr vaddr alpha = 0x800DDD9C;   // byte per view
inline constexpr vaddr frames = 0x800DDE10;  // u16 ticks left per view; 0 = none
} // namespace tint_state

// ScreenPulse, one for the screen.
namespace pulse_state {
inline constexpr vaddr speed = 0x800DDD88;         // byte: phase step per tick, 256ths of a turn
inline constexpr vaddr angle = 0x800DDD89;         // byte: phase
inline constexpr vaddr colour_index = 0x800DDD8A;  // byte: entry of pulse_colours
inline constexpr vaddr alpha = 0x800DDD8B;         // byte: peak opacity
inline constexpr vaddr wave = 0x800DDD8C;          // byte: not 0, the opacity follows the wave
inline constexpr vaddr timer = 0x800DDE08;         // u16 ticks left; 0 = none
} // namespace pulse_state

// Game data: 6 bytes per entry, a first and a second colour (r, g, b each).
inline constexpr vaddr pulse_colours = 0x8008D010;

// Views whose channels the per-view arrays hold.
inline constexpr uint32_t screen_fx_views = 4;
// The views on the screen (last_view_index + 1), at most the four the
// arrays hold.
uint32_t screen_fx_view_count(uint8_t* rdram);

// (red, green, blue, duration, sp+0x10 kind, sp+0x14 channel): a repeat of
// a finished fade of the same kind changes nothing.
RECOMP_FUNC void fade_start(uint8_t* rdram, recomp_context* ctx);
// (channel) -> level 0..255.
RECOMP_FUNC void fade_level(uint8_t* rdram, recomp_context* ctx);
// (channel) -> 1 when the level is 255.
RECOMP_FUNC void fade_is_full(uint8_t* rdram, recomp_context* ctx);
// (channel) -> 1 when the timer has reached the duration.
RECOMP_FUNC void fade_is_done(uint8_t* rdram, recomp_context* ctx);
// (channel): the timer moves on by this frame's ticks.
RECOMP_FUNC void fade_tick(uint8_t* rdram, recomp_context* ctx);
// (list, channel) -> list: the view covered at the fade's level.
RECOMP_FUNC void fade_draw(uint8_t* rdram, recomp_context* ctx);
// () -> 1 when every view shows a fade or an iris.
RECOMP_FUNC void fade_all_views_active(uint8_t* rdram, recomp_context* ctx);

// (red, green, blue, alpha, sp+0x10 ticks, sp+0x14 view).
RECOMP_FUNC void screen_tint_set(uint8_t* rdram, recomp_context* ctx);
// (list, view) -> list.
RECOMP_FUNC void screen_tint_draw(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void screen_tint_tick(uint8_t* rdram, recomp_context* ctx);
// (colour index, ticks, phase step, alpha, sp+0x10 wave flag).
RECOMP_FUNC void screen_pulse_start(uint8_t* rdram, recomp_context* ctx);
// (list) -> list: over view 0.
RECOMP_FUNC void screen_pulse_draw(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void screen_pulse_tick(uint8_t* rdram, recomp_context* ctx);

} // namespace game
