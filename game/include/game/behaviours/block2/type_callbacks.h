#pragma once
// Small routines the character machinery runs for particular types: two
// texture slides keyed to animations, the pose override of type 43, a part
// shown by an expression byte, a constant query and an empty hook.
#include "game/kit.h"

namespace game {

namespace type_callback_data {
inline constexpr vaddr image_ids = 0x80090298;   // words, game data: low halves are image selectors
inline constexpr vaddr slide_s_scale = 0x800A0B10;  // float, game data
inline constexpr vaddr slide_t_scale = 0x800A0B14;  // float, game data
} // namespace type_callback_data

// Part callback record of the two slides.
namespace part_callback {
inline constexpr uint32_t image = 0x18;          // u16
inline constexpr uint32_t display_list = 0x24;   // address of the part's display-list pointer
inline constexpr uint32_t slide_state = 0x38;    // s32, 0..4
inline constexpr uint32_t slide_counter = 0x3C;  // s32, 0..100
} // namespace part_callback

GAME_ROUTINE(type_hook_noop, 0x150D82B0, void(uint32_t not_read_a));
// -> 0: slides the tile sideways through frames 23..40 of animation 13.
GAME_ROUTINE(anim_tile_scroll_s, 0x150D82BC, uint32_t(Out record, Ptr character));
// -> 0: slides the tile in on animation 397 and out on 398.
GAME_ROUTINE(anim_tile_scroll_t, 0x150D83D8, uint32_t(Out record, Ptr character));
// -> list + 4: the entry (66, 0).
GAME_ROUTINE(pose_override_type43, 0x150D8590, Ptr(Out list, uint32_t slot));
// -> 1: record +0x14's byte +9 = 0 when record +0x18's expression byte +0x6F
// is set, else 1.
GAME_ROUTINE(part_flag_from_expression, 0x150D88AC, uint32_t(Ptr record));
GAME_ROUTINE(type_query_eight, 0x150D8A20, uint32_t(uint32_t first, uint32_t second));  // -> 8

} // namespace game
