#pragma once
// Objects a player picks up and carries, which otherwise roll about: riding
// the carrier, tossed when let go, caught by a falling player, rolling with
// a sound that follows their speed, breaking after a long fall.
#include "game/kit.h"

namespace game {

namespace carried_object_data {
inline constexpr vaddr constants = 0x800A0AF0;     // seven floats, game data
inline constexpr vaddr current_char_slot = 0x800C3E78;  // byte
inline constexpr vaddr cutscene_flag = 0x800C35EA;  // byte
inline constexpr vaddr catch_candidates = 0x800CC268;  // word, bit per slot
inline constexpr vaddr first_placement_byte = 0x800CC4B4;  // byte (+0x1E4 of record 0)
inline constexpr uint32_t carrying = 0x4E, carry_mode = 0x4F;  // PlayerState bytes
inline constexpr uint32_t rolling_sound = 1656;
} // namespace carried_object_data

GAME_ROUTINE(carried_object_update, 0x150D7928, void(Out object));

} // namespace game
