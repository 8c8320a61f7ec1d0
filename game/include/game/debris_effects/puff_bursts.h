#pragma once
// Debris, drop and puff bursts with fixed values: a debris burst of a given
// count and model kind, one lit tinted sprite at a point, debris followed by
// drops of the same kind, the white flash with bouncing drops, a handler that
// keeps emitting puffs at a random rate, and a particle burst for player
// control.
#include "game/record_view.h"

namespace game {

// Game data these bursts read at run time.
namespace puff_burst_data {
inline constexpr vaddr frame_time = 0x800BE9A4;               // float
inline constexpr vaddr debris_floats = 0x800AB4C0;            // four: scale range, scalar pair, speed range
inline constexpr vaddr tint_colours = 0x800AB414;             // three bytes per colour index
inline constexpr vaddr pair_floats = 0x800AB4E4;              // five: scalar pair, lift pair, callback chance
inline constexpr vaddr flash_floats = 0x800AB518;             // four: companion size, lift pair, callback chance
inline constexpr vaddr puff_floats = 0x800AB528;              // seven: rate, rate range, tail, resize, size, lift
inline constexpr vaddr puff_colours_a = 0x800AB500, puff_colours_b = 0x800AB50C;  // three entries of 3 bytes
inline constexpr vaddr player_sprite_ids = 0x800AB550;        // one id
inline constexpr vaddr player_sprite_sizes = 0x800AB554;      // its size
inline constexpr vaddr player_floats = 0x800AB558;            // four: size, lift pair, spin
} // namespace puff_burst_data

// The puff emitter's payload (object offsets; the SimpleObject's from +0x28).
namespace puff_emitter {
inline constexpr uint32_t position = 0x28;
inline constexpr RecordField<float> accumulator{0x34};
inline constexpr RecordField<uint8_t> colour_mode{0x38};  // 0: fixed colours
inline constexpr uint32_t tail_size = 16;                 // the puff's own bytes at +0xA8
} // namespace puff_emitter

GAME_ROUTINE(type_spawn_debris, 0x151DBAA8, void(Ptr position, uint16_t count, uint8_t kind, uint8_t tag, uint32_t group));
GAME_ROUTINE(tinted_sprite_spawn, 0x151DBE80, void(uint8_t colour, float size, float x_scale, int16_t lifetime, Ptr position, PtrOrNull placement, uint8_t fade, uint8_t second_mode, uint8_t tag, uint32_t group));
GAME_ROUTINE(debris_and_effect_burst, 0x151DC484, void(Ptr position, PtrOrNull contact, uint8_t kind, uint8_t tag, uint32_t group));
GAME_ROUTINE(white_flash_burst, 0x151DC6A0, void(Ptr position, uint8_t tag, uint32_t group));
// Puffs while the owed fraction exceeds one.
GAME_ROUTINE(func_151DC97C, 0x151DC97C, void(Out object));
GAME_ROUTINE(player_particle_burst, 0x151DCDE0, void(Ptr position, uint8_t tag, uint32_t group));

} // namespace game
