#pragma once
// Angles shared by every behaviour: byte angles (256 to a turn) read through
// the game's quarter-wave cosine table, directions from angles and angles
// from directions, the wraps of float angles and ranges, a character's
// facing as a byte angle, a character's aim, and the view cameras' yaw and
// eye. Directions follow the effect convention: yaw 0 along +z, a quarter
// turn along +x, a positive pitch pointing down.
#include "game/kit.h"

namespace game {

// Game-data floats the routines read.
namespace behaviour_angle_data {
inline constexpr vaddr wrap_span = 0x800A56A4;          // wrap_angle_360's span
inline constexpr vaddr difference_fold = 0x800A56A8;    // angle_difference's fold threshold
inline constexpr vaddr difference_base = 0x800A56AC;    // and the value it folds from
inline constexpr vaddr aim_pitch_radians = 0x800A56B4;  // degrees to radians
inline constexpr vaddr aim_yaw_radians = 0x800A56B8;    // 16-bit yaw steps to radians
inline constexpr vaddr yaw_degrees = 0x800A56BC;        // radians to degrees
inline constexpr vaddr pitch_degrees = 0x800A56C0;
} // namespace behaviour_angle_data

// (byte angle) -> f0: the cosine from the table; only the low 8 bits count.
RECOMP_FUNC void cos_byte_angle(uint8_t* rdram, recomp_context* ctx);
// (byte angle, radius f32, x*, z*): x = r sin a, z = r cos a.
RECOMP_FUNC void polar_to_xz(uint8_t* rdram, recomp_context* ctx);
// (yaw, pitch byte angles, length f32, out vec3).
RECOMP_FUNC void dir_from_angles(uint8_t* rdram, recomp_context* ctx);
// As dir_from_angles with the angles taken as signed 16-bit words.
RECOMP_FUNC void dir_from_angles_s16(uint8_t* rdram, recomp_context* ctx);
// (yaw f12, pitch f14 radians, length f32, out vec3).
RECOMP_FUNC void dir_from_angles_rad(uint8_t* rdram, recomp_context* ctx);
// (angle f12 radians, radius f14, x*, z*).
RECOMP_FUNC void polar_to_xz_rad(uint8_t* rdram, recomp_context* ctx);
// (vec3, yaw* degrees, pitch* degrees or 0).
RECOMP_FUNC void angles_from_vector(uint8_t* rdram, recomp_context* ctx);
// (character, out vec3, up vec3 or 0, tilted up vec3 or 0, extra pitch f32):
// the character's aim, 1000 units long.
RECOMP_FUNC void aim_offset_ahead(uint8_t* rdram, recomp_context* ctx);

// (f12 degrees) -> f0 in [0, span], one span at a time; the span is game
// data for wrap_angle_360 and 360 for wrap_angle_360b.
RECOMP_FUNC void wrap_angle_360(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void wrap_angle_360b(uint8_t* rdram, recomp_context* ctx);
// (viewport) -> f0: that camera's view yaw wrapped into [0, 360].
RECOMP_FUNC void camera_yaw_360(uint8_t* rdram, recomp_context* ctx);
// (a f12, b f14 degrees) -> f0: the angle between them, folded.
RECOMP_FUNC void angle_difference(uint8_t* rdram, recomp_context* ctx);
// (x f12, hi f14, lo f32) -> f0 in [lo, hi].
RECOMP_FUNC void wrap_float_range(uint8_t* rdram, recomp_context* ctx);

// (character) -> v0: the facing byte angle, yaw >> 8 plus a quarter turn.
RECOMP_FUNC void byte_angle_from_halfword(uint8_t* rdram, recomp_context* ctx);
// (character) -> v0: the aim yaw as a byte angle, signed 16-bit.
RECOMP_FUNC void char_yaw_byte(uint8_t* rdram, recomp_context* ctx);
// (viewport) -> v0: the address of its camera's eye position.
RECOMP_FUNC void camera_eye_position(uint8_t* rdram, recomp_context* ctx);

// The cosine of a byte angle through cos_byte_angle; sine_of_byte_angle is
// the cosine of a - 64.
float cosine_of_byte_angle(uint8_t* rdram, recomp_context* ctx, uint32_t angle);
float sine_of_byte_angle(uint8_t* rdram, recomp_context* ctx, uint32_t angle);

} // namespace game
