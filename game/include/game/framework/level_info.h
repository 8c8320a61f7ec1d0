#pragma once
// The LevelInfoHeader: the first block of a room's level information,
// downloaded at every transition and pointed to by level_info_header for the
// whole room. Byte offsets of the fields the set-up steps read.
#include "game/kit.h"

namespace game::level_info_field {

inline constexpr uint32_t far_distance = 0x00;      // u16
inline constexpr uint32_t near_distance = 0x02;     // u16
inline constexpr uint32_t background_colour = 0x05; // 3 bytes
inline constexpr uint32_t sky_kind = 0x08;          // byte: 1 stars, 2 gradient, 4 image
inline constexpr uint32_t sky_image = 0x09;         // byte
inline constexpr uint32_t camera_preset = 0x0E;     // byte; 0 = none
inline constexpr uint32_t flag_bits_extra = 0x11;   // s8
inline constexpr uint32_t joint_matrices = 0x1A;    // u16 per frame
inline constexpr uint32_t display_list_size = 0x1C; // u16 commands; 0 = 8,000
inline constexpr uint32_t music = 0x2C;             // 14-byte music record
inline constexpr uint32_t preload_list = 0x4B;      // byte

} // namespace game::level_info_field
