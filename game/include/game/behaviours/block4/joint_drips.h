#pragma once
// Drops trailing from a character's joint 3 in bursts: a class-41 joint
// trail whose emission callback releases one drop at a time, now and then
// taking the character's floor to land on.
#include "game/kit.h"

namespace game {

namespace joint_drip_data {
inline constexpr vaddr segment_y = 0x800A1B70;      // the second local point's y
inline constexpr vaddr floor_chance = 0x800A1B74;
inline constexpr vaddr no_floor_height = 0x800A1B78;
inline constexpr vaddr drop_float = 0x800A1B7C;     // handed on twice
inline constexpr uint32_t template_size = 60;
inline constexpr uint8_t joint = 3, burst_start_callback = 5, emission_callback = 8;
inline constexpr int16_t burst_ticks = 40, pause_ticks = 16;
} // namespace joint_drip_data

// The third and fourth words are the tag and the group.
GAME_ROUTINE(type_spawn_class41_a, 0x150F6890,
             void(Ptr character, int16_t lifetime, uint32_t not_read_a, uint32_t not_read_b));
// The class-41 emission callback.
GAME_ROUTINE(joint_drip_emit, 0x150F695C,
             void(Ptr first, Ptr second, Ptr first_velocity, Ptr second_velocity, float time, Ptr trail));

} // namespace game
