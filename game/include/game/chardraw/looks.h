#pragma once
// The look system: while a character's skeleton is posed, hooks at marked
// joints choose what it looks at (the camera, a point, another character's
// head, the room's look points and objects) and turn a joint towards it
// within limits, at a limited speed and blending into and out of the
// animated pose. A LookState keeps three channels of that motion per
// character. Also the head points every character publishes, the eyes that
// look by sliding textures, the player's simulated four-joint chain and the
// per-type offsets and corrections of the pose.
#include "game/record_view.h"

namespace game {

#define GAME_LOOK_STATE_FIELDS(X)                                              \
    X(yaw, 0x00, float, 3)           /* look_none while the channel is idle */ \
    X(pitch, 0x0C, float, 3)                                                   \
    X(yaw_rate, 0x18, float, 3)                                                \
    X(pitch_rate, 0x24, float, 3)                                              \
    X(hold, 0x30, uint8_t, 3)        /* 40 while a target is present */        \
    X(blend, 0x33, uint8_t, 3)       /* 10 down to 0 */                        \
    X(blocked_prev, 0x36, uint8_t, 3)                                          \
    X(yaw_offset, 0x3A, int16_t, 3)  /* degrees; decays to 0 */                \
    X(pitch_offset, 0x40, int16_t, 3)

namespace look_state {
inline constexpr uint32_t size = 72;
GAME_LOOK_STATE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_LOOK_STATE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace look_state

// The player's simulated chain (joints 24 to 27), hung off the PlayerState.
#define GAME_CHAIN_STATE_FIELDS(X)        \
    X(points, 0x00, float, 15)            \
    X(bob_phase, 0x3C, float, 1)          \
    X(sway_angle, 0x40, float, 1)         \
    X(sway_speed, 0x44, float, 1)         \
    X(sway_amplitude, 0x48, float, 1)     \
    X(sway_timer, 0x4C, int16_t, 1)       \
    X(hold, 0x4E, uint8_t, 1)

namespace chain_state {
inline constexpr uint32_t size = 80;
GAME_CHAIN_STATE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_CHAIN_STATE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace chain_state

namespace look_data {
// Game data: each routine reads the no-angle / no-target marker from its
// own literal.
inline constexpr vaddr none_alloc = 0x80098250;
inline constexpr vaddr none_apply_test = 0x8009864C;
inline constexpr vaddr none_apply_store = 0x80098650;
inline constexpr vaddr none_apply_store_b = 0x80098658;
inline constexpr vaddr none_choose = 0x80098630;
inline constexpr vaddr none_nearest_scene = 0x8009863C;
inline constexpr vaddr none_nearest = 0x80098644;
inline constexpr vaddr none_hook_simple = 0x80098358;
inline constexpr vaddr none_hook_type = 0x80098628;
inline constexpr vaddr none_textures_test = 0x800986E4;
inline constexpr vaddr none_choose_char = 0x800986EC;
inline constexpr vaddr degrees = 0x80098648;          // float: radians to degrees
inline constexpr vaddr bias_first = 0x80098654;       // floats: facing_bias factors
inline constexpr vaddr bias_final = 0x8009865C;
inline constexpr vaddr look_limits = 0x80098068;      // 24-byte LookLimits records
inline constexpr vaddr look_speeds = 0x800981A0;      // 16-byte LookSpeed records
inline constexpr vaddr no_look_list_of_type = 0x80097E7C;  // byte per type
inline constexpr vaddr no_look_lists = 0x80084380;    // word per list
inline constexpr vaddr no_look_list_lengths = 0x80098050;
inline constexpr vaddr look_mode2_range = 0x8009862C; // floats: squared distances
inline constexpr vaddr look_best_start = 0x80098634;
inline constexpr vaddr look_object_range = 0x80098638;
inline constexpr vaddr look_fixed_range = 0x80098640;
inline constexpr vaddr look_type_best = 0x80098360;
inline constexpr vaddr look_object_classes = 0x800843E0;  // 8 words
inline constexpr vaddr look_point_cursor = 0x80084400;
inline constexpr vaddr swell_joints = 0x80084404;     // byte per hook call
inline constexpr vaddr texture_degrees = 0x800986E8;
inline constexpr vaddr texture_s_factor = 0x800986DC;
inline constexpr vaddr texture_t_factor = 0x800986E0;

// Globals.
inline constexpr vaddr look_far_point = 0x800C3FD0;      // 3 floats
inline constexpr vaddr look_override_active = 0x800C3FDC;
inline constexpr vaddr look_override_angles = 0x800C3FE0;  // yaw, pitch
inline constexpr vaddr look_target = 0x800C3FE8;         // 3 floats
inline constexpr vaddr look_point = 0x800C3FF4;          // 3 x s16: look mode 2's point
inline constexpr vaddr look_hook_counter = 0x800C3FFA;
inline constexpr vaddr chain_reset_bits = 0x800C4000;
inline constexpr vaddr chain_anchor = 0x800C4008;        // 3 floats
inline constexpr vaddr look_points = 0x800C6650;         // word: the room's 20-byte LookPoints
inline constexpr vaddr look_point_count = 0x800C6654;
inline constexpr vaddr room_changed_frame = 0x800BE9B4;
inline constexpr vaddr camera_timers = 0x800DBFF4;       // four bytes read as a word
inline constexpr vaddr motion_a_value = 0x800C3EF0;      // s16

inline constexpr uint8_t blocked = 0x04;                 // look_flags: no look this frame
inline constexpr uint32_t aiming = 0x100;                // CameraRecord mode word
inline constexpr uint16_t head_look_on = 0x100;          // look_mode
} // namespace look_data

// Look state and joint turning.
GAME_ROUTINE(char_look_state_alloc, 0x15036C70, void(Out character));
GAME_ROUTINE(char_look_block_check, 0x15039CC8, void(Out character));
GAME_ROUTINE(look_dir_to_angles, 0x15038468, void(OutTo<float> yaw, OutTo<float> pitch, float x, float y, float z, uint32_t axis));
// -> LookLimits record n
GAME_ROUTINE(look_limits_get, 0x15039A54, Ptr(uint32_t not_read_a, uint32_t n));
GAME_ROUTINE(look_clamp, 0x15039ED0, void(uint32_t n, OutTo<float> yaw, OutTo<float> pitch, float anim_yaw, float anim_pitch, uint32_t slot));
GAME_ROUTINE(look_clamp_first, 0x15039A78, void(Out yaw, Out pitch, float anim_yaw, float anim_pitch, uint32_t slot));
GAME_ROUTINE(char_look_apply, 0x15038620, void(uint8_t joint_a, uint8_t joint_b, Out target, uint8_t slot, uint32_t limits, uint32_t speed, uint32_t channel, uint32_t mask, uint32_t no_clamp, uint32_t additive, uint32_t axis));

// Look targets and head points.
// (slot, joint A, joint B, x, sp: y, z, out*, limit, force, axis) -> 1 accepted
GAME_ROUTINE(char_look_at_point, 0x15037698, uint32_t(uint8_t slot, uint8_t joint_a, uint8_t joint_b, float x, float y, float z, OutTo<float[3]> out, float limit, uint32_t force, uint32_t axis));
// -> 1 when the look mode decides
GAME_ROUTINE(look_target_override, 0x15037880, uint32_t(uint8_t slot, Out out));
GAME_ROUTINE(look_target_nearest_char, 0x150380C0, void(Out out, uint8_t joint_a, uint8_t joint_b, uint8_t slot, float limit, uint32_t preferred, Out best, uint32_t force, uint32_t players_only, uint32_t fixed_range, uint32_t axis));
GAME_ROUTINE(look_target_choose, 0x150379DC, void(Out out, uint8_t joint_a, uint8_t joint_b, uint8_t slot, float limit, uint32_t preferred, uint32_t axis));
// As look_target_nearest_char, after the look mode's say.
GAME_ROUTINE(look_target_choose_char, 0x1503B708, void(Out out, uint8_t joint_a, uint8_t joint_b, uint8_t slot, float limit, uint32_t preferred, OutTo<float> best, uint32_t force, uint32_t players_only, uint32_t fixed_range, uint32_t axis));
GAME_ROUTINE(look_point_remove, 0x1503DDD0, void(int32_t n));
GAME_ROUTINE(char_head_points_update, 0x1503A08C, void(Out character));

// Joint hooks of the skeleton pass (no arguments) and the camera-facing joint.
GAME_ROUTINE(func_15036CE8, 0x15036CE8, void());
GAME_ROUTINE(func_15036F34, 0x15036F34, void());
GAME_ROUTINE(joint_hook_look_swell, 0x1503A7F0, void());
GAME_ROUTINE(joint_swell, 0x1503A678, void());
GAME_ROUTINE(joint_hook_pin_joint1, 0x1503A60C, void());
GAME_ROUTINE(char_joint_face_camera, 0x15036310, void(uint8_t slot, uint8_t joint));

// The eyes' texture offsets.
GAME_ROUTINE(func_1503A830, 0x1503A830, void(Out character));

// The chain.
GAME_ROUTINE(char_chain_update, 0x1503B9BC, void(uint8_t slot));
GAME_ROUTINE(char_chain_joints_build, 0x1503CB98, void(uint8_t slot, uint32_t mode, float blend, Out state));
GAME_ROUTINE(char_chain_state_alloc, 0x1503B7C0, void(Ptr character));
// -> 0 off, 1 simulated
GAME_ROUTINE(char_chain_allowed, 0x1503B95C, uint32_t(uint8_t slot, Out state));
GAME_ROUTINE(player_look_anim_flags, 0x1503B840, void(Out character));

// Joint channel offsets and pose corrections.
// (offset list, slot)
GAME_ROUTINE(func_15033FE0, 0x15033FE0, void(OutTo<uint16_t[4]> buffer, uint8_t slot));
// Producers: -> the list's new end.
GAME_ROUTINE(player_pose_offsets, 0x150341BC, Ptr(Out list, uint32_t slot));
GAME_ROUTINE(char_pose_offset_lean, 0x15034340, Ptr(Out list, uint32_t slot));
GAME_ROUTINE(char_pose_offset_lean_2, 0x150343B0, Ptr(Out list, uint32_t slot));
GAME_ROUTINE(char_pose_offset_split, 0x15034420, Ptr(Out list, uint32_t slot));
GAME_ROUTINE(char_pose_offset_turn, 0x150344A0, Ptr(Out list, uint32_t slot));
GAME_ROUTINE(char_joint_motion_offsets, 0x15034860, Ptr(Out list, Out character, uint8_t joint_a, uint8_t joint_b));
GAME_ROUTINE(char_pose_post_adjust, 0x150345E4, void(uint8_t slot));
GAME_ROUTINE(func_1503453C, 0x1503453C, void(uint32_t slot));
GAME_ROUTINE(char_joints_lower, 0x15034EB4, void(Ptr character, int32_t joint, int32_t second));

} // namespace game
