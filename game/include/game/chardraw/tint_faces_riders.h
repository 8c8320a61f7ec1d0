#pragma once
// Steps of the character preparation pass: the tint state machine (a
// flash, pulse or fade in a colour that goes into the fog register when the
// character is drawn), the face frame counters and their texture segments,
// owned characters that take their owner's place and state, and riders
// carried along by the triangle they stand on.
#include "game/kit.h"

namespace game {

namespace tint_data {
inline constexpr vaddr fixed_level_scale = 0x80096F38;    // float, game data: mode 1's float level
inline constexpr vaddr pulse_phase_radians = 0x80096F3C;  // float, game data
inline constexpr uint8_t face_fixed_frames = 10;          // counters from 10 show a fixed record
inline constexpr uint32_t face_frames = 0x08;             // CharTypeInfo: 3 texture records per face part
inline constexpr uint8_t keeps_position = 0x02;           // CharacterRecord +0x101 of an owned character
inline constexpr uint8_t keeps_orientation = 0x20;
inline constexpr uint8_t keeps_alpha = 0x40;
inline constexpr uint32_t can_be_stood_on = 0x4000;       // CharacterRecord flags
} // namespace tint_data

namespace tint_mode {
inline constexpr uint8_t none = 0, fixed = 1, to_black = 2, from_black = 3, pulse = 4, pulse_ending = 5, flash = 6,
                         flash_decay = 7;
} // namespace tint_mode

GAME_ROUTINE(char_tint_set_mode2, 0x1502EA60, void(Out character, uint8_t rate));
GAME_ROUTINE(char_tint_set_mode3, 0x1502EA7C, void(Out character, uint8_t rate));
GAME_ROUTINE(char_tint_set_mode4, 0x1502EA0C, void(Out character, uint8_t red, uint8_t green, uint8_t blue, uint8_t base, uint32_t rate));
// The pulse dies away.
GAME_ROUTINE(char_tint_set_mode5, 0x1502EA50, void(Out character));
// A flash.
GAME_ROUTINE(char_tint_set, 0x1502EA98, void(Out character, uint8_t red, uint8_t green, uint8_t blue, uint8_t strength, uint32_t bright, uint32_t rate));
// One step of the tint.
GAME_ROUTINE(func_1502EAFC, 0x1502EAFC, void(Out character));
// The tint colour and weight as words; nothing written without a tint.
GAME_ROUTINE(func_1502EC34, 0x1502EC34, void(Ptr character, OutTo<uint32_t> red, OutTo<uint32_t> green, OutTo<uint32_t> blue, OutTo<uint32_t> alpha));

// -> 0 towards 0, 1 towards 2, 2 snap to 1
GAME_ROUTINE(char_face_state_step, 0x1502EE8C, uint32_t(uint32_t slot, uint32_t part));
GAME_ROUTINE(char_face_animate, 0x1502EEF4, void(uint32_t slot));
// -> dl: segments 6, 7, 10 and 11.
GAME_ROUTINE(char_face_segments, 0x1502F01C, Ptr(Out dl, uint32_t slot));

GAME_ROUTINE(char_take_owner_state, 0x1502F264, void(uint32_t slot));
GAME_ROUTINE(chars_ride_update, 0x1502F3C8, void());
GAME_ROUTINE(char_ride_surface_move, 0x1502F490, void(Ptr ridden, Out x, Out y, Out z, uint16_t triangle));
GAME_ROUTINE(char_prev_matrices_save, 0x1502F948, void(Out character));

} // namespace game
