#pragma once
// Points of the world on the screen of the view being drawn, texture
// coordinates turned about a texture's centre, and the vertex slots of a
// vertex-load command for code that transforms vertices itself.
#include "game/kit.h"

namespace game {

// Per view, the view times projection matrix sprites are placed with (64
// bytes a view), rebuilt every frame by sprite_view_matrix_update.
inline constexpr vaddr sprite_view_matrices = 0x800D2CA8;
// The word holding the float matrix vtx_cmd_transform applies.
inline constexpr vaddr vertex_transform_matrix = 0x800D2C20;
// Game data: vtx2d_rotate's angle unit in radians.
inline constexpr vaddr vtx2d_rotate_factor = 0x8009DEA0;

// 1 with the screen point when the point lies in front of the near plane and nearer than the limit; else 0
// with the transformed x, y, z and w.
GAME_ROUTINE(viewport_project_point, 0x1509563C,
             int32_t(FloatReg x, FloatReg y, float z, OutTo<float> screen_x, OutTo<float> screen_y, OutTo<float> depth, OutTo<float> w, float limit));
// Writes the turned texture coordinates of count 16-byte vertices.
GAME_ROUTINE(vtx2d_rotate, 0x15094AB8, void(Out out, Ptr in, uint32_t count, float angle, uint32_t width, uint32_t height));
// The command's vertex addresses in its slots, 0 in the others.
GAME_ROUTINE(vtx_slots_fill, 0x1509499C, void(Ptr command, OutTo<vaddr[16]> slots));
// The command's vertices through the matrix at vertex_transform_matrix; empty slots are left alone.
GAME_ROUTINE(vtx_cmd_transform, 0x150948C0, void(Ptr command, Out out));

} // namespace game
