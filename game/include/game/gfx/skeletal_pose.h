#pragma once
// The skeletal pose: decoded animation keys (one pose, or two mixed by a
// blend or key to key) become one float matrix per joint in world space,
// chained down the skeleton from a root matrix, with per-joint callbacks.
//
// One native engine; its stages are entries of their own (an entry inside
// a joint's or a scale's work redoes it from its start) and keep these
// registers (sp is the routine's frame, ra, s0-s7 and f20-f31 saved
// there; see skel::pose_frame_size; scratch starts in the skel words):
//   both paths and the composition: a2 AnimState, s1 joint table,
//   s2 joint count, s4 root matrix, v0 callback byte array (0: none),
//   f22-f24 root translation (1/1024 units);
//   the blend path also: t6 weight (1/1024), f10-f12 the first pose's root
//   translation, f13/f14 the second pose's angle and scale starts (bit
//   patterns), a3 the block decoded last; its scale loop t3/t4 the first
//   and second scale cursors, t5 scales left; its joint loop t0 the joint
//   record, t1 joints left, s7 the blended offsets (0: none);
//   the Euler loop: t0 the joint record, s5 the table end, s7 the offsets;
//   the composition loop: s0 the SkelJoint record (at the loop head the
//   one to do, at skel_pose_compose_next the one just finished), s2 joints
//   after it, s5 matrix base. Callbacks of mode 0 re-enter
//   skel_pose_compose_next.
#include "game/kit.h"

namespace game {

// Game code data: 513 floats, sin(i·pi/1024).
inline constexpr vaddr sine_quarter_table = 0x150A9C3C;
// Joint callbacks: entry i (>= 1) at this address + 8·i, {routine, mode}.
inline constexpr vaddr skel_joint_callbacks = 0x8008857C;

namespace skel_joint {
inline constexpr uint32_t parent = 0, slot = 1, group = 2, translation = 4, bytes = 16;
} // namespace skel_joint

GAME_ROUTINE(skel_pose_matrices, 0x150A81D0,
             void(OutTo<uint32_t> cursor, Ptr root, PtrOrNull state, Ptr skeleton, uint32_t count, Ptr offsets, PtrOrNull callbacks,
                  int16_t height));
// One copy of the root; the cursor word + 64.
GAME_ROUTINE(skel_pose_single_matrix, 0x150A81A0, void(Out cursor, Ptr root));
GAME_ROUTINE(skel_pose_blend_path, 0x150A8414, void(CallerRegisters));
GAME_ROUTINE(skel_pose_scale_loop, 0x150A84DC, void(uint32_t not_read_a, uint32_t not_read_b, Ptr state));
GAME_ROUTINE(skel_pose_scale_step, 0x150A851C, void(uint32_t not_read_a, uint32_t not_read_b, Ptr state));
GAME_ROUTINE(skel_pose_offsets_blend, 0x150A8538, void(uint32_t not_read_a, uint32_t not_read_b, Ptr state));
GAME_ROUTINE(skel_pose_offsets_present, 0x150A8620, void(uint32_t not_read_a, uint32_t not_read_b, Ptr state));
GAME_ROUTINE(skel_pose_quaternion_loop, 0x150A863C, void(uint32_t not_read_a, uint32_t not_read_b, Ptr state));
GAME_ROUTINE(skel_pose_quaternion_row1, 0x150A87E8, void(uint32_t not_read_a, uint32_t not_read_b, Ptr state));
GAME_ROUTINE(skel_pose_quaternion_row2, 0x150A87FC, void(uint32_t not_read_a, uint32_t not_read_b, Ptr state));
GAME_ROUTINE(skel_pose_quaternion_tail, 0x150A8808, void(uint32_t not_read_a, uint32_t not_read_b, Ptr state));
GAME_ROUTINE(skel_pose_euler_path, 0x150A9000, void(CallerRegisters));
GAME_ROUTINE(skel_pose_euler_loop, 0x150A9074, void(uint32_t not_read_a, uint32_t not_read_b, Ptr state));
GAME_ROUTINE(skel_pose_euler_lookups, 0x150A9114, void(uint32_t not_read_a, uint32_t not_read_b, Ptr state));
GAME_ROUTINE(skel_pose_euler_lookup2, 0x150A9198, void(uint32_t not_read_a, uint32_t not_read_b, Ptr state));
GAME_ROUTINE(skel_pose_euler_lookup3, 0x150A9218, void(uint32_t not_read_a, uint32_t not_read_b, Ptr state));
GAME_ROUTINE(skel_pose_euler_rows, 0x150A92A8, void(uint32_t not_read_a, uint32_t not_read_b, Ptr state));
GAME_ROUTINE(skel_pose_compose, 0x150A9400, void(CallerRegisters));
GAME_ROUTINE(skel_pose_compose_loop, 0x150A94DC, void());
// s7 a joint's local matrix, f0-f11 its parent's twelve values, then the
// joint's callback and the rest of the loop.
GAME_ROUTINE(skel_pose_compose_product, 0x150A956C, void());
GAME_ROUTINE(skel_pose_compose_next, 0x150A96DC, void());
// s0 three angles, s2 the table -> half-angle cosines and sines in
// f0/f1, f2/f3, f18/f19 and their products in f6-f13; s0 = s1 + t4.
GAME_ROUTINE(euler_to_quat_terms, 0x150A8918, float(CallerRegisters));
GAME_ROUTINE(euler_to_quat_terms_b, 0x150A8954, float());
GAME_ROUTINE(euler_to_quat_terms_c, 0x150A8990, float());
GAME_ROUTINE(euler_to_quat_terms_products, 0x150A89DC, float());

} // namespace game
