#pragma once
// The skeletal pose: decoded animation keys (one pose, or two mixed by a
// blend or key to key) become one float matrix per joint in world space,
// chained down the skeleton from a root matrix, with per-joint callbacks.
//
// One native engine. The composition continues from these registers
// (callbacks of mode 0 re-enter skel_pose_compose_next with them):
//   s0 the SkelJoint record just finished, s2 joints still to do,
//   s5 matrix base, v0 callback byte array (0: none), sp the routine's
//   frame (ra, s0-s7, f20-f31 saved there; see skel::pose_frame_size).
#include "game/kit.h"

namespace game {

// Game code data: 513 floats, sin(i·pi/1024).
inline constexpr vaddr sine_quarter_table = 0x150A9C3C;
// Joint callbacks: entry i (>= 1) at this address + 8·i, {routine, mode}.
inline constexpr vaddr skel_joint_callbacks = 0x8008857C;

namespace skel_joint {
inline constexpr uint32_t parent = 0, slot = 1, group = 2, translation = 4, bytes = 16;
} // namespace skel_joint

// (cursor word, root matrix, AnimState or 0, joints, sp: count, adjust
// list, callback bytes or 0, extra root height)
RECOMP_FUNC void skel_pose_matrices(uint8_t* rdram, recomp_context* ctx);
// a0 buffer, a1 root matrix: one copy of the root, cursor word + 64.
RECOMP_FUNC void skel_pose_single_matrix(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_compose_next(uint8_t* rdram, recomp_context* ctx);
// s0 three angles, s2 the table -> half-angle cosines and sines in
// f0/f1, f2/f3, f18/f19 and their products in f6-f13; s0 = s1 + t4.
RECOMP_FUNC void euler_to_quat_terms(uint8_t* rdram, recomp_context* ctx);

} // namespace game
