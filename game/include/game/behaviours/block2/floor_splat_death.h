#pragma once
// The death of character types 58 and 61: a mark on the floor under the
// character, a short-lived marker object there and a ring of 26 to 33
// templated pieces thrown up and out from just above it.
#include "game/kit.h"

namespace game::floor_splat_at {
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;
inline constexpr vaddr floor_contact_from_object = 0x1504715C;  // (contact, character)
inline constexpr vaddr floor_find_cached = 0x15046C80;          // (point, 0, lowest, contact) -> found
inline constexpr vaddr splat_random_on_surface = 0x150E7FEC;
inline constexpr vaddr simple_object_with_payload = 0x150E83AC;  // (point, life, tag, group)
inline constexpr vaddr ring_effect_burst = 0x15153634;           // (descriptor, template +0x66, tag, group)
} // namespace game::floor_splat_at

namespace game {

namespace floor_splat_data {
inline constexpr vaddr gravity = 0x800A0B18;      // float: piece template +0x24
inline constexpr vaddr spin_base = 0x800A0B1C;    // floats: piece template +0x54 base and range
inline constexpr vaddr piece_tail = 0x800A0B24;   // float: each piece's tail
inline constexpr uint32_t ring_size = 108;
inline constexpr uint8_t usable_floor = 0x01;     // FloorContact +0x1C
} // namespace floor_splat_data

// (character): no result.
GAME_ROUTINE(type_death_floor_splat, 0x150D85AC, uint32_t(Ptr c));

} // namespace game
