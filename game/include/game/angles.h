#pragma once
// The game's angle units and their conversions. Character yaws are 16-bit
// (65,536 a turn; differences read as signed 16-bit values, the shorter way),
// tables and search windows use byte angles (256 a turn, a yaw's high byte),
// facings and pitches are float degrees. Conversions between turns, degrees
// and radians use the factor constants in the game's read-only data, which
// each routine names by address: the game's own values give its own results.
#include "game/kit.h"

namespace game::angle {

inline constexpr uint32_t quarter_turn = 0x4000;

constexpr uint8_t byte_of_yaw16(uint32_t yaw) { return static_cast<uint8_t>((yaw >> 8) & 0xFF); }
constexpr uint16_t yaw16_of_byte(uint32_t byte_angle) { return static_cast<uint16_t>((byte_angle & 0xFF) << 8); }

// The signed difference a - b of two 16-bit yaws.
constexpr int16_t yaw16_delta(uint32_t a, uint32_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)); }

// x times the factor float at `factor`: yaw units or degrees to radians and
// back, whichever the constant holds.
inline float scaled(uint8_t* rdram, float x, vaddr factor) { return x * read_f32(rdram, factor); }

// Radians of a 16-bit yaw, read as unsigned.
inline float yaw16_radians(uint8_t* rdram, uint32_t yaw, vaddr radians_per_unit) {
    return scaled(rdram, static_cast<float>(yaw & 0xFFFF), radians_per_unit);
}

// The 16-bit yaw of an angle in radians: truncated toward zero, then wrapped.
inline uint16_t yaw16_of_radians(uint8_t* rdram, float radians, vaddr units_per_radian) {
    return static_cast<uint16_t>(TRUNC_W_S(scaled(rdram, radians, units_per_radian)));
}

// A character's facing in degrees for its yaw: the yaw plus a quarter turn.
constexpr float facing_degrees(uint32_t yaw) {
    return static_cast<float>((yaw & 0xFFFF) + quarter_turn) * 360.0f / 65536.0f;
}

// The same facing read as a signed 16-bit angle: -180 up to 180 degrees.
constexpr float facing_degrees_signed(uint32_t yaw) {
    return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(yaw + quarter_turn))) * 360.0f / 65536.0f;
}

} // namespace game::angle
