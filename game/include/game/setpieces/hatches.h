#pragma once
// Swings about z of the door family: the hatch that falls open under a pull
// growing with its angle, bounces with a puff and sounds; the eased swing a
// behaviour drives every frame; and the alpha read back from an
// effect-table level that such swings write.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(swing_hatch_update, 0x15118F24, void(Out object));
GAME_ROUTINE(level_group_setpiece, 0x1511B51C, void(Out object));
GAME_ROUTINE(effect_level_alpha_update, 0x1511BA24, void(Out object));

namespace hatch_data {
inline constexpr vaddr restitution = 0x800A3148;
inline constexpr vaddr acceleration = 0x800A314C;
inline constexpr vaddr kick_to_shut = 0x800A3150;
inline constexpr vaddr kick_to_open = 0x800A3154;
inline constexpr vaddr rest_factor = 0x800A3158;
inline constexpr vaddr eased_restitution = 0x800A31BC;
inline constexpr vaddr eased_rest_factor = 0x800A31C0;
inline constexpr vaddr ease_up = 0x800A31C4;
inline constexpr vaddr ease_down = 0x800A31C8;
inline constexpr int32_t opening_sound = 1210;
inline constexpr int32_t open_sound = 1211;
} // namespace hatch_data

} // namespace game
