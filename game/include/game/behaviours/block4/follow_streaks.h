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

// (character, joint, point A*, point B*, size pair*, sp: lifetime, alpha,
// companion size f, companion position*, view mask, extra tail, attachment
// kind, tag, group) -> sprite or 0.
GAME_ROUTINE(sprite_follow_spawn, 0x15102B38, uint32_t(PtrOrNull c, uint32_t joint, Ptr offset_a, Ptr offset_b, Ptr sizes, uint32_t anim, uint32_t colour, float angle, Ptr position, uint32_t w9, uint32_t extra, uint32_t follow, uint32_t tag, uint32_t group));
// (sprite, data, code).
GAME_ROUTINE(follow_sprite_message, 0x15102D50, void(Ptr sprite, Ptr a1, uint32_t a2));
// (sprite) -> 1 keep, 0 end.
GAME_ROUTINE(follow_sprite_update, 0x15102D90, uint32_t(uint32_t sprite));
// (sprite, view) -> four vertices or 0.
GAME_ROUTINE(follow_sprite_vertices, 0x15102EB8, uint32_t(Ptr sprite, uint32_t view));
// (lifetime, alpha, size f, position*, sp: view mask, tag, group) -> effect or 0.
GAME_ROUTINE(follow_sprite_companion, 0x15103254, uint32_t(uint32_t a0, uint32_t alpha, float size, uint32_t position, uint32_t mask, uint32_t tag, uint32_t group));

} // namespace game
