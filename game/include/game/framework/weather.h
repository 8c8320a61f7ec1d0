#pragma once
// Falling weather: up to 300 drop sprites kept in a cube of 1,000 units that
// travels 500 units ahead of camera 0, a looping sound whose volume follows
// the number of drops, random gusts that slant the fall, and a few splashes
// on the ground each frame. The per-frame step fills the cube, holds it and
// thins it out again; requests steer it, and the room start resets it.
#include "game/record_view.h"

namespace game {

namespace weather_data {
inline constexpr vaddr weather_sound = 0x800DD430;         // u16 handle
inline constexpr vaddr weather_flash_timer = 0x800DD432;   // byte: ticks left of this calm or gust
inline constexpr vaddr weather_flash_level = 0x800DD433;   // byte: 20..35 calm, 170..185 in a gust
inline constexpr vaddr weather_request_byte = 0x800DD434;
inline constexpr vaddr weather_drop_count = 0x800DD436;    // s16
inline constexpr vaddr weather_centre = 0x800DD438;        // s16 x, y, z: the cube's centre
inline constexpr vaddr weather_drops = 0x800DD440;         // word: 300 drop object words, 0 none
inline constexpr vaddr weather_timer = 0x800DD444;         // s16 ticks
inline constexpr vaddr weather_state = 0x800DD446;         // s8, the phases below
inline constexpr vaddr slant_damping = 0x800A7204;         // float, game data
inline constexpr vaddr no_floor_height = 0x800A7208;       // float, game data: col_height_nearest finding nothing

inline constexpr int16_t max_drops = 300;
inline constexpr int32_t cube_half = 500;
inline constexpr int16_t start_wait = 600;    // ticks idle before a requested shower starts
inline constexpr int16_t shower_ticks = 120;  // ticks a shower holds at full strength
inline constexpr int32_t drops_per_frame = 4;

enum Phase : int8_t { idle = 0, filling = 1, full = 2, thinning = 3, clearing = 4 };
enum Request : int32_t { thin_out = 0, stop_quickly = 1, stop_now = 2, shower = 3, start_now = 4 };
} // namespace weather_data

// A drop: a class-14 sprite quad object; its 168-byte block lies at +0x10.
#define GAME_WEATHER_DROP_FIELDS(X)                                                   \
    X(flags, 0x90, uint32_t, 1)                                                       \
    X(slot, 0x94, int16_t, 1)        /* its entry in weather_drops */                 \
    X(frame_pos, 0x98, int16_t, 1)                                                    \
    X(frame_speed, 0x9A, int16_t, 1)                                                  \
    X(pos, 0x9C, int16_t, 3)                                                          \
    X(sizes, 0xA2, int16_t, 3)                                                        \
    X(sprite_flags, 0xA8, uint16_t, 1)                                                \
    X(angle, 0xAC, int16_t, 1)                                                        \
    X(slant, 0xAE, uint16_t, 1)      /* 8.8: a byte angle in the high byte */         \
    X(sprite, 0xB0, uint8_t, 1)                                                       \
    X(fall_speed, 0xB1, uint8_t, 1)  /* units per tick */                             \
    X(behaviour, 0xB2, int8_t, 1)                                                     \
    X(opacity, 0xB4, uint8_t, 1)     /* 0..80 */

namespace weather_drop {
GAME_WEATHER_DROP_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_WEATHER_DROP_FIELDS(GAME_RECORD_FIELD_INFO)};
enum Flags : uint32_t { hidden_until_wrap = 0x1, retiring = 0x2 };
inline constexpr uint16_t max_slant = 0x3200;
} // namespace weather_drop

// One frame of the weather; its timers stand still while that slot's cutscene
// byte is set.
GAME_ROUTINE(func_15179008, 0x15179008, void(uint32_t slot));
// The cube's centre, 500 units ahead of camera 0's eye.
GAME_ROUTINE(weather_anchor_update, 0x151794C8, void());
// Mode 0: at eye height + 500, else a random height. One more drop.
GAME_ROUTINE(weather_particle_spawn, 0x15179600, void(uint32_t mode, uint32_t flags));
// A tick of its fall; a retiring drop ends when it leaves the cube.
GAME_ROUTINE(weather_particle_update, 0x151797B0, void(Out particle));
// The highest drop not yet retiring starts to retire.
GAME_ROUTINE(weather_particle_mark_one, 0x15179AB8, void());

GAME_ROUTINE(weather_reset, 0x15178EB0, void());
// 2 clears everything at once, 3 asks for a shower, others are kept for the
// next frame.
GAME_ROUTINE(weather_request, 0x15178EFC, void(int32_t request));
// n splash attempts on the floor around the cube's centre.
GAME_ROUTINE(weather_splashes_spawn, 0x15179B14, void(int32_t n));

} // namespace game
