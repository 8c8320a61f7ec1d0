#pragma once
// World positions of points given in a joint's local space. A character's
// joint matrices (64 bytes each, joint n at 64 n) are floats while the frame
// updates and the console's 16.16 fixed point once they are prepared for
// drawing, as char_matrices_fixed tells; attachments hang from a joint, a
// parent attachment, or a matrix pair of their own (one per frame parity).
#include "game/kit.h"

namespace game {

// The diagnostic trail of joint_point_to_world: a progress mark, the matrix
// and a copy of the offset. Nothing reads it.
namespace joint_debug_step {
inline constexpr vaddr mark = 0x800DCA00;
inline constexpr vaddr matrix = 0x800DCA04;
inline constexpr vaddr offset = 0x800DCA08;  // 3 floats
} // namespace joint_debug_step

// (matrix array, joint n, out vec3): the translation of matrix n.
GAME_ROUTINE(joint_translation, 0x15142314, void(Ptr m, uint32_t a1, Out out));
// (offset vec3 or 0, out vec3, joint matrix): offset × matrix; a null or
// all-zero offset gives the translation.
GAME_ROUTINE(joint_point_to_world, 0x15143134, void(PtrOrNull offset, Out out, Ptr m));
// (N offset addresses, N output addresses, joint matrix, N).
GAME_ROUTINE(joint_points_to_world, 0x15145EA4, void(Ptr offsets, Ptr outputs, Ptr m, uint32_t count));
// (character, attachment, joint of its model, N offset addresses, N output
// addresses, N) -> v0 1 when the positions were written, 0 when not.
GAME_ROUTINE(char_attachment_world_positions, 0x1514654C,
             uint32_t(Ptr c, Ptr attachment, uint32_t joint, Ptr offsets, Ptr outputs, uint32_t count));
// (id or 0xFF, hint character or 0) -> v0 a character with joint matrices
// or 0.
GAME_ROUTINE(char_posed_lookup, 0x15142444, uint32_t(uint32_t id, Ptr hint));

} // namespace game
