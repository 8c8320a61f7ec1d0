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

// Aura glow and dust trail.
GAME_ROUTINE(char_aura_glow_create, 0x150F0BEC, uint32_t(Ptr c));
GAME_ROUTINE(char_aura_glow_update, 0x150F0E48, uint32_t(Out e));
GAME_ROUTINE(char_dust_trail_create, 0x150F10D4, uint32_t(Ptr c));
GAME_ROUTINE(char_dust_trail_update, 0x150F1170, void(Out a0));

// Owner messages: (object, block, code).
GAME_ROUTINE(beam_composite_message, 0x150EF910, void(Ptr o, Ptr block, uint32_t code));
GAME_ROUTINE(beam_trail_message, 0x150F07E4, void(Ptr o, uint32_t a1, uint32_t a2));
GAME_ROUTINE(beam_glow_sprite_message, 0x150F088C, void(uint32_t o, uint32_t a1, uint32_t a2));
GAME_ROUTINE(char_aura_glow_message, 0x150F1020, void(uint32_t o, uint32_t a1, uint32_t a2));
GAME_ROUTINE(char_dust_trail_message, 0x150F15F8, void(Ptr o, Ptr block, uint32_t code));
GAME_ROUTINE(char_light_message, 0x150F1684, void(uint32_t o, uint32_t a1, uint32_t a2));

// Tint objects.
GAME_ROUTINE(char_tint_object_create, 0x150ECA68, uint32_t(Ptr c, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t tag, uint32_t group));
GAME_ROUTINE(char_tint_object_update, 0x150ECB8C, void(Out o));
GAME_ROUTINE(char_tint_object_message, 0x150ECB4C, void(Ptr o, Ptr a1, uint32_t a2));
GAME_ROUTINE(script_char_ring_tint, 0x150ECC00, uint32_t(Ptr c, uint32_t tag, uint32_t group));

// Shot targets, their explosions and the swinging scenery object.
GAME_ROUTINE(room_shot_entity_hook, 0x150EB430, uint32_t(Ptr position, Ptr movement, uint32_t out));
GAME_ROUTINE(entity_shot_test, 0x150EB484, uint32_t(Ptr start, Ptr end, Out out));
GAME_ROUTINE(entity_explosion, 0x150EBC80, uint32_t(Ptr e, uint32_t tag, uint32_t group));
GAME_ROUTINE(scripted_explosion, 0x150EB8C4, uint32_t());
GAME_ROUTINE(dbobj_angle_spring_update, 0x150EB614, void(Out o));

// The beam composite: start, creation, the parent's per-frame routine, the
// stop broadcast and a character filter.
GAME_ROUTINE(beam_start, 0x150EEE00, void(Ptr c, uint32_t a1));
GAME_ROUTINE(beam_composite_create, 0x150EEF80, uint32_t(Ptr c, uint32_t a1, uint32_t tag, uint32_t group));
GAME_ROUTINE(beam_composite_update, 0x150EF38C, uint32_t(Out e));
GAME_ROUTINE(broadcast_message4_code67, 0x150EEF40, void(Ptr c, uint32_t a1));
GAME_ROUTINE(char_is_type40, 0x150EF784, uint32_t(Ptr a0));
// Its children.
GAME_ROUTINE(beam_glow_sprite_create, 0x150EFEC8, uint32_t(Ptr owner, uint32_t a1, uint32_t c3, uint32_t c4, uint32_t w4, uint32_t parent, uint32_t tag, uint32_t group));
GAME_ROUTINE(beam_glow_sprite_update, 0x150F00EC, uint32_t(Out a0));
GAME_ROUTINE(beam_light_create, 0x150F0198, uint32_t(uint32_t range, uint32_t a1, uint32_t g, uint32_t b, uint32_t parent, uint32_t tag, uint32_t group));
GAME_ROUTINE(beam_trail_update, 0x150EFA4C, uint32_t(Out t));
GAME_ROUTINE(beam_spark_emitter_update, 0x150EFB80, float(Out e));
GAME_ROUTINE(beam_muzzle_spark_burst, 0x150F0A24, void(Ptr point));
// Teardown: the parent ends its children; each child clears its slot.
GAME_ROUTINE(beam_composite_destroy, 0x150EF7B0, void(Ptr parent));
GAME_ROUTINE(beam_composite_free, 0x150EF860, void(Ptr parent));
GAME_ROUTINE(beam_trail_destroy_hook, 0x150F0260, void(Ptr a0));
GAME_ROUTINE(beam_trail_free_hook, 0x150F0280, void(Ptr a0));
GAME_ROUTINE(beam_trail_slot_clear, 0x150F02A0, void(Ptr a0));
GAME_ROUTINE(beam_spark_emitter_destroy, 0x150F02C0, void(Ptr o));
GAME_ROUTINE(beam_spark_emitter_free, 0x150F02EC, void(Ptr o));
GAME_ROUTINE(beam_spark_emitter_slot_clear, 0x150F0318, void(Ptr a0));
GAME_ROUTINE(beam_glow_sprite_destroy, 0x150F0328, void(Ptr o));
GAME_ROUTINE(beam_glow_sprite_free, 0x150F0354, void(Ptr o));
GAME_ROUTINE(beam_glow_sprite_slot_clear, 0x150F0380, void(Ptr a0));
GAME_ROUTINE(beam_light_destroy, 0x150F0390, void(Ptr o));
GAME_ROUTINE(beam_light_free, 0x150F03BC, void(Ptr o));
GAME_ROUTINE(beam_light_slot_clear, 0x150F03E8, void(Ptr a0));

} // namespace game
