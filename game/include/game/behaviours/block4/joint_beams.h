#pragma once
// Effects that a handler object binds to a character: the joint beam (a
// sprite between two points of the root joint, with a light), the puff
// emitter of joint 5 and the arc emitter of the root joint.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// Payload of the joint beam's handler (kind 52, update index 84).
namespace joint_beam {
inline constexpr RecordField<uint32_t> owner{0x00};
inline constexpr RecordField<uint8_t> owner_id{0x04};
inline constexpr RecordField<uint32_t> sprite{0x08}, light{0x0C};
// Beam sprite fields (object offsets).
inline constexpr uint32_t sprite_pos = 0x34, sprite_angle = 0x40;
inline constexpr RecordField<uint8_t> sprite_shown{0x168};
inline constexpr RecordField<float> sprite_width_a{0x158}, sprite_width_b{0x15C};
inline constexpr RecordField<uint32_t> sprite_handler{0x160};
inline constexpr vaddr point_a = 0x800A1B18, point_b = 0x800A1B24;
inline constexpr uint32_t hidden_items = 0x2;  // item-flags bit (character +0x94)
} // namespace joint_beam

namespace char_emitters {
inline constexpr RecordField<uint32_t> owner{0x00};
inline constexpr RecordField<uint8_t> owner_id{0x04};
inline constexpr RecordField<float> puff_accumulator{0x08};
inline constexpr RecordField<int16_t> arc_countdown{0x06};
inline constexpr int8_t puff_update_index = 81, arc_update_index = 85;
inline constexpr uint8_t puff_kind = 62, arc_kind = 66;
inline constexpr uint32_t arc_sound = 0x679;
// Game data.
inline constexpr vaddr puff_rate = 0x800A1B50, puff_rate_range = 0x800A1B54, puff_tail = 0x800A1B58,
                       puff_grow = 0x800A1B5C, puff_gravity_range = 0x800A1B60, puff_gravity = 0x800A1B64,
                       puff_speed_range = 0x800A1B68, puff_speed = 0x800A1B6C;
inline constexpr vaddr puff_point_a = 0x800A1B00, puff_point_b = 0x800A1B0C, arc_point = 0x800A1B30;
} // namespace char_emitters

GAME_ROUTINE(joint_beam_update, 0x150F6178, void(Out object));
GAME_ROUTINE(joint_beam_release, 0x150F631C, void(Ptr object));
GAME_ROUTINE(joint_beam_destroy_retire, 0x150F6368, void(Out object));
GAME_ROUTINE(joint_beam_destroy_free, 0x150F6394, void(Out object));
GAME_ROUTINE(beam_sprite_release, 0x150F6400, void(Ptr sprite));
GAME_ROUTINE(beam_sprite_destroy_retire, 0x150F6420, void(Out sprite));
GAME_ROUTINE(beam_sprite_destroy_free, 0x150F644C, void(Out sprite));

GAME_ROUTINE(type_spawn_handler_a, 0x150F5C08, void(Ptr character, int16_t lifetime, uint8_t tag, uint32_t group));
GAME_ROUTINE(joint_puff_emitter_update, 0x150F5C98, void(Out object));
GAME_ROUTINE(joint_arc_emitter_update, 0x150F64DC, void(Out object));
// Message 0 naming the owner ends the object.
GAME_ROUTINE(owner_bound_message, 0x150F6138, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(owner_bound_message_b, 0x150F63C0, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(owner_bound_message_c, 0x150F6850, void(Out object, Ptr data, uint8_t code));

} // namespace game
