#pragma once
// Pickups placed as level objects: the healing pickup that hovers, heals one
// player and comes back after a delay, and the spinning pickups that grow in,
// settle, wait for a collector, sound by their group and shrink away.
#include "game/kit.h"

namespace game {

namespace heal_pickup_data {
inline constexpr vaddr yaw_per_phase = 0x800A3170;  // float, game data
inline constexpr vaddr phase_wrap = 0x800A3174;     // float, game data
inline constexpr vaddr phase_rate = 0x800A3178;     // float, game data
inline constexpr vaddr alpha_gain = 0x800A317C;     // float, game data
inline constexpr uint32_t phase = 0x7C;             // DbObject: float
inline constexpr uint32_t home = 0x80;              // DbObject: s32
inline constexpr uint32_t timer = 0x84;             // DbObject: s32
inline constexpr uint8_t solid = 0x21, translucent = 0x31, taken = 0x20;
inline constexpr uint32_t keep_updating = 4;        // bit of +0x70
inline constexpr uint32_t heal_sound = 463;
} // namespace heal_pickup_data

namespace pickup_data {
inline constexpr vaddr spin = 0x800A32F0, tilt_factor = 0x800A32F4, bob_factor = 0x800A32F8;  // floats, game data
inline constexpr vaddr tilt_step = 0x800A32FC, bob_step = 0x800A3300, reach_boost = 0x800A3304;
inline constexpr vaddr growth = 0x800A3308, settle_start = 0x800A330C, settle_decay = 0x800A3310;
inline constexpr vaddr settle_factor = 0x800A3314, shrink = 0x800A3318;
inline constexpr uint32_t state_word = 0x7C;  // DbObject: the PickupState
inline constexpr uint32_t collector = 0x80;   // DbObject: s32 id of the collector
inline constexpr uint32_t selection = 0x84;   // DbObject: s32
} // namespace pickup_data

namespace pickup_state {
inline constexpr uint32_t size = 16;
inline constexpr uint32_t tilt = 0x00, bob = 0x02, state = 0x04, wobble_phase = 0x06;  // u16 each
inline constexpr uint32_t wobble = 0x08, full = 0x0C;                                    // floats
inline constexpr uint16_t growing = 0, settling = 1, waiting = 2, collected = 3;
} // namespace pickup_state

GAME_ROUTINE(heal_pickup_update, 0x15119FC0, void(Out object));
GAME_ROUTINE(pickup_update, 0x1511DF6C, void(Out object));
// Plays the collect sounds of a pickup by its group and the collector's type.
GAME_ROUTINE(pickup_sound_by_group, 0x1511DD98, void(Ptr object, Out collector));

} // namespace game
