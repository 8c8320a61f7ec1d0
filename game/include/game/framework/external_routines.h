#pragma once
// Console addresses of routines other subsystems own that the framework's
// routines call through the function registry.
#include "game/kit.h"

namespace game::framework_at {

inline constexpr vaddr sound_init = 0x10008180;
inline constexpr vaddr sound_startup = 0x15000000;
inline constexpr vaddr gfx_bank_sizes_load = 0x15003570;
inline constexpr vaddr controller_queue_setup = 0x150061B0;
inline constexpr vaddr controller_start = 0x15006234;
inline constexpr vaddr room_change = 0x15007A70;
inline constexpr vaddr func_15007B3C = 0x15007B3C;  // the transition set-up
inline constexpr vaddr font_glyphs_load = 0x15015920;
inline constexpr vaddr talk_texts_scan = 0x15016588;
inline constexpr vaddr game_mode_block_clear = 0x15017498;
inline constexpr vaddr game_frame_sync = 0x150186D0;
inline constexpr vaddr scene_slot_reset = 0x1501D044;
inline constexpr vaddr scene_start = 0x1501D348;
inline constexpr vaddr text_init = 0x15042D50;
inline constexpr vaddr script_progress_relocate = 0x1509C120;
inline constexpr vaddr rand_seed = 0x150ADACC;
inline constexpr vaddr flare_create = 0x1517E080;
inline constexpr vaddr class29_create = 0x1518AADC;
inline constexpr vaddr frontend_init = 0x151DD970;
inline constexpr vaddr frontend_enter = 0x151E50C8;
inline constexpr vaddr frontend_word_clear = 0x151EEFF0;

} // namespace game::framework_at
