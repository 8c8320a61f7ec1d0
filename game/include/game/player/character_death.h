#pragma once
// A character whose health reaches 0: the per-frame check, the death its
// type's flags choose (removal, a fading, lingering or sinking body,
// remains, a placement stamp, or the type's own death routine), the kind
// routines of dead bodies, and a player's fall to death.
#include "game/kit.h"

namespace game {

// Death flags of a character type's info record (+0x28).
namespace death_flag {
inline constexpr uint8_t fading_body = 0x01, kind_42 = 0x02, type_routine = 0x04, on_floor = 0x08, at_once = 0x10,
                         raised_effect = 0x20, stamp_placement = 0x40, lingering = 0x80;
} // namespace death_flag

namespace character_death_data {
inline constexpr vaddr player_out_mask = 0x800D18A0;  // u16
inline constexpr vaddr fall_height_reference = 0x80099418;  // float (game data)
inline constexpr vaddr shrink_factor = 0x8009941C;  // float (game data)
inline constexpr uint16_t placement_stamp = 1250;
inline constexpr uint16_t lingering_ticks = 1200;
} // namespace character_death_data

// (character) -> 1 when removed or dead through char_die, 0 while alive or waiting
RECOMP_FUNC void char_check_dead(uint8_t* rdram, recomp_context* ctx);
// (character) -> 0 when a knock-back was started instead, else 1
RECOMP_FUNC void char_die(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_set_fading_body(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_set_remains(uint8_t* rdram, recomp_context* ctx);
// (character, timer ticks)
RECOMP_FUNC void char_set_lingering(uint8_t* rdram, recomp_context* ctx);
// Kind routines, one call per frame with the character.
RECOMP_FUNC void char_update_lingering(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_update_sinking(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_remove_if_dead(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_update_count_remove(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_update_remove_at_anim_end(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_update_shrink_death(uint8_t* rdram, recomp_context* ctx);
// (player character)
RECOMP_FUNC void player_die_fall(uint8_t* rdram, recomp_context* ctx);
// (character to remove, the player character it belonged to)
RECOMP_FUNC void char_remove_with_message(uint8_t* rdram, recomp_context* ctx);

} // namespace game
