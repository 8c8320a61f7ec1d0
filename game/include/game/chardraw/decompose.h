#pragma once
// A joint's transform split into the parts that rebuild it: translation,
// angles about x, y and z in degrees (the order mtx_from_angles turns by)
// and the scales of the three axes. Broken-off parts, attachments and the
// effects that start at a joint place themselves with it.
#include "game/kit.h"

namespace game {

// Set once the frame's joint matrices have been converted in place to the
// fixed-point format (byte).
inline constexpr vaddr char_matrices_fixed = 0x800C3E90;

// Game data: the length that stands for a zero-length axis, and radians to
// degrees.
inline constexpr vaddr decompose_zero_length = 0x80098918;
inline constexpr vaddr decompose_degrees = 0x8009891C;

// The angles about x and z lie in [0, 360), the angle about y in [-90, 90]; a mirrored matrix gives three negative
// scales.
GAME_ROUTINE(mtx_decompose, 0x1503E5F8, void(Ptr m, OutTo<float> x, OutTo<float> y, OutTo<float> z, OutTo<float> angle_x, OutTo<float> angle_y, OutTo<float> angle_z, OutTo<float> scale_x, OutTo<float> scale_y, OutTo<float> scale_z));
// The same for a joint matrix that may already be in the fixed-point format
// (as char_matrices_fixed says).
GAME_ROUTINE(mtx_decompose_fixed, 0x1503F404,
             void(Ptr m, OutTo<float> x, OutTo<float> y, OutTo<float> z, OutTo<float> angle_x, OutTo<float> angle_y, OutTo<float> angle_z, OutTo<float> scale_x, OutTo<float> scale_y, OutTo<float> scale_z));

} // namespace game
