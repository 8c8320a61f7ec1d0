#pragma once
// A character a player takes hold of and steers; in multiplayer rooms a
// player of its own on its own pad.
#include "game/kit.h"

namespace game {

namespace steered_control_data {
inline constexpr vaddr pad_pressed_words = 0x800BE710;  // u16 per pad: new presses
inline constexpr vaddr steer_button_word = 0x800CC288;
inline constexpr vaddr current_pad = 0x800CC284;        // word: the pad record; stick x, y at +2, +3
inline constexpr vaddr steer_yaw_offset = 0x800CC280;
inline constexpr vaddr player_count = 0x8008FD8C;
inline constexpr vaddr touch_mask = 0x800CC268;
inline constexpr vaddr multiplayer_room = 0x800BE616;
// Move tables and floats, game data.
inline constexpr vaddr button_moves = 0x800A080F;       // + 1..8
inline constexpr vaddr catch_moves = 0x800A0818;        // + kind
inline constexpr vaddr catch_sixth = 0x800A081A;
inline constexpr vaddr catch_modes = 0x800A081C;
inline constexpr vaddr camera_yaw_scale = 0x800A0820;
inline constexpr vaddr lean_scale = 0x800A0824;
inline constexpr vaddr lean_blend = 0x800A0828;
} // namespace steered_control_data

GAME_ROUTINE(player_steered_char_update, 0x150CE740, void(Out character));

} // namespace game
