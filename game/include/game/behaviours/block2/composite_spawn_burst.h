#pragma once
// The one-shot burst the spawn dispatcher sets off with a placed character:
// a joint-bound lit piece, a ring of lit chunks and a ring of class-5
// objects from fixed world points, and a 30-tick trickle of further chunks.
#include "game/kit.h"

namespace game {

namespace composite_burst_data {
// Floats: the chunk ring's origin and second-float base, the class-5 ring's
// origin and speed base and range, the trickle's origin and second-float base.
inline constexpr vaddr burst_origin = 0x800A0C00, burst_second = 0x800A0C0C;
inline constexpr vaddr ring_origin = 0x800A0C10, ring_speed = 0x800A0C1C, ring_speed_range = 0x800A0C20;
inline constexpr vaddr trickle_origin = 0x800A0C24, trickle_second = 0x800A0C30;
inline constexpr uint32_t ring_template = 0x80090514;
inline constexpr uint32_t burst_block_size = 0x58, ring_block_size = 0x40, trickle_life = 30;
} // namespace composite_burst_data

// Variant 0 the whole burst, 1 another joint piece only.
GAME_ROUTINE(type_spawn_composite, 0x150DB9E0, void(PtrOrNull character, uint32_t variant, uint8_t tag));
// One to three more chunks this frame.
GAME_ROUTINE(composite_trickle_update, 0x150DBC60, void(Ptr object));

} // namespace game
