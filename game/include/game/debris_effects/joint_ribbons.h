#pragma once
// Effects that follow a character's joints: the joint trackers (handler
// objects of kind 54) and the light-trail ribbon they leave while the point
// holds still, the joint beam stretched between two joints, and the hand
// trails that shed puffs along the path of a slowly moving point.
#include "game/effects/template_effects.h"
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
inline constexpr uint32_t written_payload = 28;  // the bytes the creation copies in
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
inline constexpr uint32_t tail = 0xA8, tail_size = 16;
inline constexpr float jump = 5.0f;
} // namespace joint_trail_data

GAME_ROUTINE(joint_tracker_create, 0x151D71B0, PtrOrNull(int16_t lifetime, uint8_t flags, uint8_t step, float threshold, uint32_t extra, uint8_t tag, uint32_t group));
GAME_ROUTINE(joint_tracker_update, 0x151D7264, void(Out tracker));
GAME_ROUTINE(joint_handler_create, 0x151D74B0, void(Ptr character, uint8_t index, int8_t routine, uint8_t tag, uint32_t group));
GAME_ROUTINE(broadcast_event_code61, 0x151D747C, void(Ptr character));
GAME_ROUTINE(char_handler_message, 0x151D7538, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(char_handler_update, 0x151D75C4, uint32_t(Out object));
GAME_ROUTINE(char_handler_message_dispatch, 0x151D73A8, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(joint_glow_hide_if_flag_or_anim, 0x151D7724, uint32_t(Out tracker));
GAME_ROUTINE(joint_glow_hide_if_no_anim, 0x151D7770, uint32_t(Out tracker));
GAME_ROUTINE(joint_glow_hide_in_water, 0x151D779C, uint32_t(Out tracker));
GAME_ROUTINE(trail_ribbon_create, 0x151D7830, void(Out owner));
GAME_ROUTINE(trail_ribbon_detach, 0x151D77C8, void(Out owner));
GAME_ROUTINE(trail_owner_detach, 0x151D7404, void(Out owner));
GAME_ROUTINE(trail_owner_destroy_retire, 0x151D7424, void(Out owner));
GAME_ROUTINE(trail_owner_destroy_free, 0x151D7450, void(Out owner));
GAME_ROUTINE(trail_ribbon_update, 0x151D792C, uint32_t(Out ribbon));
GAME_ROUTINE(ballistic_step_y, 0x151D8718, void(Out position, Out speed, float step));
GAME_ROUTINE(trail_ribbon_draw, 0x151D80C4, Ptr(Out ribbon, Out cursor, int16_t view));
GAME_ROUTINE(trail_ribbon_unlink, 0x151D8764, void(Ptr ribbon));
GAME_ROUTINE(trail_ribbon_destroy_free, 0x151D87AC, void(Out ribbon));
GAME_ROUTINE(light_trail_destroy, 0x151D8780, void(Out trail));
GAME_ROUTINE(light_trail_append_step, 0x151D7A38, uint32_t(Out trail));
GAME_ROUTINE(light_trail_shape_step, 0x151D7CD0, uint32_t(Out trail));
GAME_ROUTINE(char_joint_beam_spawn, 0x151D0058, void(Ptr character, uint8_t kind, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_joint_beam_draw, 0x151D014C, Ptr(Out dl, Out beam, int16_t view));
GAME_ROUTINE(player_effect_pair, 0x151D4D58, void(Ptr character));  
GAME_ROUTINE(joint_trail_update, 0x151D4794, void(Out object));
GAME_ROUTINE(func_151D4C38, 0x151D4C38, void(Out object, Ptr data, uint8_t code));  // the trail's message handler
GAME_ROUTINE(trail_puff_update, 0x151D4D04, uint32_t(Out puff));
GAME_ROUTINE(broadcast_event_code60, 0x151D4668, void(Ptr character));

} // namespace game
