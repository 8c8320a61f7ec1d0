#pragma once
// Follow streaks: a sprite quad stretched between two points carried by a
// character's joint, turned to face each viewport's eye, and the short
// flash that goes with it.
#include "game/kit.h"

namespace game {

namespace follow_streak {
inline constexpr uint32_t block = 0x110;  // the follow block in the sprite's tail
inline constexpr uint32_t block_size = 48;
inline constexpr uint32_t character = 0x00, id = 0x04, joint_offset = 0x08, attachment_kind = 0x0C, joint = 0x10,
                          flags = 0x14, world_a = 0x18, world_b = 0x24;
inline constexpr uint32_t template_size = 88, companion_size = 112;
inline constexpr vaddr start_point = 0x800A5480;     // 12 bytes of game data
inline constexpr vaddr companion_sprites = 0x80088BD0;  // 4 words
inline constexpr uint32_t update_index = 41, vertex_index = 22;
} // namespace follow_streak

// -> the sprite or 0; the sizes are the half-width and the length fraction,
// a kind of -1 follows the character's own joint.
GAME_ROUTINE(sprite_follow_spawn, 0x15102B38,
             PtrOrNull(PtrOrNull character, uint8_t joint, Ptr offset_a, Ptr offset_b, Ptr sizes, int16_t lifetime,
                       uint8_t alpha, float companion_size, Ptr position, uint8_t view_mask, int32_t extra, int16_t kind,
                       uint8_t tag, uint8_t group));
GAME_ROUTINE(follow_sprite_message, 0x15102D50, void(Out sprite, Ptr data, uint8_t code));
// -> 1 keep, 0 end.
GAME_ROUTINE(follow_sprite_update, 0x15102D90, uint32_t(Out sprite));
// -> four vertices or 0.
GAME_ROUTINE(follow_sprite_vertices, 0x15102EB8, PtrOrNull(Out sprite, int16_t view));
// -> the effect or 0.
GAME_ROUTINE(follow_sprite_companion, 0x15103254,
             PtrOrNull(int16_t lifetime, uint8_t alpha, float size, Ptr position, uint8_t view_mask, uint8_t tag,
                       uint8_t group));

} // namespace game
