#pragma once
// Owned characters: an owned character's owner_slot (+0x65) holds its
// owner's slot + 1 (0 = none) and owner_joint (+0x5C) the owner's joint it
// is attached to. The lookups enumerate a character's owned characters in
// slot order; the handlers create owned characters from room placements,
// hand the current character's target over to it, restart the moves of
// everything it owns, fade or remove characters and launch the player.
#include "game/kit.h"

namespace game {

// v0 = the n-th (from 0) record among slots 0-24 that it owns, or 0.
GAME_ROUTINE(char_nth_child, 0x15072208, PtrOrNull(Ptr character, uint32_t n));
GAME_ROUTINE(char_first_owned, 0x150721E8, PtrOrNull(Ptr character));
// v0 = the first record of slots 0-25 in use, typed (not 255) and
// owned by it, or 0.
GAME_ROUTINE(char_first_child, 0x1507515C, PtrOrNull(Ptr character));

GAME_ROUTINE(func_150722F0, 0x150722F0, void(uint8_t not_read_a));  // fades the first owned character
GAME_ROUTINE(func_150723AC, 0x150723AC, void(uint8_t not_read_a));  // removes the character of an id
GAME_ROUTINE(func_150723E0, 0x150723E0, void(uint8_t not_read_a));  // ... when it has an owner
GAME_ROUTINE(func_15072918, 0x15072918, void(uint8_t not_read_a));  // removes the current character
GAME_ROUTINE(func_15072940, 0x15072940, void(uint8_t not_read_a));  // ... with the player clean-ups
// Command word: placement id 0-7, owner joint 8-14, no-flags bit 15,
// follow-up move key 16-22, keep an existing one bit 23.
GAME_ROUTINE(char_spawn_owned_from_command, 0x15072420, void(uint8_t not_read_a));
// The current character's target becomes its owned character at joint
// (word >> 16) with move key (word & 0xFF).
GAME_ROUTINE(target_take_over, 0x1507266C, void(uint8_t not_read_a));
GAME_ROUTINE(target_take_over_short, 0x15072740, void(uint8_t not_read_a));
GAME_ROUTINE(owned_moves_restart, 0x150727F0, void(uint8_t not_read_a));
GAME_ROUTINE(player_launch_from_current, 0x15071FDC, void(uint8_t not_read_a));

} // namespace game
