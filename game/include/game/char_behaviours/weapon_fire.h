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

RECOMP_FUNC void func_1506FB60(uint8_t* rdram, recomp_context* ctx);  // variant = kind - 19
RECOMP_FUNC void func_150706F8(uint8_t* rdram, recomp_context* ctx);  // the two guns of parts 4 and 3
RECOMP_FUNC void func_15070144(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_150712AC(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_15071360(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void aimed_area_attack(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_weapon_fire_cue(uint8_t* rdram, recomp_context* ctx);

} // namespace game
