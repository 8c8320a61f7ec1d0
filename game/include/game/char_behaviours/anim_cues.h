#pragma once
// Animation and expression cues of the current character: fixed animations
// with their speed and blend, the next animation of the type's table,
// freezing, slowing and holding the running one, a loop held while the
// character is in the air, and face expressions.
#include "game/kit.h"

namespace game {

namespace anim_cues {
inline constexpr vaddr splash_rate_factor = 0x80099C34;    // float, game data
inline constexpr vaddr airborne_loop_height = 0x80099DA8;  // float, game data
inline constexpr vaddr expression_default_rate = 0x80099D48;  // float, game data: for a rate of 0
inline constexpr vaddr no_water_expression = 0x80099D4C;   // float, game data: water level without water
} // namespace anim_cues

// Fixed animations: (routine, address, animation, speed, blend, what is set
// first, through current_char_set_animation).
#define GAME_FIXED_ANIMATIONS(X)                                            \
    X(current_char_anim_reset, 0x1506AF74, 0x38, 1.0f, 5.0f, settle, false) \
    X(func_1506AFE0, 0x1506AFE0, 0x48, 1.0f, 5.0f, none, false)             \
    X(func_1506B020, 0x1506B020, 0x39, 1.0f, 5.0f, mark, false)             \
    X(func_1506B1E8, 0x1506B1E8, 0x3C, 1.0f, 3.0f, none, false)             \
    X(func_1506B228, 0x1506B228, 0x54, 1.0f, 3.0f, none, false)             \
    X(func_1506B268, 0x1506B268, 0x0F, 1.0f, 6.0f, release, false)          \
    X(func_1506B328, 0x1506B328, 0x3E, 1.0f, 5.0f, none, false)             \
    X(func_1506B860, 0x1506B860, 0xB5, 0.63f, 5.0f, none, true)             \
    X(func_1506B88C, 0x1506B88C, 0xB6, 1.0f, 4.0f, none, true)              \
    X(func_1506B8F4, 0x1506B8F4, 0xDE, 0.75f, 4.0f, none, true)             \
    X(func_1506B91C, 0x1506B91C, 0xBF, 1.0f, 4.0f, none, true)              \
    X(func_1506B944, 0x1506B944, 0xC5, 1.0f, 4.0f, release, true)           \
    X(func_1506B984, 0x1506B984, 0xAF, 1.0f, 4.0f, none, true)

#define GAME_FIXED_ANIMATION_DECLARE(name, address, index, speed, blend, first, via) \
    GAME_ROUTINE(name, address, void(uint8_t not_read_a));
GAME_FIXED_ANIMATIONS(GAME_FIXED_ANIMATION_DECLARE)
#undef GAME_FIXED_ANIMATION_DECLARE

GAME_ROUTINE(current_char_set_animation, 0x1506B100, void(uint16_t index, float speed, float blend));
GAME_ROUTINE(current_char_splash, 0x1506B078, void(uint8_t not_read_a));
GAME_ROUTINE(current_char_next_animation, 0x1506B14C, void(uint8_t not_read_a));
GAME_ROUTINE(current_char_next_animation_once, 0x1506B198, void(uint8_t not_read_a));
GAME_ROUTINE(current_char_hurt_or_die, 0x1506B520, void(uint8_t not_read_a));
GAME_ROUTINE(current_char_freeze_fade, 0x1506B5E4, void(uint8_t not_read_a));
GAME_ROUTINE(current_char_anim_slow, 0x1506D4F4, void(uint8_t not_read_a));
GAME_ROUTINE(current_char_anim_hold_end, 0x1506ECD0, void(uint8_t not_read_a));
GAME_ROUTINE(current_char_anim_restart_set, 0x1506D934, void(uint8_t not_read_a));
// An event that jumps the animation back to the time in its word while the
// character is in the air (with bit 15: and above the player).
GAME_ROUTINE(anim_event_loop_airborne, 0x1506EC50, void(uint8_t not_read_a));
// Command word: expression in bits 24-31, mode in 16-23, time in 0-15
// (animation frames; 0xFFFF no limit).
GAME_ROUTINE(current_char_expression, 0x1506D584, void(uint8_t not_read_a));
GAME_ROUTINE(current_char_expression_in_water, 0x1506D6B4, void(uint8_t not_read_a));

} // namespace game
