#pragma once
// Console addresses of routines other subsystems own that the game's menus
// and screen effects call.
#include "game/kit.h"

namespace game::menus_at {

// (lifetime, expire, update, draw handler indices, sp: flags, kind, payload
// size, tag, group) -> the simple object, or 0.
inline constexpr vaddr spawn_simple_object = 0x15149130;

} // namespace game::menus_at

namespace game::menus_at {

// The front end's neighbours.
inline constexpr vaddr music_crossfade = 0x1000D96C;       // (new track, old track, mode): no result
inline constexpr vaddr sound_post_request = 0x1000E7A0;    // (kind, value)
inline constexpr vaddr music_setup = 0x1000E934;
inline constexpr vaddr sound_positional_reset = 0x1000F1A8;
inline constexpr vaddr audio_output_mode_set = 0x10017870;  // (mode)
inline constexpr vaddr options_load_request = 0x1500764C;  // save-service request 6
inline constexpr vaddr load_request = 0x150076BC;          // (slot)
inline constexpr vaddr save_slots_reset_info = 0x15007778;
inline constexpr vaddr game_progress_clear = 0x15017790;
inline constexpr vaddr game_mode_request = 0x1501C730;     // func_1501C730 (mode, room, entrance, 0, sp: 1)
inline constexpr vaddr room_enter_place_player = 0x1501D348;  // (room, entrance, player, 0, sp: 0)
inline constexpr vaddr asset_load = 0x1502B5C8;            // (size*, n, path...) -> block or 0
inline constexpr vaddr sinf = 0x15047D60;                  // (f12) -> f0
inline constexpr vaddr catmull_rom_f = 0x150497E0;         // (points, segment, t) -> f0
inline constexpr vaddr dbobj_find = 0x151149AC;            // (id) -> object or 0
inline constexpr vaddr gfx_fill_rect = 0x1501A6CC;         // (list, x0, y0, x1, sp: y1) -> list
inline constexpr vaddr game_round_start = 0x151E2834;
inline constexpr vaddr frontend_back_to_menu = 0x151E4E00;
inline constexpr vaddr frontend_record_clear = 0x151E5034;
inline constexpr vaddr frontend_figures_forget = 0x151E81EC;
inline constexpr vaddr code_keys_load = 0x151EDF4C;
inline constexpr vaddr voice_stream_get_state = 0x151F2CDC;
inline constexpr vaddr voice_stream_set_volume = 0x151F2D6C;  // (volume, ticks)

} // namespace game::menus_at

namespace game::menus_at {

// The text queue, reached by address so a replacement sees the front end's
// texts.
inline constexpr vaddr text_set_flags = 0x15042D78;  // (flags)
inline constexpr vaddr print_text = 0x15042D94;      // (x, y, flags, format, sp: arguments)

} // namespace game::menus_at

namespace game::menus_at {

// The match code's neighbours.
inline constexpr vaddr player_stats_read = 0x150859AC;      // (player, field) -> value
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr player_stats_change = 0x15085710;    // (player, operation, value)
inline constexpr vaddr sound_random_id = 0x1000F568;        // (first, count) -> id
inline constexpr vaddr sound_play_character_once = 0x10010630;  // (id, character, volume, near, far)
// The one-player screens' neighbours.
inline constexpr vaddr print_text_cont = 0x15042E3C;  // (format, arguments) at the pen
inline constexpr vaddr sound_play = 0x10010F30;       // (id, volume, pan, 0, sp: flags)
// The one-player starts' neighbours.
inline constexpr vaddr task_record_room = 0x1509CA30;        // func_1509CA30: (task) -> room
inline constexpr vaddr task_mark_prerequisites = 0x1509CC94;
inline constexpr vaddr task_done_closure = 0x1509CDDC;
// (id, character, volume, near, far, delay)
inline constexpr vaddr sound_play_character_effect_later = 0x10010558;

} // namespace game::menus_at

namespace game::menus_at {

// The options screen's and the code keyboard's neighbours.
inline constexpr vaddr char_lookup = 0x15083E90;           // (id) -> character or 0
inline constexpr vaddr char_type_find_move = 0x1507BB28;   // (category, key) -> move record
inline constexpr vaddr sound_play_speech = 0x1001263C;     // (line, volume, pan)
inline constexpr vaddr music_stop = 0x1000DE1C;            // (handle, 0)
inline constexpr vaddr music_frontend_select = 0x1000EA94;  // (sound mode) -> handle
inline constexpr vaddr options_save_request = 0x15007668;  // save-service request 7
inline constexpr vaddr asset_download = 0x1502B6BC;        // (size out, relocations, count out, n, path...)
inline constexpr vaddr gfx_dl_load_textures = 0x1510CE60;  // (list, flag, add reference, retention, sp: ids out)
inline constexpr vaddr text_measure = 0x150428D4;

} // namespace game::menus_at

namespace game::menus_at {

// The code keyboard's matrices.
inline constexpr vaddr mtx_fixed_rot_trans = 0x15043E68;  // (fixed, angles x, y, z, translation x, y, z)
inline constexpr vaddr mtx_perspective = 0x15048134;      // (fixed, u16* normaliser, vertical angle, horizontal angle, sp: near, far, scale)
inline constexpr vaddr mtx_translate_fixed = 0x150A7D00;  // (fixed, x, y, z)

} // namespace game::menus_at
