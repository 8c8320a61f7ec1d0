#pragma once
// Scripted sounds framed on a character: a wind-up sound while the main
// sound is held back, the main sound following the character, a wind-down
// once it has ended. Four shared cooldowns (the site timers) keep a slot's
// command from restarting the noise at once; the site set pieces' hooks
// count them down with the routine here.
#include "game/kit.h"

namespace game {

namespace site_timer_data {
inline constexpr vaddr timers = 0x800D9AB0;  // four uint16 countdowns, 0 free
inline constexpr uint32_t count = 4;
inline constexpr uint16_t cooldown = 600;
inline constexpr uint32_t uncooled_sound = 1421;  // starts even while its timer runs
inline constexpr uint32_t wind_up_sound = 1456, wind_down_sound = 1457;
inline constexpr uint32_t wind_up_ticks = 20;
inline constexpr uint32_t world_mode_bit = 0x8000;
} // namespace site_timer_data

// The four timers down by frame_ticks, never below 0.
GAME_ROUTINE(site_timers_tick, 0x15103828, void(uint32_t not_read_a));
GAME_ROUTINE(site_timers_tick_hook_c, 0x15103690, void(uint32_t argument));
// All four timers 0.
GAME_ROUTINE(effect_block_clear_b, 0x15103800, void());
// Positional-sound callbacks -> non-zero frees the slot; the fourth to sixth
// words are not read.
GAME_ROUTINE(sound_noop_callback, 0x151037DC,
             uint32_t(uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, uint32_t not_read_d,
                      uint32_t not_read_e, uint32_t not_read_f, uint32_t not_read_g));
GAME_ROUTINE(sound_loop_player_callback, 0x15103910,
             uint32_t(Out slot, Out flag, Out volume, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c,
                      Out id));
GAME_ROUTINE(sound_loop_world_callback, 0x15103AA0,
             uint32_t(Out slot, Out flag, Out volume, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c,
                      Out id));
GAME_ROUTINE(char_sound_loop_effect, 0x15103C14,
             void(int32_t id, int32_t placement, int32_t variants, int32_t slot, int32_t mode));

} // namespace game

namespace game {

// Room 43's three-site eruption and its small hooks.
namespace site_eruption_data {
inline constexpr vaddr site_entities = 0x800D9AA0;  // three LevelEntity pointers, 0 missing
inline constexpr uint32_t site_count = 3;
inline constexpr vaddr angle_ranges = 0x800A1EE0;   // per site: u16 first angle, u16 span
inline constexpr vaddr ring_tilt = 0x800A1F14;
inline constexpr vaddr burst_floats = 0x800A1F18;   // span 1, base 3, span 3, passed 1, passed 2
inline constexpr vaddr falloff_factor = 0x800A1F2C;
inline constexpr uint32_t ring_curve_bits = 0x40D637C9;
inline constexpr uint32_t burst_size = 0x5C;
inline constexpr vaddr cutscene_flag = 0x800C35EA;
inline constexpr uint8_t scrolled_type = 40;
} // namespace site_eruption_data

// All three sites erupt, with sounds, view shakes and rumble.
GAME_ROUTINE(site_eruption_command, 0x150FCA30, void());
// The ring and bursts at one site.
GAME_ROUTINE(site_eruption_burst, 0x150FCBC0, void(uint8_t site));
// The room's follow distances.
GAME_ROUTINE(room_camera_distance_set, 0x150FCA00, void(Out camera));
// -> site 0's falloff from the view's eye.
GAME_ROUTINE(site_view_falloff, 0x150FCF1C, float(Ptr object));
// The site timers; the second also scrolls type-40 textures in cutscenes.
GAME_ROUTINE(site_timers_tick_hook, 0x150FCFB0, void(uint32_t not_read_a));
GAME_ROUTINE(site_timers_tick_hook_b, 0x150FDD10, void(uint32_t argument));

} // namespace game
