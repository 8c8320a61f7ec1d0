#pragma once
// Effects the current character's hit reaction and animation events make:
// a particle emitter following one of its joints, removing every emitter
// that follows it, and a pair of beams along a joint's -z axis.
#include "game/kit.h"

namespace game {

namespace char_event_effects {
inline constexpr uint32_t followed_slot = 0x3F, followed_joint = 0x47;  // emitter bytes
inline constexpr uint32_t emitter_class = 17;
inline constexpr uint32_t beam_sprite = 35;
} // namespace char_event_effects

GAME_ROUTINE(char_hit_flash_emitter, 0x150AFC68,
             void(uint32_t slot, uint32_t joint, uint16_t w, uint8_t k, uint8_t tag, uint32_t group));
// Ends every group-0 class-17 emitter following the current character's slot.
GAME_ROUTINE(char_emitters_remove, 0x150AFDB0, void());
// Which 0: joint 3, else joint 2 of the current character.
GAME_ROUTINE(char_joint_beam_pair, 0x150AFE64, void(uint32_t which));

} // namespace game
