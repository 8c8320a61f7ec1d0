#pragma once
// Effects bound to one character by an owner reference (its record and
// the id byte it had): the aura glow and dust trail, the tint objects, the
// six owner-message handlers, shot targets with their explosions and the
// swinging scenery object, and the beam composite of cues 62 and 63.
#include "game/kit.h"

namespace game {

// An owner reference: the owner's record and its id byte at the time.
namespace owner_ref {
inline constexpr uint32_t owner = 0x00, id = 0x04;
// Message codes: the owner went, two owners swapped, the owner's effect stops.
inline constexpr uint8_t gone = 0, handover = 45, stop_effect = 67;
} // namespace owner_ref

namespace owner_effect_at {
inline constexpr vaddr sinf = 0x15047D60;                   // f12 radians -> f0
inline constexpr vaddr angle_delta_deg = 0x15048A70;        // (f12 a, f14 b) -> f0
inline constexpr vaddr char_tint_set = 0x1502EA98;          // (character, r, g, b, sp: alpha, bright, mode)
inline constexpr vaddr char_hit_from_object = 0x1505D024;   // (character, attack, direction, slot)
inline constexpr vaddr ray_cast_world_chars = 0x15081690;
inline constexpr vaddr char_lookup = 0x15083E90;            // (id) -> record or 0
inline constexpr vaddr entity_set_state = 0x150A2864;       // (id, state)
inline constexpr vaddr entity_segment_test = 0x150A34B0;    // (entity, start, end, out) -> touched
inline constexpr vaddr dbobj_swing_step = 0x15117770;       // (object)
inline constexpr vaddr effect_from_template = 0x15130280;   // (template, kind, vectors, tail size, sp: tag, group)
inline constexpr vaddr sprite_effect_destroy_retire = 0x1513CA6C;
inline constexpr vaddr sprite_effect_destroy_free = 0x1513CAA0;
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;
inline constexpr vaddr broadcast_halo_classes = 0x151403A8;
inline constexpr vaddr halo_create = 0x151407D0;
inline constexpr vaddr sprite_destroy_retire_wrap = 0x151411A4;
inline constexpr vaddr sprite_destroy_free_wrap = 0x151411C4;
inline constexpr vaddr joint_point_to_world = 0x15143134;   // (offset*, out*, matrix)
inline constexpr vaddr dir_from_angles = 0x15143794;        // (yaw, pitch, f length, out*)
inline constexpr vaddr wrap_angle_360 = 0x15144B68;         // f12 -> f0
inline constexpr vaddr vec3_normalize = 0x15145128;         // (in, out, length*, inverse*) -> 0 for zero
inline constexpr vaddr spawn_simple_object = 0x15149130;
inline constexpr vaddr simple_object_destroy_retire = 0x1514933C;
inline constexpr vaddr simple_object_destroy_free = 0x15149368;
inline constexpr vaddr effect_message_default = 0x15149514;  // (block, code, owner*, id*, object)
inline constexpr vaddr lit_piece_burst = 0x15152B38;        // (ranges, tag, group)
inline constexpr vaddr lit_piece_spawn = 0x1515C2F0;        // (descriptor, tail, block, vectors, sp: tag, group)
inline constexpr vaddr light_at_position = 0x151602C0;
inline constexpr vaddr light_controller_destroy_retire = 0x151617C4;
inline constexpr vaddr light_controller_destroy_free = 0x151617E4;
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr object_free = 0x1516979C;
inline constexpr vaddr object_message_owner_helper = 0x15169850;  // (block, code, owner*, id*, object)
inline constexpr vaddr class45_effect_create = 0x151A7950;  // (template, tail size, tag, group)
inline constexpr vaddr explosion_floor_ring = 0x151C9AC0;   // (object, tag, group)
inline constexpr vaddr rumble_start = 0x151D8868;
} // namespace owner_effect_at

// Aura glow and dust trail.
RECOMP_FUNC void char_aura_glow_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_aura_glow_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_dust_trail_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_dust_trail_update(uint8_t* rdram, recomp_context* ctx);

// Owner messages: (object, block, code).
RECOMP_FUNC void beam_composite_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_trail_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_glow_sprite_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_aura_glow_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_dust_trail_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_light_message(uint8_t* rdram, recomp_context* ctx);

// Tint objects.
RECOMP_FUNC void char_tint_object_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_tint_object_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_tint_object_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_char_ring_tint(uint8_t* rdram, recomp_context* ctx);

// Shot targets, their explosions and the swinging scenery object.
RECOMP_FUNC void room_shot_entity_hook(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void entity_shot_test(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void entity_explosion(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void scripted_explosion(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_angle_spring_update(uint8_t* rdram, recomp_context* ctx);

// The beam composite: start, creation, the parent's per-frame routine, the
// stop broadcast and a character filter.
RECOMP_FUNC void beam_start(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_composite_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_composite_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void broadcast_message4_code67(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_is_type40(uint8_t* rdram, recomp_context* ctx);
// Its children.
RECOMP_FUNC void beam_glow_sprite_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_glow_sprite_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_light_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_trail_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_spark_emitter_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_muzzle_spark_burst(uint8_t* rdram, recomp_context* ctx);
// Teardown: the parent ends its children; each child clears its slot.
RECOMP_FUNC void beam_composite_destroy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_composite_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_trail_destroy_hook(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_trail_free_hook(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_trail_slot_clear(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_spark_emitter_destroy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_spark_emitter_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_spark_emitter_slot_clear(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_glow_sprite_destroy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_glow_sprite_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_glow_sprite_slot_clear(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_light_destroy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_light_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_light_slot_clear(uint8_t* rdram, recomp_context* ctx);

} // namespace game
