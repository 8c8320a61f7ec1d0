#pragma once
// Event handlers for state, links and player values: event-list control
// (repeat, stop, skip), step speed and sizes, hits and health, release of a
// held character, restart of an owner's move, PlayerState values, the sound
// listener, distance scaling and three item launchers.
#include "game/kit.h"

namespace game {

namespace state_handlers {
inline constexpr vaddr frame_tick_byte = 0x800BE9A0;
inline constexpr vaddr hit_floor = 0x8009A0D8;         // floats, game data
inline constexpr vaddr scale_floor = 0x8009A0E8;
inline constexpr vaddr scale_near = 0x8009A0EC;
inline constexpr vaddr scale_far_distance = 0x8009A0F0;
inline constexpr vaddr scale_base = 0x8009A0F4;
inline constexpr vaddr scale_span = 0x8009A0F8;
inline constexpr vaddr scale_rate_value = 0x8009A0FC;
inline constexpr vaddr stop_restart_time = 0x8009A100;
} // namespace state_handlers

#define GAME_STATE_HANDLERS(X)                                                                          \
    X(event_countdown_set, 0x150739A4) X(event_countdown_repeat, 0x150739C0)                           \
    X(event_stop_pass, 0x15074B7C) X(event_skip_unless_linked, 0x15074A6C)                             \
    X(event_skip_if_bits, 0x1507488C) X(event_step_speed_set, 0x15073A28)                              \
    X(event_radius_scaled, 0x15073CF4) X(event_height_scaled, 0x15073D34)                              \
    X(event_target_height, 0x15073C50) X(event_set_2cb, 0x15073F5C) X(event_set_24f, 0x15074870)       \
    X(event_bits_clear_10b, 0x15073F78) X(event_player_hit_countdown, 0x150748F4)                      \
    X(event_scale_by_distance, 0x15074A94) X(event_nop_a, 0x15073C48) X(event_nop_b, 0x15073F54)       \
    X(event_player_values, 0x15073B38) X(event_ps_byte_11a, 0x15074644) X(event_ps_byte_26, 0x15074A44) \
    X(event_ps_counter_add, 0x15074840) X(current_char_listener_override, 0x15074664)                  \
    X(event_player_hit, 0x15073C28) X(event_alert_players, 0x15074980)                                 \
    X(event_damage_health, 0x150746F0) X(event_hit_source, 0x15073A50) X(event_release_held, 0x150738E8) \
    X(linked_char_move_cancel, 0x1507490C) X(event_owner_move_restart, 0x150747E4)                     \
    X(event_release_owned_by_id, 0x15073D74) X(event_end_type83_step, 0x15073CB8)                      \
    X(event_launch_type4_a, 0x15073DA4) X(event_launch_type4_b, 0x15073E2C)                            \
    X(event_launch_type4_c, 0x15073EA4)

#define GAME_STATE_HANDLER_DECLARE(name, address) GAME_ROUTINE(name, address, void(uint8_t not_read_a));
GAME_STATE_HANDLERS(GAME_STATE_HANDLER_DECLARE)
#undef GAME_STATE_HANDLER_DECLARE

} // namespace game
