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
RECOMP_FUNC void sprite_follow_spawn(uint8_t* rdram, recomp_context* ctx);
// (sprite, data, code).
RECOMP_FUNC void follow_sprite_message(uint8_t* rdram, recomp_context* ctx);
// (sprite) -> 1 keep, 0 end.
RECOMP_FUNC void follow_sprite_update(uint8_t* rdram, recomp_context* ctx);
// (sprite, view) -> four vertices or 0.
RECOMP_FUNC void follow_sprite_vertices(uint8_t* rdram, recomp_context* ctx);
// (lifetime, alpha, size f, position*, sp: view mask, tag, group) -> effect or 0.
RECOMP_FUNC void follow_sprite_companion(uint8_t* rdram, recomp_context* ctx);

} // namespace game
