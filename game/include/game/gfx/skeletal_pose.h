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

// (cursor word, root matrix, AnimState or 0, joints, sp: count, adjust
// list, callback bytes or 0, extra root height)
RECOMP_FUNC void skel_pose_matrices(uint8_t* rdram, recomp_context* ctx);
// a0 buffer, a1 root matrix: one copy of the root, cursor word + 64.
RECOMP_FUNC void skel_pose_single_matrix(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_blend_path(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_scale_loop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_scale_step(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_offsets_blend(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_offsets_present(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_quaternion_loop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_quaternion_row1(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_quaternion_row2(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_quaternion_tail(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_euler_path(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_euler_loop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_euler_lookups(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_euler_lookup2(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_euler_lookup3(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_euler_rows(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_compose(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_compose_loop(uint8_t* rdram, recomp_context* ctx);
// s7 a joint's local matrix, f0-f11 its parent's twelve values, then the
// joint's callback and the rest of the loop.
RECOMP_FUNC void skel_pose_compose_product(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void skel_pose_compose_next(uint8_t* rdram, recomp_context* ctx);
// s0 three angles, s2 the table -> half-angle cosines and sines in
// f0/f1, f2/f3, f18/f19 and their products in f6-f13; s0 = s1 + t4.
RECOMP_FUNC void euler_to_quat_terms(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void euler_to_quat_terms_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void euler_to_quat_terms_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void euler_to_quat_terms_products(uint8_t* rdram, recomp_context* ctx);

} // namespace game
