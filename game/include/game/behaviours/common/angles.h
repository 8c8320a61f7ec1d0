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

// The cosine from the game's quarter-wave table.
GAME_ROUTINE(cos_byte_angle, 0x151423D8, float(uint8_t angle));
// x = r sin a, z = r cos a.
GAME_ROUTINE(polar_to_xz, 0x15143874, void(uint8_t angle, float radius, OutTo<float> x, OutTo<float> z));
// Only the low 8 bits of each angle count.
GAME_ROUTINE(dir_from_angles, 0x15143794, void(uint16_t yaw, uint8_t pitch, float length, OutTo<float[3]> out));
// As dir_from_angles.
GAME_ROUTINE(dir_from_angles_s16, 0x15143834, void(int16_t yaw, int16_t pitch, float length, Out out));
// The angles in radians.
GAME_ROUTINE(dir_from_angles_rad, 0x151436B4, void(FloatReg yaw, FloatReg pitch, float length, OutTo<float[3]> out));
// The angle in radians.
GAME_ROUTINE(polar_to_xz_rad, 0x1514373C, void(FloatReg angle, FloatReg radius, OutTo<float> x, OutTo<float> z));
// Both angles in degrees.
GAME_ROUTINE(angles_from_vector, 0x15145974, void(Ptr vector, OutTo<float> yaw, OutToOrNull<float> pitch));
// The character's aim, 1000 units long; the extra pitch in radians tilts the
// second up vector.
GAME_ROUTINE(aim_offset_ahead, 0x15145740,
             void(Ptr character, OutTo<float[3]> out, OutToOrNull<float[3]> up, OutToOrNull<float[3]> tilted, float extra_pitch));

// Degrees into [0, span], one span at a time; the span is game data for
// wrap_angle_360 and 360 for wrap_angle_360b.
GAME_ROUTINE(wrap_angle_360, 0x15144B68, float(FloatReg angle));
GAME_ROUTINE(wrap_angle_360b, 0x15144BC8, float(FloatReg angle));
// That viewport camera's view yaw wrapped into [0, 360].
GAME_ROUTINE(camera_yaw_360, 0x15144AA8, float(uint32_t viewport));
// The angle between two angles in degrees, folded.
GAME_ROUTINE(angle_difference, 0x15144C8C, float(FloatReg a, FloatReg b));
// The value wrapped into [lower, upper].
GAME_ROUTINE(wrap_float_range, 0x15144528, float(FloatReg value, FloatReg upper, float lower));

// The facing byte angle, yaw >> 8 plus a quarter turn.
GAME_ROUTINE(byte_angle_from_halfword, 0x15143E08, uint32_t(Ptr character));
// The aim yaw as a byte angle.
GAME_ROUTINE(char_yaw_byte, 0x15143E24, int16_t(Ptr character));
// Its camera's eye position.
GAME_ROUTINE(camera_eye_position, 0x15144B34, Ptr(uint32_t viewport));

// The cosine of a byte angle through cos_byte_angle; sine_of_byte_angle is
// the cosine of a - 64.
float cosine_of_byte_angle(uint8_t* rdram, recomp_context* ctx, uint32_t angle);
float sine_of_byte_angle(uint8_t* rdram, recomp_context* ctx, uint32_t angle);

} // namespace game
