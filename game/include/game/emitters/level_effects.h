#pragma once
// Small effects of the level and its characters: drop emitters along level
// segments, falling particles that know their floor and splash on it, a
// palette burst with an expanding ground ring, a character's marker with its
// anchored lit trails, and a streak burst from movable scenery.
#include "game/kit.h"

namespace game {

// RegionDropEmitter (class 26): the 80-byte parameter block at +0x10.
namespace region_drop {
inline constexpr uint32_t object_class = 26, size = 120, params = 0x10, params_size = 80;
inline constexpr uint32_t yaw = 0x10, yaw_spread = 0x12, pitch = 0x14, pitch_range = 0x16;
inline constexpr uint32_t start = 0x18, span = 0x24, speed = 0x30, rate = 0x38, drop_size = 0x40;
inline constexpr uint32_t alpha = 0x48, alpha_range = 0x4A, fall = 0x4C, life = 0x54, life_range = 0x56;
inline constexpr uint32_t points = 0x58, points_range = 0x5C;
inline constexpr uint32_t check_timer = 0x60, accumulator = 0x64, floor = 0x68, leaf = 0x6C, flags = 0x70;
inline constexpr int16_t check_ticks = 50;
} // namespace region_drop

namespace region_drop_data {
inline constexpr vaddr camera_near_squared = 0x800A73A0;  // float
inline constexpr vaddr drop_drag = 0x800A73A4;            // float: motion header +0x14
inline constexpr vaddr splat_chance = 0x800A73A8;         // double
inline constexpr vaddr floor_off = 0x800A73B0;            // float: the floor once crossed
} // namespace region_drop_data

// The lit model chunk's fields the drop, marker and trail hooks use.
namespace lit_chunk_hooks {
inline constexpr uint32_t life = 0x1C, capacity = 0x25, count = 0x2C, head = 0x2D, tail = 0x2E;
inline constexpr uint32_t points = 0x94, motion = 0x98;
inline constexpr uint32_t point_size = 20;
// Motion data.
inline constexpr uint32_t size = 0x00, velocity_x = 0x04, velocity_z = 0x0C, fall = 0x10, flags = 0x18, alpha = 0x1B;
inline constexpr uint32_t mode = 0x20, tail_word = 0x48, tail_byte = 0x4C, local_offsets = 0x50;
} // namespace lit_chunk_hooks

// A live particle (its record is a particle_template).
namespace floor_particle {
inline constexpr uint32_t live_size = 0x10, live_y = 0x3C, live_life = 0x64, live_sprite = 0x66, live_alpha = 0x70;
inline constexpr uint32_t floor = 0x170;  // float: the 4-byte tail
} // namespace floor_particle

namespace floor_particle_data {
inline constexpr vaddr splash_float = 0x800A73D0, splash_drag = 0x800A73D4, splash_min_size = 0x800A73D8;
inline constexpr vaddr ring_intensity_factor = 0x800A73DC, no_floor = 0x800A73E0;
inline constexpr vaddr main_float = 0x800A73E4, main_drag = 0x800A73E8;
inline constexpr vaddr small_size_range = 0x800A73EC, small_size_min = 0x800A73F0;
inline constexpr vaddr burst_float = 0x800A7400, burst_drag = 0x800A7404;
inline constexpr vaddr burst_size_range = 0x800A7408, burst_size_min = 0x800A740C;
} // namespace floor_particle_data

// RingDescriptor, the 50-byte input of object_create_tmpl56_wrap.
namespace ring_descriptor {
inline constexpr uint32_t size = 52;
inline constexpr uint32_t position = 0x00, position_int = 0x0C, fraction_x = 0x12, fraction_z = 0x13, fraction_y = 0x14;
inline constexpr uint32_t size1 = 0x16, size2 = 0x18, growth1 = 0x1A, growth2 = 0x1C;
inline constexpr uint32_t copy_16 = 0x1E, copy_18 = 0x20, copy_20 = 0x22, copy_22 = 0x24, end_counter = 0x26;
inline constexpr uint32_t colour1 = 0x28, colour2 = 0x2B, intensity = 0x2E, copy_2f = 0x2F, copy_2a = 0x30;
inline constexpr uint32_t end_routine = 0x31;
} // namespace ring_descriptor

namespace ring_data {
inline constexpr vaddr sprite_table = 0x8008CA4C;  // word 0: the ring's sprite
inline constexpr vaddr end_table = 0x8008D5D0;     // routine per low nibble of +0x3B
} // namespace ring_data

// CharMarker (class 31): its 28-byte parameter record at +0x10.
namespace char_marker {
inline constexpr uint32_t object_class = 31, size = 68, record_size = 28;
inline constexpr uint32_t speed = 0x10, speed_range = 0x14, trail_size = 0x18, trail_size_range = 0x1C;
inline constexpr uint32_t length_range = 0x20, yaw_range = 0x22, owner = 0x24, owner_id = 0x28;
inline constexpr uint32_t look = 0x29, flags = 0x2A, timers = 0x2C, last_x = 0x34, last_z = 0x3C;
} // namespace char_marker

namespace char_marker_data {
inline constexpr vaddr type7_speed = 0x800A7434, type7_speed_range = 0x800A7438, type7_size = 0x800A743C;
inline constexpr vaddr trail_fall = 0x800A7440;
} // namespace char_marker_data

namespace scenery_streak_data {
inline constexpr vaddr arc_angle = 0x800A7450;  // A: angles in [A, 2A)
inline constexpr vaddr gravity = 0x800A7454;
inline constexpr vaddr tail_value = 0x800A7458;
inline constexpr vaddr speed_scale = 0x800A745C;  // K
} // namespace scenery_streak_data

// The class-26 emitter.
GAME_ROUTINE(room_region_object_create, 0x15189900, void(Ptr params, uint8_t flag));
GAME_ROUTINE(region_drop_update, 0x15189A00, void(Out emitter));
// -> 1: below its floor, maybe a mark; the floor test goes off.
GAME_ROUTINE(region_drop_floor_hook, 0x15189EBC, uint32_t(Ptr chunk));
GAME_ROUTINE(region_hook_noop, 0x15189FD0, uint32_t(uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, uint32_t not_read_d));

GAME_ROUTINE(type_spawn_floor_particles, 0x1518B2A8, void(Ptr point, float radius, float size, int32_t groups, uint16_t sprite, uint32_t not_read_a, uint8_t tag));
// Sprite 4.
GAME_ROUTINE(type_spawn_floor_particles_wrap, 0x1518B264, void(Ptr point, float radius, float size, int32_t groups, uint8_t tag));
GAME_ROUTINE(floor_particle_splash_hook, 0x1518AD20, uint32_t(Ptr particle));
GAME_ROUTINE(floor_particle_end_hook, 0x1518B1AC, uint32_t(Ptr particle));
GAME_ROUTINE(floor_particle_fade_hook, 0x1518B1D8, uint32_t(Out particle));

// Three leading floats: x in f12, y in f14, z as its bits in a2.
GAME_ROUTINE(palette_particle_ring, 0x1518B6B0, void(FloatReg x, FloatReg y, float z, uint8_t tag, uint32_t group));
GAME_ROUTINE(object_create_tmpl56_wrap, 0x1518CA80, PtrOrNull(Ptr descriptor, uint8_t mode));
GAME_ROUTINE(ring_grow_hook, 0x1518CCA8, void(Out ring));

// -> the character's marker, made if needed, or 0.
GAME_ROUTINE(func_1518BA90, 0x1518BA90, PtrOrNull(PtrOrNull character, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_marker_remove, 0x1518BBF4, void(Ptr character));
GAME_ROUTINE(char_marker_create, 0x1518BCD0, PtrOrNull(Ptr record, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_marker_update, 0x1518BD60, void(Out marker));
GAME_ROUTINE(char_marker_message, 0x1518C850, void(Out marker, Ptr message, uint8_t code));
GAME_ROUTINE(marker_trail_hook, 0x1518C0B8, uint32_t(Out chunk));
GAME_ROUTINE(chunk_fade_hook, 0x1518C540, uint32_t(Ptr chunk));
GAME_ROUTINE(chunk_floor_sprite_hook, 0x1518C57C, uint32_t(Ptr chunk, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, float floor));
GAME_ROUTINE(chunk_floor_splat_hook, 0x1518C69C, uint32_t(Ptr chunk, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, float floor, uint32_t mark_mode));

GAME_ROUTINE(scenery_streak_burst, 0x1518CD20, void(Ptr object, uint8_t tag, uint32_t group));

} // namespace game
