#pragma once
// Deaths, impacts and the explosion's floor ring: the body of one character
// type breaking into tumbling joint pieces, the two impact effects player
// control fires between two points, the explosion of the character types
// that blow up, the ring of ground effects under an object, and the two
// callbacks that switch a light or an emitter by the followed record's
// byte +0x6F.
#include "game/record_view.h"

namespace game {

// Game data these routines read at run time (floats, points and tables of
// the cartridge's data segment).
namespace death_impact_data {
inline constexpr vaddr last_view_index = 0x80082FA0;
inline constexpr vaddr player_count = 0x8008FD8C;  // s8

// The joint pieces: twelve-byte points and angle offsets in the body
// matrix's space, sizes and the burst and template floats.
inline constexpr vaddr piece1_start = 0x800AA590, piece1_end = 0x800AA59C;
inline constexpr vaddr piece2_start = 0x800AA5A8, piece2_ends = 0x800AA5B4;  // two
inline constexpr vaddr small_starts = 0x800AA5CC, small_ends = 0x800AA5FC, small_sizes = 0x800AA62C;
inline constexpr vaddr pair_start = 0x800AA63C, pair_ends = 0x800AA648, pair_angles = 0x800AA660,
                       pair_size = 0x800AA7DC;
inline constexpr vaddr limb_starts = 0x800AA678, limb_ends = 0x800AA6A8, limb_angles = 0x800AA6D8,
                       limb_sizes = 0x800AA708;
inline constexpr vaddr joint_burst_floats = 0x800AA7BC;  // four: +0x2C, +0x30, +0x40, +0x44
inline constexpr vaddr piece_rebound = 0x800AA7CC;
inline constexpr vaddr piece_unit = 0x800AA7D0;  // scales speeds, spins and gravity
inline constexpr vaddr spin_range = 0x800AA7D4, spin_minimum = 0x800AA7D8;

// The impact effects.
inline constexpr vaddr surface_spray_speed = 0x800AA7E0;  // and its range
inline constexpr vaddr surface_spray_floats = 0x800AA7E8;  // three pass-on floats
inline constexpr vaddr particle_spray_speed = 0x800AA7F4;  // minimum and range alike
inline constexpr vaddr particle_spray_lift = 0x800AA7F8;   // and its range
inline constexpr vaddr particle_spray_size = 0x800AA800;   // and its range
inline constexpr vaddr particle_spray_spin = 0x800AA808;
inline constexpr vaddr surface_sprite_ids = 0x800AA718, surface_sprite_sizes = 0x800AA73C;  // nine each
inline constexpr vaddr midpoint_burst_floats = 0x800AA80C;  // three pass-on floats
inline constexpr vaddr midpoint_lift = 0x800AA818;          // and its range
inline constexpr vaddr midpoint_size = 0x800AA820;          // and its range
inline constexpr vaddr midpoint_spin = 0x800AA828;
inline constexpr vaddr midpoint_sprite_ids = 0x8008FBA0, midpoint_sprite_sizes = 0x8008FBAC;  // three each
} // namespace death_impact_data

// Character fields only these routines read.
namespace blast_character {
inline constexpr RecordField<float> airborne{0x2D8};  // 0.0: the grounded explosion
}

// The burst and up to twelve pieces of the body.
GAME_ROUTINE(type_death_joint_particles, 0x151BA518, void(Ptr character, uint8_t tag, uint32_t group));
// The burst at the first point and the surface effects where the line towards the second meets the world.
GAME_ROUTINE(func_151BB61C, 0x151BB61C, void(uint32_t object, Ptr from, Ptr towards, uint8_t tag, uint32_t group));
// The burst at the midpoint and the floor below it.
GAME_ROUTINE(midpoint_impact_effect, 0x151BBA9C, void(PtrOrNull object, Ptr from, Ptr towards, uint8_t tag, uint32_t group));
// A short orange flash light.
GAME_ROUTINE(impact_orange_light, 0x151BBEE4, void(Ptr point, uint8_t tag, uint32_t group));
// One random splat on the triangle.
GAME_ROUTINE(impact_splats, 0x151BBFBC, void(uint32_t triangle, Ptr point, uint8_t tag, uint32_t not_read_a));

// The explosion of a dying character.
GAME_ROUTINE(explosion_effect_b, 0x151C9740, void(PtrOrNull character, uint8_t tag, uint32_t group));
// Ring set 2 on the floor the object keeps.
GAME_ROUTINE(explosion_floor_ring, 0x151C9AC0, void(Ptr object, uint8_t tag, uint32_t group));
// -> 1: the light is off while the followed byte is set.
GAME_ROUTINE(light_cb_owner_flag, 0x151C9B30, uint32_t(Ptr controller));
// -> 1: emit while the owner's byte is clear.
GAME_ROUTINE(emitter_cond_owner_flag, 0x151C9B64, uint32_t(Out emitter, Out out));

} // namespace game
