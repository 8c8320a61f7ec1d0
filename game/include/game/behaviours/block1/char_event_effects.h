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

// (slot, joint, 16-bit value, byte value, sp: tag, group)
RECOMP_FUNC void char_hit_flash_emitter(uint8_t* rdram, recomp_context* ctx);
// Ends every group-0 class-17 emitter following the current character's slot.
RECOMP_FUNC void char_emitters_remove(uint8_t* rdram, recomp_context* ctx);
// (which: 0 joint 3, else joint 2) of the current character.
RECOMP_FUNC void char_joint_beam_pair(uint8_t* rdram, recomp_context* ctx);

} // namespace game
