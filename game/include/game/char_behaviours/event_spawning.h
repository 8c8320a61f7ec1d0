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

// joint -1: the owner's position; x, y, z in the joint's frame. v0 = the new
// record (never 0).
GAME_ROUTINE(char_spawn_at_joint, 0x15073118, Ptr(Ptr owner, int32_t joint, uint32_t kind, float x, float y, float z, float yaw, float speed, float vel_y, float gravity, uint8_t param));
// Variant in the command word: 0 to 3; others make nothing.
GAME_ROUTINE(event_spawn_projectile, 0x1507342C, void(uint8_t not_read_a));
// Command word: placement id 0-7, code 0-15 (10, 16), no throw speed bit 16,
// joint 16-23 (type 123, code 16).
GAME_ROUTINE(char_spawn_from_command, 0x15073FA0, void(uint8_t not_read_a));
GAME_ROUTINE(char_attachment_word_set, 0x15073F1C, void(uint8_t not_read_a));

} // namespace game
