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

// A repeat of a finished fade of the same kind changes nothing.
GAME_ROUTINE(fade_start, 0x1517EE40, void(uint8_t red, uint8_t green, uint8_t blue, int32_t duration, int8_t kind, uint32_t channel));
// -> level 0..255.
GAME_ROUTINE(fade_level, 0x1517EF00, uint32_t(uint32_t channel));
// -> 1 when the level is 255.
GAME_ROUTINE(fade_is_full, 0x1517EFAC, uint32_t(uint32_t channel));
// -> 1 when the timer has reached the duration.
GAME_ROUTINE(fade_is_done, 0x1517F40C, uint32_t(uint32_t channel));
// The timer moves on by this frame's ticks.
GAME_ROUTINE(fade_tick, 0x1517F448, void(uint32_t channel));
// The view covered at the fade's level.
GAME_ROUTINE(fade_draw, 0x1517F3A0, Ptr(Out list, uint32_t channel));
// -> 1 when every view shows a fade or an iris.
GAME_ROUTINE(fade_all_views_active, 0x1517EFDC, uint32_t());

GAME_ROUTINE(screen_tint_set, 0x1517F488, void(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, uint16_t ticks, uint32_t view));
GAME_ROUTINE(screen_tint_draw, 0x1517F4D8, Ptr(Out list, uint32_t view));
GAME_ROUTINE(screen_tint_tick, 0x1517F75C, void());
GAME_ROUTINE(screen_pulse_start, 0x1517F720, void(uint8_t colour, uint16_t ticks, uint8_t step, uint8_t alpha, uint8_t wave));
// Over view 0.
GAME_ROUTINE(screen_pulse_draw, 0x1517F564, Ptr(Out list));
GAME_ROUTINE(screen_pulse_tick, 0x1517F7B4, void());

} // namespace game
