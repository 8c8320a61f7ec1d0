#pragma once
// Owned characters: an owned character's owner_slot (+0x65) holds its
// owner's slot + 1 (0 = none) and owner_joint (+0x5C) the owner's joint it
// is attached to. The lookups enumerate a character's owned characters in
// slot order; the handlers create owned characters from room placements,
// hand the current character's target over to it, restart the moves of
// everything it owns, fade or remove characters and launch the player.
#include "game/kit.h"

namespace game {

// (character, n) -> the n-th (from 0) record among slots 0-24 that it owns, or 0.
RECOMP_FUNC void char_nth_child(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_first_owned(uint8_t* rdram, recomp_context* ctx);
// (character) -> the first record of slots 0-25 in use, typed (not 255) and
// owned by it, or 0.
RECOMP_FUNC void char_first_child(uint8_t* rdram, recomp_context* ctx);

RECOMP_FUNC void func_150722F0(uint8_t* rdram, recomp_context* ctx);  // fades the first owned character
RECOMP_FUNC void func_150723AC(uint8_t* rdram, recomp_context* ctx);  // removes the character of an id
RECOMP_FUNC void func_150723E0(uint8_t* rdram, recomp_context* ctx);  // ... when it has an owner
RECOMP_FUNC void func_15072918(uint8_t* rdram, recomp_context* ctx);  // removes the current character
RECOMP_FUNC void func_15072940(uint8_t* rdram, recomp_context* ctx);  // ... with the player clean-ups
// Command word: placement id 0-7, owner joint 8-14, no-flags bit 15,
// follow-up move key 16-22, keep an existing one bit 23.
RECOMP_FUNC void char_spawn_owned_from_command(uint8_t* rdram, recomp_context* ctx);
// The current character's target becomes its owned character at joint
// (word >> 16) with move key (word & 0xFF).
RECOMP_FUNC void target_take_over(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void target_take_over_short(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void owned_moves_restart(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_launch_from_current(uint8_t* rdram, recomp_context* ctx);

} // namespace game
