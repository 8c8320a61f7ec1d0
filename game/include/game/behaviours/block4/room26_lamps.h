#pragma once
// Room 26's flickering lamp groups and the textures that follow them: a
// per-frame flip of each group at random, and per viewport the segment
// commands that point the room's display lists at the matching textures.
#include "game/kit.h"

namespace game {

namespace room26_lamps {
inline constexpr vaddr shared_anim_frame = 0x800DD405;  // u8, steps once a frame
inline constexpr vaddr lamp_states = 0x800BE500;        // 5 x u8: 0 lit, 1 dark
inline constexpr vaddr group_ids = 0x80088BC0;          // 5 x u8 light groups, game data
inline constexpr vaddr asset_ids = 0x80090324;          // 5 words: 3 animation images, lit, dark
inline constexpr uint32_t lamp_count = 5, image_count = 3;
inline constexpr uint32_t lit_threshold = 35, dark_threshold = 70;  // per mille per frame
inline constexpr uint8_t message_off = 24, message_sound = 28, message_on = 23;
inline constexpr uint32_t first_segment = 2, command_bytes = 56;
inline constexpr uint32_t keep_level = 3;
} // namespace room26_lamps

GAME_ROUTINE(lamp_flicker_noop, 0x15100330, void(int32_t not_read_a));
// Acts only for 0.
GAME_ROUTINE(lamp_flicker_update, 0x15100340, void(int32_t argument));
// -> the display list after seven segment commands.
GAME_ROUTINE(block4_assets_load, 0x15100464, Ptr(Out dl));

} // namespace game
