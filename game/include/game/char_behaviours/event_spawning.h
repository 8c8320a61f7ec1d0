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
GAME_ROUTINE(char_spawn_at_joint, 0x15073118, uint32_t(Ptr owner, uint32_t a1, uint32_t kind, float a3, float w4, float w5, float w6, float w7, float w8, float w9, uint32_t param));
// Variant in the command word: 0 to 3; others make nothing.
GAME_ROUTINE(event_spawn_projectile, 0x1507342C, void());
// Command word: placement id 0-7, code 0-15 (10, 16), no throw speed bit 16,
// joint 16-23 (type 123, code 16).
GAME_ROUTINE(char_spawn_from_command, 0x15073FA0, void());
GAME_ROUTINE(char_attachment_word_set, 0x15073F1C, uint32_t());

} // namespace game
