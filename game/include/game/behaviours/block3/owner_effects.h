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
GAME_ROUTINE(char_aura_glow_create, 0x150F0BEC, void(Ptr character));
GAME_ROUTINE(char_aura_glow_update, 0x150F0E48, uint32_t(Out effect));
GAME_ROUTINE(char_dust_trail_create, 0x150F10D4, void(Ptr character));
GAME_ROUTINE(char_dust_trail_update, 0x150F1170, void(Out emitter));

// Owner messages.
GAME_ROUTINE(beam_composite_message, 0x150EF910, void(Out object, Ptr block, uint8_t code));
GAME_ROUTINE(beam_trail_message, 0x150F07E4, void(Out object, Ptr block, uint8_t code));
GAME_ROUTINE(beam_glow_sprite_message, 0x150F088C, void(Out object, Ptr block, uint8_t code));
GAME_ROUTINE(char_aura_glow_message, 0x150F1020, void(Out object, Ptr block, uint8_t code));
GAME_ROUTINE(char_dust_trail_message, 0x150F15F8, void(Out object, Ptr block, uint8_t code));
GAME_ROUTINE(char_light_message, 0x150F1684, void(Out object, Ptr block, uint8_t code));

// Tint objects; a lifetime of -1 is none.
GAME_ROUTINE(char_tint_object_create, 0x150ECA68,
             void(Ptr character, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, uint8_t mode, int16_t lifetime,
                  uint8_t tag, uint32_t group));
GAME_ROUTINE(char_tint_object_update, 0x150ECB8C, void(Out object));
GAME_ROUTINE(char_tint_object_message, 0x150ECB4C, void(Out object, Ptr block, uint8_t code));
GAME_ROUTINE(script_char_ring_tint, 0x150ECC00, void(Ptr character, uint8_t tag, uint32_t group));

// Shot targets, their explosions and the swinging scenery object.
GAME_ROUTINE(room_shot_entity_hook, 0x150EB430, uint32_t(Ptr position, Ptr movement, Out out));
GAME_ROUTINE(entity_shot_test, 0x150EB484, uint32_t(Ptr start, Ptr end, OutTo<float[3]> out));
GAME_ROUTINE(entity_explosion, 0x150EBC80, void(Ptr entity, uint8_t tag, uint32_t group));
GAME_ROUTINE(scripted_explosion, 0x150EB8C4, void());
GAME_ROUTINE(dbobj_angle_spring_update, 0x150EB614, void(Out dbobj));

// The beam composite: start, creation, the parent's per-frame routine, the
// stop broadcast and a character filter.
GAME_ROUTINE(beam_start, 0x150EEE00, void(Ptr character, uint8_t beam));
GAME_ROUTINE(beam_composite_create, 0x150EEF80,
             PtrOrNull(PtrOrNull character, uint8_t beam, uint8_t tag, uint32_t group));
GAME_ROUTINE(beam_composite_update, 0x150EF38C, uint32_t(Out parent));
GAME_ROUTINE(broadcast_message4_code67, 0x150EEF40, void(Ptr character, uint8_t beam));
GAME_ROUTINE(char_is_type40, 0x150EF784, uint32_t(Ptr character, uint32_t not_read_a, uint32_t not_read_b));
// Its children. The glow sprite's 108-byte follow block, its tail at +0x110:
// a halo tail, then the glow's own 12 bytes at +0x170 naming its owner, beam
// and parent.
namespace beam_glow_follow {
inline constexpr uint32_t size = 108;
} // namespace beam_glow_follow
GAME_ROUTINE(beam_glow_sprite_create, 0x150EFEC8,
             PtrOrNull(Ptr owner, uint8_t beam, uint8_t red, uint8_t green, uint8_t blue, Ptr parent, uint8_t tag,
                       uint32_t group));
GAME_ROUTINE(beam_glow_sprite_update, 0x150F00EC, uint32_t(Out sprite));
GAME_ROUTINE(beam_light_create, 0x150F0198,
             PtrOrNull(uint8_t range, uint8_t red, uint8_t green, uint8_t blue, Ptr parent, uint8_t tag, uint32_t group));
GAME_ROUTINE(beam_trail_update, 0x150EFA4C, uint32_t(Out trail));
GAME_ROUTINE(beam_spark_emitter_update, 0x150EFB80, void(Out emitter));
GAME_ROUTINE(beam_muzzle_spark_burst, 0x150F0A24, void(Ptr point));
// Teardown: the parent ends its children; each child clears its slot.
GAME_ROUTINE(beam_composite_destroy, 0x150EF7B0, void(Out parent));
GAME_ROUTINE(beam_composite_free, 0x150EF860, void(Out parent));
GAME_ROUTINE(beam_trail_destroy_hook, 0x150F0260, void(Ptr trail));
GAME_ROUTINE(beam_trail_free_hook, 0x150F0280, void(Ptr trail));
GAME_ROUTINE(beam_trail_slot_clear, 0x150F02A0, void(Ptr trail));
GAME_ROUTINE(beam_spark_emitter_destroy, 0x150F02C0, void(Out emitter));
GAME_ROUTINE(beam_spark_emitter_free, 0x150F02EC, void(Out emitter));
GAME_ROUTINE(beam_spark_emitter_slot_clear, 0x150F0318, void(Ptr emitter));
GAME_ROUTINE(beam_glow_sprite_destroy, 0x150F0328, void(Out sprite));
GAME_ROUTINE(beam_glow_sprite_free, 0x150F0354, void(Out sprite));
GAME_ROUTINE(beam_glow_sprite_slot_clear, 0x150F0380, void(Ptr sprite));
GAME_ROUTINE(beam_light_destroy, 0x150F0390, void(Out controller));
GAME_ROUTINE(beam_light_free, 0x150F03BC, void(Out controller));
GAME_ROUTINE(beam_light_slot_clear, 0x150F03E8, void(Ptr controller));

} // namespace game
