#pragma once
// One-shot effects where shots and breaks land: the muzzle and break flashes
// (lit pieces, a flash sprite, a white light), the tracer impact (a mark and
// sparks by effect detail), the room-dependent surface hit effects, the
// compound impact bursts of bolts and explosions with their six shared
// wrappers, and the hit chunks and templated sparks of breaking hits.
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

// (point, tag, group).
RECOMP_FUNC void flash_burst_spawn(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void flash_burst_spawn_b(uint8_t* rdram, recomp_context* ctx);
// (tracer): the impact handler of shot tracers.
RECOMP_FUNC void shot_tracer_impact(uint8_t* rdram, recomp_context* ctx);
// (tracer, mark, sprite, ring chance bits, sp: light chance bits, mark byte,
// ring view mask, sprite byte).
RECOMP_FUNC void surface_hit_effects(uint8_t* rdram, recomp_context* ctx);

// Impact bursts.
RECOMP_FUNC void impact_spray_desc_fill(uint8_t* rdram, recomp_context* ctx);
// (position, direction, spray, tag, sp: group).
RECOMP_FUNC void impact_burst_spray(uint8_t* rdram, recomp_context* ctx);
// (triangle or 0, position, direction, extras, sp: tag, group).
RECOMP_FUNC void impact_burst_surface(uint8_t* rdram, recomp_context* ctx);
// (position, character or 0, extras, tag, sp: group).
RECOMP_FUNC void group5_setpiece_burst(uint8_t* rdram, recomp_context* ctx);
// (candidate, excluded, count, list) -> 1 accept.
RECOMP_FUNC void char_filter_not_listed(uint8_t* rdram, recomp_context* ctx);
// (triangle, position, tag, unread).
RECOMP_FUNC void splat_random_wrap(uint8_t* rdram, recomp_context* ctx);
// (position, tag, group) each.
RECOMP_FUNC void impact_flash_light(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void particle_ring_random(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void view_shake_at_position_wrap(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void rumble_at_position_wrap(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void impact_timed_object(uint8_t* rdram, recomp_context* ctx);

// Hit chunks and sparks.
// (first point or 0, second or 0, direction or 0, drops, sp: chunks, sparks, tag, group).
RECOMP_FUNC void hit_effect_chunks(uint8_t* rdram, recomp_context* ctx);
// (position, velocity, lift bits, tail bits, sp: alpha, lifetime, size bits,
// flag, floor contact, tag, group) -> effect or 0.
RECOMP_FUNC void effect_template_random(uint8_t* rdram, recomp_context* ctx);
// (position, floor contact, tag, group).
RECOMP_FUNC void debris_spark_burst(uint8_t* rdram, recomp_context* ctx);
// (A, B, VA, VB, sp: time bits, source).
RECOMP_FUNC void hit_jitter_burst(uint8_t* rdram, recomp_context* ctx);
// (character, unread, unread) -> 0 for types 90, 116, 122.
RECOMP_FUNC void char_type_not_90_116_122(uint8_t* rdram, recomp_context* ctx);

} // namespace game
