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

// (character, rate)
RECOMP_FUNC void char_tint_set_mode2(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_tint_set_mode3(uint8_t* rdram, recomp_context* ctx);
// (character, r, g, b, sp: base, phase rate)
RECOMP_FUNC void char_tint_set_mode4(uint8_t* rdram, recomp_context* ctx);
// (character): the pulse dies away.
RECOMP_FUNC void char_tint_set_mode5(uint8_t* rdram, recomp_context* ctx);
// (character, r, g, b, sp: strength, bright flag, rate): a flash.
RECOMP_FUNC void char_tint_set(uint8_t* rdram, recomp_context* ctx);
// (character): one step of the tint.
RECOMP_FUNC void func_1502EAFC(uint8_t* rdram, recomp_context* ctx);
// (character, r*, g*, b*, sp: a*): the tint colour and weight as words;
// nothing written without a tint.
RECOMP_FUNC void func_1502EC34(uint8_t* rdram, recomp_context* ctx);

// (slot, part) -> 0 towards 0, 1 towards 2, 2 snap to 1
RECOMP_FUNC void char_face_state_step(uint8_t* rdram, recomp_context* ctx);
// (slot)
RECOMP_FUNC void char_face_animate(uint8_t* rdram, recomp_context* ctx);
// (dl, slot) -> dl: segments 6, 7, 10 and 11.
RECOMP_FUNC void char_face_segments(uint8_t* rdram, recomp_context* ctx);

// (slot)
RECOMP_FUNC void char_take_owner_state(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void chars_ride_update(uint8_t* rdram, recomp_context* ctx);
// (ridden character, x*, y*, z*, sp: triangle)
RECOMP_FUNC void char_ride_surface_move(uint8_t* rdram, recomp_context* ctx);
// (character)
RECOMP_FUNC void char_prev_matrices_save(uint8_t* rdram, recomp_context* ctx);

} // namespace game
