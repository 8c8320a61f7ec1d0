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
inline constexpr vaddr current_view_index = 0x80082FA4;  // word
} // namespace ground_sprite_emitters

GAME_ROUTINE(ground_sprite_scatter_tick, 0x150C29F0, void(Out object));
GAME_ROUTINE(view_ring_sprite_emitter, 0x150C2C00, void(Out object));
// -> 1 lives on, 0 ends
GAME_ROUTINE(sprite_shrink_rise_update, 0x150C2FCC, uint32_t(Out sprite));
// -> 1
GAME_ROUTINE(view_ring_sprite_cull, 0x150C308C, uint32_t(Out sprite));

} // namespace game
