#pragma once
// Handler objects that scatter ground sprites: one on a circle every 25 to
// 75 ticks, and a ring round the world origin, 390 below it, on the side the
// camera looks from; with the two per-frame callbacks of their sprites.
#include "game/kit.h"

namespace game {

namespace ground_sprite_emitters {
inline constexpr uint32_t params_size = 72;
inline constexpr uint32_t ring_angle = 0x160;  // float degrees, in the sprite's tail
inline constexpr uint32_t sprite_life = 0x1C, size_a = 0x2C, size_b = 0x30, height = 0x38, lift = 0x4C,
                          rise_speed = 0x50, shrink = 0x150;
inline constexpr int16_t cut_life = 5;
inline constexpr float ring_height = -390.0f;
inline constexpr vaddr current_view_index = 0x80082FA4;
} // namespace ground_sprite_emitters

// (handler object)
RECOMP_FUNC void ground_sprite_scatter_tick(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void view_ring_sprite_emitter(uint8_t* rdram, recomp_context* ctx);
// (sprite) -> 1 lives on, 0 ends
RECOMP_FUNC void sprite_shrink_rise_update(uint8_t* rdram, recomp_context* ctx);
// (sprite) -> 1
RECOMP_FUNC void view_ring_sprite_cull(uint8_t* rdram, recomp_context* ctx);

} // namespace game
