#pragma once
// A player character's use of a special item: a voiced timed action (codes
// 48, 49) or a thrown type-4 character (50, 51), one charge each.
#include "game/kit.h"

namespace game {

namespace special_item_data {
inline constexpr vaddr current_char_slot = 0x800C3E78;  // byte
inline constexpr uint32_t action_timer = 0x12C;         // PlayerState s16
inline constexpr uint32_t charges = 0x1AE;              // PlayerState s8
} // namespace special_item_data

// The code is 0..127.
GAME_ROUTINE(player_special_action_effect, 0x150D7790, void(Out character, uint32_t code));

} // namespace game
