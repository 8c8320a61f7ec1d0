#pragma once
// Effects that follow a character's joints: the joint trackers (handler
// objects of kind 54) and the light-trail ribbon they leave while the point
// holds still, the joint beam stretched between two joints, and the hand
// trails that shed puffs along the path of a slowly moving point.
#include "game/record_view.h"

namespace game {

// The joint tracker (SimpleObject kind 54, update handler 66).
namespace joint_tracker {
inline constexpr uint32_t base_payload = 24, extra_payload = 8;
inline constexpr RecordField<uint32_t> trail{0x28};
inline constexpr RecordField<uint8_t> step{0x2C};     // point step, also the message routine's index
inline constexpr RecordField<uint8_t> visible{0x2D};  // bit 0
inline constexpr uint32_t point = 0x30;
inline constexpr RecordField<float> threshold{0x3C};
inline constexpr RecordField<uint32_t> owner{0x40};
inline constexpr RecordField<uint8_t> owner_id{0x44}, point_index{0x45};
inline constexpr RecordField<int8_t> hide{0x46};
inline constexpr uint8_t object_kind = 54, update_handler = 66;
inline constexpr float default_threshold = 12.0f;
} // namespace joint_tracker

namespace joint_tracker_data {
inline constexpr vaddr point_steps = 0x8008FCA0;      // (tracker) -> 0 ends it
inline constexpr vaddr message_routines = 0x8008FCA4;  // (tracker, data, code)
inline constexpr vaddr hide_routines = 0x8008FCA8;     // (tracker) -> 1
inline constexpr vaddr offsets = 0x800AB280;           // three floats per point index
inline constexpr vaddr joints = 0x800AB2D4;            // joint number byte per point index
} // namespace joint_tracker_data

// The trail ribbon of a tracker (LitObject type 18, class 77): the ring
// fields are the lit object's; its payload and 28-byte points.
namespace trail_ribbon {
inline constexpr uint32_t payload_size = 32, point_size = 28, capacity = 25;
inline constexpr RecordField<uint32_t> owner{0x00};
inline constexpr uint32_t last_point = 0x04;
inline constexpr RecordField<float> time_carry{0x10}, accumulator{0x14}, scroll{0x18};
// A point.
inline constexpr RecordField<float> speed{0x0C}, length{0x10};
inline constexpr RecordField<uint8_t> alpha{0x14};
inline constexpr RecordField<float> coordinate{0x18};
inline constexpr uint16_t timed = 0x01, attached = 0x02, fading = 0x08, created_flags = 0x76;
inline constexpr int32_t kind = 18;
inline constexpr uint8_t stage_a = 13, stage_b = 16, stage_c = 4, draw = 16;
inline constexpr int16_t lifetime = 300, fade_ticks = 20;
inline constexpr float half_width = 5.5f, length_cap = 80.0f;
inline constexpr uint32_t strip_bytes = capacity * 32 + 160;
} // namespace trail_ribbon

namespace trail_ribbon_data {
inline constexpr vaddr fall_acceleration = 0x800AB2EC, fall_square = 0x800AB2F0;
inline constexpr vaddr scroll_top = 0x800AB2DC, coordinate_scale = 0x800AB2E0, coordinate_top = 0x800AB2E4;
inline constexpr vaddr opaque_share = 0x800AB2E8;
inline constexpr vaddr texture = 0x80090CD4;  // animation record 31
inline constexpr vaddr render_mode = 0x800A4AC8 + 8, other_mode = 0x800D2C9C;
} // namespace trail_ribbon_data

// The joint beam (SimpleObject kind 49).
namespace joint_beam {
inline constexpr uint32_t payload_size = 16, vertex_bytes = 448, segments = 6;
inline constexpr RecordField<uint32_t> owner{0x28};
inline constexpr RecordField<uint8_t> owner_id{0x2C};
inline constexpr RecordField<uint16_t> animation{0x2E};
inline constexpr RecordField<float> width{0x30};
inline constexpr RecordField<uint8_t> alpha{0x34}, kind{0x35};
inline constexpr uint8_t object_kind = 49, update_handler = 97, draw_handler = 4;
} // namespace joint_beam

namespace joint_beam_data {
inline constexpr vaddr end_offsets = 0x800AAF5C, start_offset = 0x800AAF74, start_joints = 0x800AAF80;
inline constexpr vaddr texture = 0x80091154;
inline constexpr vaddr step = 0x800AB050, slope_a = 0x800AB054, slope_b = 0x800AB058, full_swell = 0x800AB05C;
inline constexpr vaddr phase_step = 0x800AB060, t_step = 0x800AB064;
inline constexpr vaddr other_mode_a = 0x800A4AE0, other_mode_b = 0x800A4AE4;
} // namespace joint_beam_data

// The hand trail: a player effect (kind 53) whose point getter is its kind.
namespace joint_trail_data {
inline constexpr vaddr rate_base = 0x800AB1FC, rate_random = 0x800AB200, damping = 0x800AB204;
inline constexpr vaddr size_factor = 0x800AB208, velocity_scale = 0x800AB20C;
inline constexpr vaddr drift_random = 0x800AB210, drift_base = 0x800AB214;
inline constexpr vaddr ticks_per_time = 0x800BE9A8;
inline constexpr uint32_t template_size = 112, tail = 0xA8, tail_size = 16;
inline constexpr float jump = 5.0f;
} // namespace joint_trail_data

RECOMP_FUNC void joint_tracker_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint_tracker_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint_handler_create(uint8_t* rdram, recomp_context* ctx);  // (character, index, hide, tag, group)
RECOMP_FUNC void broadcast_event_code61(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_handler_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_handler_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_handler_message_dispatch(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint_glow_hide_if_flag_or_anim(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint_glow_hide_if_no_anim(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void joint_glow_hide_in_water(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void trail_ribbon_create(uint8_t* rdram, recomp_context* ctx);  // (tracker)
RECOMP_FUNC void trail_ribbon_detach(uint8_t* rdram, recomp_context* ctx);  // (tracker)
RECOMP_FUNC void trail_owner_detach(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void trail_owner_destroy_retire(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void trail_owner_destroy_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void trail_ribbon_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ballistic_step_y(uint8_t* rdram, recomp_context* ctx);  // (position, speed*, dt bits)
RECOMP_FUNC void trail_ribbon_draw(uint8_t* rdram, recomp_context* ctx);  // (ribbon, list, view) -> list
RECOMP_FUNC void trail_ribbon_unlink(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void trail_ribbon_destroy_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_trail_destroy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_trail_append_step(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_trail_shape_step(uint8_t* rdram, recomp_context* ctx);
// (character, kind, tag, group)
RECOMP_FUNC void char_joint_beam_spawn(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_joint_beam_draw(uint8_t* rdram, recomp_context* ctx);  // (list, beam, view) -> list
RECOMP_FUNC void player_effect_pair(uint8_t* rdram, recomp_context* ctx);    // (character)
RECOMP_FUNC void joint_trail_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_151D4C38(uint8_t* rdram, recomp_context* ctx);  // the trail's message handler
RECOMP_FUNC void trail_puff_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void broadcast_event_code60(uint8_t* rdram, recomp_context* ctx);

} // namespace game
