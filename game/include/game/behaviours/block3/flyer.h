#pragma once
// The flying creature controller 1 steers: walking, take-off, flight with
// pitch and turn, swimming, picking up and dropping a character, the nearest
// target of types 156 and 157, and the room-60 spawn on Z.
#include "game/kit.h"

namespace game {

namespace flyer_data {
inline constexpr vaddr constants = 0x800A1980;          // 22 floats, game data
inline constexpr vaddr current_char = 0x800D154C;       // pointer
inline constexpr vaddr current_char_slot = 0x800C3E78;  // byte
inline constexpr vaddr current_pad = 0x800CC284;        // pointer
inline constexpr vaddr current_buttons = 0x800CC288;    // word
inline constexpr vaddr view_yaw16 = 0x800CC280;         // word
inline constexpr vaddr char_frame_step = 0x800D1550;    // float
inline constexpr vaddr current_command_word = 0x800D1580;
inline constexpr vaddr collision_mode_byte = 0x800CBDD3;
inline constexpr vaddr touched_pickup_link = 0x800CC26D;  // byte: slot + 100
inline constexpr vaddr current_room = 0x800BE9F0;       // word
inline constexpr vaddr pad_pressed = 0x800BE710;        // u16 per controller
inline constexpr vaddr pad_pointers = 0x800BE728;       // word: four pad pointers
inline constexpr vaddr last_view_index = 0x80082FA0;    // word
inline constexpr vaddr iris_open = 0x800DDE3C;          // byte per view
inline constexpr vaddr iris_level = 0x800DDDC8;         // float per view
inline constexpr vaddr frontend_screen = 0x800E0B94;    // byte

inline constexpr uint32_t flight = 0x102;       // byte: 0 ground, 1 airborne or swimming
inline constexpr uint32_t spawn_cooldown = 0x103;
inline constexpr uint32_t in_water = 0x86;
} // namespace flyer_data

// -> the flight animation speed.
GAME_ROUTINE(flyer_flap_speed, 0x150F34A0, float(uint32_t not_read_a, float pitch));
GAME_ROUTINE(flyer_control_update, 0x150F34F4, void(Out character));

} // namespace game
