#pragma once
// Decoding of compressed joint animation keys: two packed keys (the one
// before the current time and the one after it) read through the
// animation's channel block and mixed into root translation, per-group
// angles, scales and translation offsets, then the caller's pose
// adjustments applied.
//
// The decoder is one native engine working inside the skeletal pose
// routine's frame. Its internal entries keep these registers:
//   a2 AnimState, a3 channel block, t0 the decode's angle start,
//   t4 key K, t3 key K+1 (stream starts once the offsets are read),
//   t6 key weight (0..1024), t5 angle cursor, t1 scale cursor,
//   s0 descriptor cursor, s1 angle channels left, s5 bit position in the
//   streams, s2/s3 start and end of the offsets written (s2 = 0: none),
//   t7/t8 root-motion fields A and T, f22-f24 root X, Y, Z;
//   in the adjust loop s3 is the current (offset, value) pair.
// The slot (0 current animation, 4 previous one) is read back from
// skel_decode_slot. The bit windows are not registers here: the position
// alone says where the next field starts.
#include "game/kit.h"

namespace game {

namespace skel {
inline constexpr vaddr matrix_base = 0x80088540;
inline constexpr vaddr cursor_ptr = 0x80088544;
inline constexpr vaddr joint_table = 0x80088548;
inline constexpr vaddr offsets_last = 0x8008854C;
inline constexpr vaddr decode_slot = 0x80088550;
inline constexpr vaddr root_motion = 0x80088554;
inline constexpr vaddr root_motion_total = 0x80088558;
inline constexpr vaddr root_motion_key = 0x8008855C;
inline constexpr vaddr root_motion_wrap = 0x80088560;
inline constexpr vaddr key_blend_mode = 0x80088564;
inline constexpr vaddr offsets_cursor = 0x80088568;
inline constexpr vaddr scales_current = 0x8008856C;
inline constexpr vaddr scratch_angles = 0x80088570;
inline constexpr vaddr scratch_scales = 0x80088574;
inline constexpr vaddr scratch_offsets = 0x80088578;
inline constexpr vaddr reported_yaw = 0x8008857C;
inline constexpr vaddr key_fraction = 0x80088580;

// The pose routine's own stack frame: the decoder finds the pose's
// stack arguments (adjust list, extra root height) above it.
inline constexpr uint32_t pose_frame_size = 0xB8;  // ra, s0-s7 and f20-f31 as 64-bit words
inline constexpr uint32_t pose_adjust_list_arg = pose_frame_size + 0x14;
inline constexpr uint32_t pose_extra_height_arg = pose_frame_size + 0x1C;
} // namespace skel

namespace anim_state {
inline constexpr uint32_t time = 0x08;         // float, +4 for the previous animation
inline constexpr uint32_t frame_count = 0x18;  // float, +4 for the previous animation
inline constexpr uint32_t key_address = 0x30;  // word, +4 for the previous animation
inline constexpr uint32_t key_distance = 0x38; // byte, +1 for the previous animation
inline constexpr uint32_t blend_weight = 0x3C; // s16, 1/1024
inline constexpr uint32_t block = 0x40;
inline constexpr uint32_t previous_block = 0x210;
} // namespace anim_state

namespace anim_block {
inline constexpr uint32_t root_x = 0, channel_count = 1, root_y = 2, root_z = 4;
inline constexpr uint32_t root_widths = 6;  // X in bits 7-4, Y in bits 3-0
inline constexpr uint32_t flags = 7;        // flag bits, root Z width in bits 3-0
inline constexpr uint32_t spacing = 8;      // key spacing minus 1
inline constexpr uint32_t cycle_motion = 10;
inline constexpr uint8_t has_offsets = 0x80, root_motion = 0x40, reports_yaw = 0x20, stepped = 0x10;
} // namespace anim_block

// Adjust-list offsets at or above this name scales; this one ends the list.
inline constexpr uint16_t pose_adjust_scale = 0x800, pose_adjust_end = 0x1000;

// With the pose routine's registers: a2 the AnimState, a3 the block, t0
// slot, t4 key K (0: scratch), s4 distance to key K+1, t5 angles, t1 scales,
// f4 time; the pose frame at sp.
GAME_ROUTINE(anim_channels_decode, 0x150A8A18, void(CallerRegisters));
// The decoder entered at its later stages, on the registers and frame it
// left there.
GAME_ROUTINE(anim_channels_decode_stepped, 0x150A8A00, void(CallerRegisters));
GAME_ROUTINE(anim_channels_decode_fields, 0x150A8B00, void(CallerRegisters));
GAME_ROUTINE(anim_channels_decode_offsets_done, 0x150A8BEC, void(CallerRegisters));
GAME_ROUTINE(anim_channels_decode_root_motion, 0x150A8DC4, void(CallerRegisters));
GAME_ROUTINE(anim_channels_decode_root_done, 0x150A8DE4, void(CallerRegisters));
GAME_ROUTINE(anim_channels_decode_channel_loop, 0x150A8DFC, void(CallerRegisters));
// The adjust list from the pose routine's sixth word; its loop on s3.
GAME_ROUTINE(anim_adjust_list_apply, 0x150A8EBC, void(CallerRegisters));
GAME_ROUTINE(anim_adjust_list_loop, 0x150A8EC0, void(CallerRegisters));

} // namespace game
