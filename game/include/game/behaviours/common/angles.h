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
GAME_ROUTINE(cos_byte_angle, 0x151423D8, float(uint32_t a));
// (byte angle, radius f32, x*, z*): x = r sin a, z = r cos a.
GAME_ROUTINE(polar_to_xz, 0x15143874, float(uint32_t a, float a1, Out out_x, Out out_z));
// (yaw, pitch byte angles, length f32, out vec3).
GAME_ROUTINE(dir_from_angles, 0x15143794, float(uint32_t yaw, uint32_t pitch, float a2, Out out));
// As dir_from_angles with the angles taken as signed 16-bit words.
GAME_ROUTINE(dir_from_angles_s16, 0x15143834, float(uint32_t yaw, uint32_t pitch, float a2, Ptr a3));
// (yaw f12, pitch f14 radians, length f32, out vec3).
GAME_ROUTINE(dir_from_angles_rad, 0x151436B4, float(FloatReg a0, FloatReg a1, float a2, Out out));
// (angle f12 radians, radius f14, x*, z*).
GAME_ROUTINE(polar_to_xz_rad, 0x1514373C, float(FloatReg a0, FloatReg a1, Out out_x, Out out_z));
// (vec3, yaw* degrees, pitch* degrees or 0).
GAME_ROUTINE(angles_from_vector, 0x15145974, float(Ptr a0, Out yaw_out, Out pitch_out));
// (character, out vec3, up vec3 or 0, tilted up vec3 or 0, extra pitch f32):
// the character's aim, 1000 units long.
GAME_ROUTINE(aim_offset_ahead, 0x15145740, void(Ptr c, Out out, uint32_t up, uint32_t tilted, float w4));

// (f12 degrees) -> f0 in [0, span], one span at a time; the span is game
// data for wrap_angle_360 and 360 for wrap_angle_360b.
GAME_ROUTINE(wrap_angle_360, 0x15144B68, float(FloatReg a0));
GAME_ROUTINE(wrap_angle_360b, 0x15144BC8, float(FloatReg a0));
// (viewport) -> f0: that camera's view yaw wrapped into [0, 360].
GAME_ROUTINE(camera_yaw_360, 0x15144AA8, float(uint32_t a0));
// (a f12, b f14 degrees) -> f0: the angle between them, folded.
GAME_ROUTINE(angle_difference, 0x15144C8C, float(FloatReg a0, FloatReg a1));
// (x f12, hi f14, lo f32) -> f0 in [lo, hi].
GAME_ROUTINE(wrap_float_range, 0x15144528, float(FloatReg a0, FloatReg a1, float a2));

// (character) -> v0: the facing byte angle, yaw >> 8 plus a quarter turn.
GAME_ROUTINE(byte_angle_from_halfword, 0x15143E08, uint32_t(Ptr a0));
// (character) -> v0: the aim yaw as a byte angle, signed 16-bit.
GAME_ROUTINE(char_yaw_byte, 0x15143E24, uint32_t(Ptr c));
// (viewport) -> v0: the address of its camera's eye position.
GAME_ROUTINE(camera_eye_position, 0x15144B34, uint32_t(uint32_t a0));

// The cosine of a byte angle through cos_byte_angle; sine_of_byte_angle is
// the cosine of a - 64.
float cosine_of_byte_angle(uint8_t* rdram, recomp_context* ctx, uint32_t angle);
float sine_of_byte_angle(uint8_t* rdram, recomp_context* ctx, uint32_t angle);

} // namespace game
