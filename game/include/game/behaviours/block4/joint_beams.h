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

RECOMP_FUNC void joint_beam_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint_beam_release(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint_beam_destroy_retire(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint_beam_destroy_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_sprite_release(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_sprite_destroy_retire(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void beam_sprite_destroy_free(uint8_t* rdram, recomp_context* ctx);

// (character, lifetime, tag, group).
RECOMP_FUNC void type_spawn_handler_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint_puff_emitter_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint_arc_emitter_update(uint8_t* rdram, recomp_context* ctx);
// (object, data, code): message 0 naming the owner ends the object.
RECOMP_FUNC void owner_bound_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void owner_bound_message_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void owner_bound_message_c(uint8_t* rdram, recomp_context* ctx);

} // namespace game
