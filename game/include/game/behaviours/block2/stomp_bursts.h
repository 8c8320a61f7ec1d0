#pragma once
// Ground bursts of the character code: a stomp marks the floor under a
// foot or body with a tinted print that spreads and fades, two rings of dust
// and debris, a small shock ring and a rumble; a landing character throws two
// wide dust and debris rings on the floor under it.
#include "game/kit.h"

namespace game {

namespace stomp_data {
inline constexpr vaddr landing_depth = 0x800A07B0;  // float: how far below the character the floor may lie
inline constexpr uint32_t dust_ring_kind = 23, debris_ring_kind = 24;
inline constexpr uint32_t print_tail = 0x128;
inline constexpr vaddr variants = 0x800A0640;  // 44-byte stomp variant records, game data
inline constexpr uint32_t variant_size = 44;
inline constexpr vaddr ring_height = 0x800A06C4, ring_growth = 0x800A06C8;  // floats
inline constexpr uint32_t print_callback = 24, stomp_dust_kind = 17, stomp_debris_kind = 18;
} // namespace stomp_data

// The stomp; nothing without joint matrices or a floor within 200 above to
// 2000 below the variant's point.
GAME_ROUTINE(char_stomp_effect, 0x150CBF80, void(Ptr character, uint8_t variant, uint32_t group, uint8_t tag));
// -> 1: spreads while its life is above the tail's mark, and in its last 32
// ticks its alpha falls to 8 per tick left (never rises).
GAME_ROUTINE(stomp_dust_sprite_update, 0x150CC638, uint32_t(Out print));
// Two rings on the floor under the character.
GAME_ROUTINE(char_floor_ring_burst, 0x150CDBB0, void(Ptr character, uint8_t tag, uint32_t not_read_a));

} // namespace game
