#pragma once
// Animation-event handlers that copy the command word, or a part of it, into
// fields of the current character (motion values, flags, timers, move keys,
// the timed look-texture motion), a few that stop or redirect its move script,
// and the turn towards the player.
#include "game/char_behaviours/field_writes.h"
#include "game/kit.h"

// Rows (name, address, writes...) of handlers that only store the command word.
#define GAME_MOTION_FIELD_WRITERS(X)                                                                      \
    X(event_set_vel_y, 0x1506BCA0, f32(0x020, From::command))                                             \
    X(event_set_gravity, 0x1506BE2C, f32(0x024, From::command))                                           \
    X(event_set_speed, 0x1506DB5C, f32(0x03C, From::command))                                             \
    X(event_set_hop_speed, 0x1506ECF0, u8(0x03A, From::command))                                          \
    X(event_set_float_c0, 0x1506BE98, f32(0x0C0, From::command))                                          \
    X(event_set_d0_114, 0x1506BEDC, u8(0x0D0, From::command), f32(0x114, From::command_shr8))             \
    X(event_control_unlock, 0x1506BE84, u8(0x089, From::zero))                                            \
    X(event_set_control_lock, 0x1506BEC0, u8(0x089, From::command))                                       \
    X(event_set_state_bits, 0x1506ED4C, u8(0x100, From::command))                                         \
    X(event_set_reaction_timer, 0x1506DA78, u8(0x125, From::command))                                     \
    X(event_set_health, 0x1506DCDC, u8(0x1CA, From::command))                                             \
    X(event_clear_6e, 0x1506D570, u8(0x06E, From::zero))                                                  \
    X(event_mark, 0x1506B5B4, u8(0x1CB, From::one))                                                       \
    X(event_mark_b, 0x1506B5CC, u8(0x1CB, From::one))                                                     \
    X(event_set_239, 0x1506DB84, u8(0x239, From::command))                                                \
    X(event_set_turn_rates, 0x1506DBA0, u8(0x1E5, From::command), u8(0x1E6, From::command_bits8))         \
    X(event_set_24e, 0x1506EED8, u8(0x24E, From::command))                                                \
    X(event_set_aux_word, 0x1506DCA4, u32(0x2E8, From::command))                                          \
    X(event_set_counter_2ec, 0x1506DCC0, u32(0x2EC, From::command))                                       \
    X(event_state_flags_load, 0x1506EDAC, u32(0x0F4, From::command))                                      \
    X(event_state_flags_clear, 0x1506EDC8, bits_off(0x0F4, From::command))                                \
    X(event_state_flags_set, 0x1506EDF0, bits_on(0x0F4, From::command))                                   \
    X(event_char_flags_clear, 0x1506DD44, bits_off(0x0F8, From::command))                                 \
    X(event_flags25c_set, 0x1506EE14, bits_on(0x25C, From::command))                                      \
    X(event_flags25c_clear, 0x1506EE38, bits_off(0x25C, From::command))                                   \
    X(event_look_motion, 0x1506EEF4, u8(0x276, From::command_bits16), u16(0x278, From::command_bits24),   \
      u16(0x282, From::command), u32(0x284, From::zero))                                                  \
    X(event_look_motion_stop, 0x1506EFB4, u16(0x282, From::zero))                                         \
    X(event_move_timer_clear, 0x1506B50C, u16(0x21C, From::zero))                                         \
    X(event_move_timer_set, 0x1506ED90, u16(0x21C, From::command))                                        \
    X(event_step_anim_clear, 0x1506B9AC, u16(0x244, From::zero))

namespace game {

namespace motion_setters {
inline constexpr vaddr low_height_limit = 0x80099C40;  // float, game data
inline constexpr vaddr gravity_factor = 0x80099C44;    // float, game data
inline constexpr uint32_t jumping_class = 22;
inline constexpr uint8_t player_key = 4;  // the move an owned character's match starts
} // namespace motion_setters

GAME_MOTION_FIELD_WRITERS(GAME_EVENT_FIELD_WRITER_DECLARE)

// vel_y = the word while below the game's low-height limit.
GAME_ROUTINE(event_set_vel_y_low, 0x1506BDE8, void(uint8_t not_read_a));
// A jump speed given only on the ground (class 22: a random spread scaled by speed).
GAME_ROUTINE(event_ground_jump, 0x1506BCC8, void(uint8_t not_read_a));
GAME_ROUTINE(event_set_gravity_scaled, 0x1506BE54, void(uint8_t not_read_a));
// The word ORed into the character flags; 0 restores the placed flags.
GAME_ROUTINE(event_char_flags_set, 0x1506DD00, void(uint8_t not_read_a));
// A held look-texture offset pair (k = bits 16..23, the pair in the low 16 bits).
GAME_ROUTINE(event_look_offset_hold, 0x1506EF5C, void(uint8_t not_read_a));
GAME_ROUTINE(event_afterimage, 0x1506EE60, void(uint8_t not_read_a));
GAME_ROUTINE(event_afterimage_param, 0x1506EEAC, void(uint8_t not_read_a));
GAME_ROUTINE(event_set_operand0, 0x1506DB30, void(uint8_t not_read_a));
// Starts move 4 when the first owned character is the one the player deals with.
GAME_ROUTINE(event_owned_meets_player, 0x1506B2BC, void(uint8_t not_read_a));
GAME_ROUTINE(turn_to_player, 0x1506B3B8, void(uint8_t not_read_a));
GAME_ROUTINE(event_turn_to_player, 0x1506B4EC, void(uint8_t not_read_a));

} // namespace game
