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

// The translation of the joint's matrix.
GAME_ROUTINE(joint_translation, 0x15142314, void(Ptr matrices, uint32_t joint, OutTo<float[3]> out));
// offset × matrix; a null or all-zero offset gives the translation.
GAME_ROUTINE(joint_point_to_world, 0x15143134, void(PtrOrNull offset, OutTo<float[3]> out, Ptr matrix));
// Arrays of count offset addresses (0 for the translation) and of count
// output addresses.
GAME_ROUTINE(joint_points_to_world, 0x15145EA4, void(Ptr offsets, Ptr outputs, Ptr matrix, int32_t count));
// The joint of the attachment's model; -> 1 when the positions were written,
// 0 when not.
GAME_ROUTINE(char_attachment_world_positions, 0x1514654C,
             uint32_t(PtrOrNull character, PtrOrNull attachment, uint32_t joint, Ptr offsets, Ptr outputs,
                      int32_t count));
// Id 0xFF: the hint; -> a character with joint matrices or 0.
GAME_ROUTINE(char_posed_lookup, 0x15142444, PtrOrNull(uint8_t id, PtrOrNull hint));

} // namespace game
