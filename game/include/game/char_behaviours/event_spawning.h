#pragma once
// Characters made by events: a small character at a joint of another (the
// projectiles of four event variants), a placement character brought into
// play at the current character's hand, and the timer word of an attachment.
#include "game/kit.h"

namespace game {

namespace event_spawning {
inline constexpr uint32_t joint_spawn_class = 33;
inline constexpr uint32_t spawn_param = 100;
} // namespace event_spawning

// (owner, joint (-1 the owner's position), kind, x, y, z, yaw offset, speed,
// vertical speed, gravity, spawn parameter) -> the new record (never 0).
RECOMP_FUNC void char_spawn_at_joint(uint8_t* rdram, recomp_context* ctx);
// Variant in the command word: 0 to 3; others make nothing.
RECOMP_FUNC void event_spawn_projectile(uint8_t* rdram, recomp_context* ctx);
// Command word: placement id 0-7, code 0-15 (10, 16), no throw speed bit 16,
// joint 16-23 (type 123, code 16).
RECOMP_FUNC void char_spawn_from_command(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attachment_word_set(uint8_t* rdram, recomp_context* ctx);

} // namespace game
