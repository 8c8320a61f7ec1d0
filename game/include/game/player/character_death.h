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

// -> 1 when removed or dead through char_die, 0 while alive or waiting
GAME_ROUTINE(char_check_dead, 0x150535F4, uint32_t(Out character));
// -> 0 when a knock-back was started instead, else 1
GAME_ROUTINE(char_die, 0x15053430, uint32_t(Out character));
GAME_ROUTINE(char_set_fading_body, 0x15053694, void(Out character));
GAME_ROUTINE(char_set_remains, 0x150536D0, void(Out character));
// The timer in ticks.
GAME_ROUTINE(char_set_lingering, 0x15055B0C, void(Out character, uint16_t timer));
// Kind routines, one call per frame with the character.
GAME_ROUTINE(char_update_lingering, 0x15055B64, void(Out character));
GAME_ROUTINE(char_update_sinking, 0x15055BF8, void(Out character));
GAME_ROUTINE(char_remove_if_dead, 0x15052464, void(Out character));
GAME_ROUTINE(char_update_count_remove, 0x15053894, void(Out character));
GAME_ROUTINE(char_update_remove_at_anim_end, 0x15054A0C, void(Out character));
GAME_ROUTINE(player_update_shrink_death, 0x15055D48, void(Out character));
GAME_ROUTINE(player_die_fall, 0x15055C88, void(Out character));
// The player is the character it belonged to.
GAME_ROUTINE(char_remove_with_message, 0x15054A5C, void(Out character, Ptr player));

} // namespace game
