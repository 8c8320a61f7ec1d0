#pragma once
// Console addresses of routines other subsystems own that the object lists,
// the built-in objects, the mode requests and the frame submission call
// through the function registry.
#include "game/kit.h"

namespace game::modes_at {

// Kernel (the runtime's replacements are game::at's).
inline constexpr vaddr rom_dma_read = 0x10004514;
// Framework, graphics frame.
inline constexpr vaddr rumble_stop_all = 0x1501C53C;
inline constexpr vaddr gfx_frame_lists_begin = 0x1501A39C;
// Text, sprites and maths.
inline constexpr vaddr mtx_fixed_rot_scale_trans = 0x15043D90;
inline constexpr vaddr cosf = 0x15047C00;
inline constexpr vaddr sinf = 0x15047D60;
inline constexpr vaddr sprite_draw = 0x15094F70;
inline constexpr vaddr sprite_draw_at_world = 0x15095760;
inline constexpr vaddr sprite_draw_transformed = 0x1509629C;
// Render-state cache of the effect and behaviour helpers.
inline constexpr vaddr rs_set_combine = 0x1513F4E4;
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;
inline constexpr vaddr rs_set_env_color = 0x15142C10;
inline constexpr vaddr rs_set_prim_color = 0x15142CF0;
inline constexpr vaddr rs_set_texture = 0x15142E24;
inline constexpr vaddr rs_set_othermode = 0x15142FBC;
inline constexpr vaddr index_range_clamp = 0x15143D18;

// The scene player's neighbours.
inline constexpr vaddr music_stop_kinds_1_and_3 = 0x1000E17C;  // stops the playing sounds
inline constexpr vaddr voice_stream_busy = 0x100127D0;  // the speech stream is busy
inline constexpr vaddr func_1501C730 = 0x1501C730;  // the game-mode request
inline constexpr vaddr asset_download = 0x1502B6BC;
inline constexpr vaddr atan2f_positive = 0x150484A0;
inline constexpr vaddr catmull_rom_f = 0x150497E0;
inline constexpr vaddr char_remove = 0x15060F28;
inline constexpr vaddr char_nth_child = 0x15072208;
inline constexpr vaddr char_reset_expression = 0x1507EABC;
inline constexpr vaddr music_sync_char_events = 0x15080228;
inline constexpr vaddr char_lookup = 0x15083E90;
inline constexpr vaddr view_set_angles_saved = 0x1510B32C;
inline constexpr vaddr dbobj_find = 0x151149AC;
inline constexpr vaddr camera_queue_command = 0x1512D560;
inline constexpr vaddr object_broadcast_all = 0x15169040;
inline constexpr vaddr fade_start = 0x1517EE40;
inline constexpr vaddr voice_stream_stop = 0x151F2BA8;
inline constexpr vaddr voice_stream_get_state = 0x151F2CDC;
inline constexpr vaddr voice_stream_set_volume = 0x151F2D6C;
inline constexpr vaddr player_frame_update = 0x1504A730;
inline constexpr vaddr char_fade = 0x1506160C;
inline constexpr vaddr char_texture_anim_update = 0x15061B4C;
inline constexpr vaddr char_look_reset = 0x150627D4;
inline constexpr vaddr char_set_scale = 0x15062BDC;
inline constexpr vaddr char_expression_tick = 0x1507E73C;
inline constexpr vaddr player_state_tick = 0x1507FEA0;
inline constexpr vaddr col_probe_surfaces = 0x1510E7A4;
inline constexpr vaddr func_15128CB0 = 0x15128CB0;  // the camera command processor
inline constexpr vaddr flipbook_quad_add_for_view = 0x1517D5FC;  // queues a billboard sprite
inline constexpr vaddr char_by_placement_index = 0x1505EEF4;
inline constexpr vaddr room_placement_index = 0x15083E0C;
inline constexpr vaddr char_init_from_placement = 0x15082A44;
inline constexpr vaddr char_set_animation = 0x1505E650;
inline constexpr vaddr char_set_expression = 0x1507E7E4;
inline constexpr vaddr func_1507F640 = 0x1507F640;  // the current player's idle and hit-reaction step
inline constexpr vaddr hud_reset = 0x1508F060;
inline constexpr vaddr dialogue_box_destroy = 0x1516D2E0;
inline constexpr vaddr dialogue_box_close = 0x1516D328;  // fades the box out, then closes it
inline constexpr vaddr heap_free = 0x10004074;

} // namespace game::modes_at
