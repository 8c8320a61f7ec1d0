#pragma once
// One-shot effects where shots and breaks land: the muzzle and break flashes
// (lit pieces, a flash sprite, a white light), the tracer impact (a mark and
// sparks by effect detail), the room-dependent surface hit effects, the
// compound impact bursts of bolts and explosions with their six shared
// wrappers, and the hit chunks and templated sparks of breaking hits.
#include "game/attach_effects/bursts.h"
#include "game/record_view.h"

namespace game {

namespace impact_data {
inline constexpr vaddr detail_shift = 0x800DCA20;  // byte
inline constexpr vaddr detail_scale = 0x800DCA24;  // float
inline constexpr vaddr impact_chance = 0x800AAA3C;
inline constexpr vaddr flash_floats = 0x800AAA44;    // 4 floats, then 4 for the small flash
inline constexpr vaddr impact_piece_range = 0x800AAA40;
inline constexpr vaddr current_room = 0x800BE9F0;
inline constexpr vaddr multiplayer = 0x800BE616;
inline constexpr vaddr last_view_index = 0x80082FA0;
inline constexpr vaddr player_count = 0x8008FD8C;  // s8
inline constexpr vaddr mark_images = 0x800AA9D0, streak_sprites = 0x800AA9E8;
inline constexpr vaddr ring_colours_a = 0x800AAA00, ring_colours_b = 0x800AAA14, light_colours = 0x800AAA28;
inline constexpr vaddr streak_scale_x = 0x800AAA64, streak_scale_z = 0x800AAA68;
inline constexpr vaddr ring_resize = 0x800AAA6C, ring_lift_min = 0x800AAA70, ring_lift_range = 0x800AAA74,
                       ring_tail = 0x800AAA78;
inline constexpr vaddr vertex_colours = 0x800A4AA0;
inline constexpr vaddr spray_speed_min = 0x800AA97C;  // then range and three pass-on floats
inline constexpr vaddr burst_floats = 0x800AA990;     // three pass-on floats of the character burst
inline constexpr vaddr still_vector = 0x800A5480;
} // namespace impact_data

GAME_ROUTINE(flash_burst_spawn, 0x151C329C, void(Ptr point, uint8_t tag, uint32_t group));
GAME_ROUTINE(flash_burst_spawn_b, 0x151C36D8, void(Ptr point, uint8_t tag, uint32_t group));
// The impact handler of shot tracers.
GAME_ROUTINE(shot_tracer_impact, 0x151C2F48, void(Ptr object));
GAME_ROUTINE(surface_hit_effects, 0x151C3B0C, void(Ptr object, float mark_chance, float sprite_chance, float ring_chance, float light_chance, uint8_t mark_byte, uint8_t ring_mask, uint8_t sprite_byte));

// Impact bursts.
GAME_ROUTINE(impact_spray_desc_fill, 0x151BFC40, void(OutTo<spray_burst_ranges::record> desc, OutTo<float> spread));
GAME_ROUTINE(impact_burst_spray, 0x151BFDA0, void(Ptr position, Ptr direction, uint8_t spray, uint8_t tag, uint32_t group));
GAME_ROUTINE(impact_burst_surface, 0x151BFE84, void(PtrOrNull triangle, Ptr position, Ptr direction, uint8_t extras, uint8_t tag, uint32_t group));
GAME_ROUTINE(group5_setpiece_burst, 0x151C0098, void(Ptr position, PtrOrNull character, uint8_t extras, uint8_t tag, uint32_t group));
// -> 1 accept.
GAME_ROUTINE(char_filter_not_listed, 0x151C02E4, uint32_t(Ptr candidate, uint32_t excluded, int32_t count, Ptr list));
GAME_ROUTINE(splat_random_wrap, 0x151C0360, void(uint32_t triangle, Ptr position, uint8_t tag, uint32_t not_read_a));
GAME_ROUTINE(impact_flash_light, 0x151C0418, void(Ptr position, uint8_t tag, uint32_t group));
GAME_ROUTINE(particle_ring_random, 0x151C04F8, void(Ptr position, uint8_t tag, uint32_t group));
GAME_ROUTINE(view_shake_at_position_wrap, 0x151C05A4, void(Ptr position, uint8_t tag, uint32_t group));
GAME_ROUTINE(rumble_at_position_wrap, 0x151C05F0, void(Ptr position, uint8_t tag, uint32_t group));
GAME_ROUTINE(impact_timed_object, 0x151C0644, void(Ptr position, uint8_t tag, uint32_t group));

// Hit chunks and sparks.
// (first point or 0, second or 0, direction or 0, drops, sp: chunks, sparks, tag, group).
GAME_ROUTINE(hit_effect_chunks, 0x151C577C, void(PtrOrNull a, PtrOrNull b, PtrOrNull direction, uint8_t drops, uint8_t chunks, uint8_t sparks, uint8_t tag, uint32_t group));
GAME_ROUTINE(effect_template_random, 0x151C5F44, PtrOrNull(Ptr position, Ptr velocity, float acceleration, float tail, uint8_t alpha, int16_t lifetime, float size, uint8_t flag, PtrOrNull floor, uint8_t tag, uint32_t group));
GAME_ROUTINE(debris_spark_burst, 0x151C61A0, void(uint32_t position, uint32_t floor, uint8_t tag, uint32_t group));
GAME_ROUTINE(hit_jitter_burst, 0x151C5E74, void(Ptr a, Ptr b, Ptr va, Ptr vb, float time, Ptr source));
// -> 0 for types 90, 116, 122.
GAME_ROUTINE(char_type_not_90_116_122, 0x151C6290, uint32_t(Ptr character, uint32_t not_read_a, uint32_t not_read_b));

} // namespace game
