#pragma once
// Weapon fire cues of the current character: firing routines chosen by the
// event kind, the drawn guns or the weapon mode, controller rumble for a
// character with a camera, the aimed area attack along a player's aim line,
// and the player's fire cue with its partner and muzzle sprite. (The plain
// forwarders to one firing routine are in effect_forwarding.h.)
#include "game/kit.h"

namespace game {

namespace weapon_fire {
inline constexpr vaddr player_partner_slot = 0x800E0BCE;  // s8 per player slot 0 and 1
inline constexpr uint8_t fire_cue_player_type = 119;
inline constexpr uint8_t fire_cue_carrier_type = 40;
} // namespace weapon_fire

GAME_ROUTINE(func_1506FB60, 0x1506FB60, void(uint8_t kind));  // variant = kind - 19
GAME_ROUTINE(func_150706F8, 0x150706F8, void(uint8_t not_read_a));  // the two guns of parts 4 and 3
GAME_ROUTINE(func_15070144, 0x15070144, void(uint8_t not_read_a));
GAME_ROUTINE(func_150712AC, 0x150712AC, void(uint8_t not_read_a));
GAME_ROUTINE(func_15071360, 0x15071360, void(uint8_t not_read_a));
GAME_ROUTINE(aimed_area_attack, 0x15072F10, void(uint8_t not_read_a));
GAME_ROUTINE(player_weapon_fire_cue, 0x15070300, void(uint8_t not_read_a));

} // namespace game
