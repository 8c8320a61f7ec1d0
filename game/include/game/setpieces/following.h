#pragma once
// Scenery that follows something else: a tilt that settles into a wobble,
// a connector mesh bending with the two objects before it, a texture laid
// over an object that follows a point or a character, and a yaw that faces
// the camera.
#include "game/kit.h"

namespace game {

namespace following_data {
inline constexpr vaddr tilt_factor = 0x800A3188;
inline constexpr vaddr wobble_factor_a = 0x800A318C, wobble_factor_b = 0x800A3190, wobble_easing = 0x800A3194;
inline constexpr vaddr connector_table = 0x800A2F70;  // count, then (vertex, neighbour) byte pairs
inline constexpr vaddr connector_radians = 0x800A31CC;
inline constexpr vaddr projection_offset_x = 0x800A31D0, projection_offset_z = 0x800A31D4;
inline constexpr vaddr texels_per_x = 0x800A31D8, texels_per_z = 0x800A31DC;
inline constexpr vaddr yaw_degrees = 0x800A31E0;
inline constexpr uint32_t eye_x = 0x2F8, eye_z = 0x300;  // CameraRecord
// DbObject fields.
inline constexpr uint32_t base = 0x7C, offset = 0x80, target = 0x84;  // tilt
inline constexpr uint32_t frames_left = 0x7C, last_a = 0x80, last_b = 0x84;  // connector
inline constexpr uint32_t saved_st = 0x7C, followed = 0x80;  // projected texture
} // namespace following_data

GAME_ROUTINE(tilt_wobble_update, 0x1511AF30, void(Out object));
GAME_ROUTINE(connector_mesh_update, 0x1511B7D4, void(Out object));
GAME_ROUTINE(projected_uv_follow, 0x1511BB04, void(Out object, float x, float z, float scale_s, float scale_t));
GAME_ROUTINE(projected_uv_follow_character, 0x1511BDF4, void(Out object));
GAME_ROUTINE(dbobj_face_camera, 0x1511BE5C, void(Out object));

} // namespace game
