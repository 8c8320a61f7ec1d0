#pragma once
// The routines of the non-player character kinds: the driven update most
// behaviours run, its turning services, catching and throwing, projectiles,
// thrown items, hovering characters and held item models.
#include "game/kit.h"

namespace game {

namespace kinds_data {
inline constexpr vaddr touch_mask = 0x800CC268;
inline constexpr vaddr scene_running = 0x800C35EA;      // byte: 1 while a cutscene runs
inline constexpr vaddr scene_free_play = 0x800C3654;
inline constexpr vaddr tilt_decay = 0x80099344;
inline constexpr vaddr lean_blend = 0x80099348;
inline constexpr vaddr lean_blend_other = 0x8009934C;
inline constexpr vaddr hover_carried_tilt = 0x80099350;
inline constexpr vaddr hover_ceiling_damping = 0x80099354;
inline constexpr vaddr hover_snap = 0x80099358;
inline constexpr vaddr hover_steered_blend = 0x8009935C;
inline constexpr vaddr hover_spring = 0x80099360;
inline constexpr vaddr hover_climb_blend = 0x80099364;
inline constexpr vaddr room_paths = 0x800D2104;         // word: point list per placement
inline constexpr vaddr match_players = 0x8008FD90;      // s8
inline constexpr vaddr thrown_pitch_66 = 0x80099408;
inline constexpr vaddr thrown_pitch_136 = 0x8009940C;
inline constexpr vaddr thrown_no_water = 0x80099410;
inline constexpr vaddr thrown_water_speed = 0x80099414;
inline constexpr vaddr camera_records = 0x800DBFF0;     // word: the first camera record
inline constexpr uint32_t camera_eye = 0x2F8;          // three floats
inline constexpr vaddr pad_table = 0x800BE728;
inline constexpr vaddr path_movers = 0x800872A0;       // word: 132-byte mover records
inline constexpr uint32_t path_mover_size = 132;
inline constexpr vaddr moving_path_point = 0x800D239C; // three floats
inline constexpr vaddr projectile_last_pos = 0x800CC254;
inline constexpr vaddr projectile_hit_result = 0x800CC260;
inline constexpr vaddr track_stop = 0x800E0C20;        // s8
inline constexpr vaddr front_end_screen = 0x800E0B94;
inline constexpr vaddr game_options = 0x8008FDBC;      // word; bit 6 the default lane group
inline constexpr vaddr track_speed = 0x80099368;
inline constexpr vaddr chase_distance2 = 0x8009936C;
inline constexpr vaddr homing_climb = 0x80099370;
inline constexpr vaddr homing_climb_blend = 0x80099374;
inline constexpr vaddr flight_pitch = 0x800993BC;
inline constexpr vaddr zero_length_inverse = 0x800993FC;
inline constexpr vaddr hit_speed_factor = 0x80099400;
inline constexpr vaddr hit_rise_factor = 0x80099404;
} // namespace kinds_data

// Driven characters.
GAME_ROUTINE(char_update_driven, 0x15052590, void(Out character));
GAME_ROUTINE(char_update_driven_extras, 0x15054F74, void(Out character));
GAME_ROUTINE(char_scale_ease, 0x15053750, void(Out character));
GAME_ROUTINE(char_turn_step, 0x15052760, void(Out character, int16_t yaw));
GAME_ROUTINE(char_steer_towards_yaw, 0x15052490, void(Out character, uint16_t yaw, float rate, float amount));

// Catching and throwing.
GAME_ROUTINE(char_catch_target, 0x15052F9C, void(Out catcher, float reach, uint32_t hold_word, uint32_t hold_bits, uint32_t hide, uint8_t move, uint32_t cooldown, uint32_t hold, uint32_t no_height_test, uint32_t voice));
GAME_ROUTINE(char_owner_react, 0x1505327C, void(Out thrower, float speed, float gravity, uint8_t move, int32_t joint));
GAME_ROUTINE(char_set_link_state, 0x15052F58, void(int32_t slot, uint8_t move));
GAME_ROUTINE(char_update_platform_owner, 0x150548E4, void(Ptr character));

// Kind routines reached through the frame pass's tables.
GAME_ROUTINE(char_update_hover, 0x150528C8, void(Out character));
GAME_ROUTINE(char_update_held_model, 0x15054A94, void(Out character));
GAME_ROUTINE(char_update_thrown_item, 0x1505528C, void(Out character));
GAME_ROUTINE(char_update_projectile, 0x150538CC, void(Out character));
GAME_ROUTINE(char_attach_77_at_joint, 0x15055260, void(Ptr item, Out struck, uint32_t joint));

} // namespace game
